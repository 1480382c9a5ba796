# Shared build rules: every library and test of the project is declared through these.

# vidazo_library(<name> SOURCES ... [LIBS ...])
# A shared library lib<name>.so that exports only what is marked VZ_EXPORT, binds its
# own calls to itself (-Bsymbolic) and leaves no symbol unresolved.
function(vidazo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
endfunction()

# vidazo_test(<name> SOURCES ... [LIBS ...] [OWN_MAIN] [SANITIZE asan|tsan ...])
# A GoogleTest executable registered with CTest test by test, each run on a private X server. OWN_MAIN is for
# tests that need a QApplication: they write main() themselves. SANITIZE also runs the program in the
# AddressSanitizer/UBSan build (asan) or the ThreadSanitizer build (tsan) that scripts/test makes: its
# tests get that label, and the build targets asan_tests / tsan_tests build every such program.
if(NOT TARGET asan_tests)
  add_custom_target(asan_tests)
  add_custom_target(tsan_tests)
endif()
function(vidazo_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS;SANITIZE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${ARG_LIBS})
  endif()
  # Each test program gets an X server of its own (see scripts/with-display).
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-display)
  foreach(kind ${ARG_SANITIZE})
    add_dependencies(${kind}_tests ${name})
  endforeach()
  # One label naming every sanitizer ("asan-tsan"): a list would not survive test discovery.
  string(REPLACE ";" "-" label "${ARG_SANITIZE}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS "${label}")
endfunction()

# What the toolchain offers for the sanitized and fuzzed test programs.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=address,undefined)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=address,undefined)
check_cxx_source_compiles("int main() { return 0; }" VIDAZO_HAVE_ASAN)
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer,address)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer,address)
check_cxx_source_compiles("
  #include <cstdint>
  #include <cstddef>
  extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }"
  VIDAZO_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)

# vidazo_fuzz_target(<name> TEST <test name> SOURCES ... [LIBS ...] [SECONDS n] [SEEDS file ...])
# A libFuzzer target (LLVMFuzzerTestOneInput), built where the compiler has libFuzzer: the
# clang build of scripts/test, which compiles the whole tree with fuzzer coverage so that the
# libraries the target links are measured too. CTest runs it for a bounded time (label fuzz),
# starting from the SEEDS inputs; the build target fuzz_targets builds every such program.
if(NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
endif()
function(vidazo_fuzz_target name)
  cmake_parse_arguments(ARG "" "TEST;SECONDS" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT VIDAZO_HAVE_LIBFUZZER)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(${name} PRIVATE ${flags})
  target_link_options(${name} PRIVATE ${flags})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  add_dependencies(fuzz_targets ${name})
  set(seeds "")
  if(ARG_SEEDS)
    list(TRANSFORM ARG_SEEDS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(JOIN ARG_SEEDS "," seeds)
    set(seeds -seed_inputs=${seeds})
  endif()
  add_test(NAME ${ARG_TEST}
           COMMAND ${name} -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 ${seeds})
  math(EXPR limit "${ARG_SECONDS} * 4 + 60")
  set_tests_properties(${ARG_TEST} PROPERTIES TIMEOUT ${limit} LABELS fuzz)
endfunction()
