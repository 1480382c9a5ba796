# What `cmake --install` puts where. The program folder (program, its data) is
# <libdir>/vidazo and read-only once installed; <bindir>/vidazo links to the
# program there. The libraries sit in <libdir> for outside hosts, their C headers
# in <includedir>/vidazo, one pkg-config file per interface family in
# <libdir>/pkgconfig. What the program writes goes to the user's folders.
include(GNUInstallDirs)

set(VIDAZO_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/vidazo)
set(VIDAZO_LIBRARIES scancore lsrelay mcrelay rollcam rollmix scanwire camscan ridgept)

# The simulated scanner ships beside libscancore.so, which looks for it there only,
# so that an installed station can be tried without a scanner.
install(TARGETS ${VIDAZO_LIBRARIES} scansim LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The program loads the libraries by plain name: its run path is the library folder.
# Built and installed targets carry one run path, so that install never edits it: the
# editor wants the build's run path padded with an empty entry, which the loader reads
# as the current folder. The program's own folder comes first: the libraries beside it
# in the build, nothing but the program and its data once installed.
file(RELATIVE_PATH program_to_libs /${VIDAZO_PROGRAM_DIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(vidazo PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/${program_to_libs}")
set_target_properties(vidazo ${VIDAZO_LIBRARIES} scansim PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS vidazo RUNTIME DESTINATION ${VIDAZO_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Appdata ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/帮助
        DESTINATION ${VIDAZO_PROGRAM_DIR})
file(RELATIVE_PATH bin_to_program /${CMAKE_INSTALL_BINDIR} /${VIDAZO_PROGRAM_DIR}/vidazo)
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vidazo\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(REMOVE \"\${link}\")
  file(CREATE_LINK \"${bin_to_program}\" \"\${link}\" SYMBOLIC)
  message(STATUS \"Installing: \${link} -> ${bin_to_program}\")")

install(FILES
  ${PROJECT_SOURCE_DIR}/include/livescan.h ${PROJECT_SOURCE_DIR}/include/livescan_table.h
  ${PROJECT_SOURCE_DIR}/include/mosaic.h ${PROJECT_SOURCE_DIR}/include/mosaic_table.h
  ${PROJECT_SOURCE_DIR}/include/relay.h ${PROJECT_SOURCE_DIR}/include/scanwire.h
  ${PROJECT_SOURCE_DIR}/include/library_message.h ${PROJECT_SOURCE_DIR}/include/vz_export.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vidazo)

# Relocatable: the prefix is found from where the file lies.
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
foreach(family livescan mosaic scanwire)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/pkgconfig/vidazo-${family}.pc.in
                 ${CMAKE_BINARY_DIR}/pkgconfig/vidazo-${family}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/vidazo-${family}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# What scripts/run builds: the program and everything it loads or reads at run time.
add_custom_target(vidazo_runtime)
add_dependencies(vidazo_runtime vidazo ${VIDAZO_LIBRARIES} scansim report_data station_data)
