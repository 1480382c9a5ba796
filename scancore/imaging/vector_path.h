// The instruction set the hottest image loops run with: AVX2 where the processor has it,
// else the x86-64 baseline (SSE2). Both paths give the same bytes; tests force the baseline
// to prove it on machines that have AVX2.
//
// A loop gets an AVX2 copy by writing its body once as an always-inline function and
// running it through OnChosenPath<Body>(args...), or, where the choice is made once
// outside a hot loop, from two thin entry points, one marked VZ_TARGET_AVX2.
#pragma once
#include <atomic>

namespace vz::fp {

enum class VectorPath { Baseline, Avx2 };

namespace detail {
inline std::atomic<int> forcedVectorPath{-1};  // -1: as the processor allows
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VZ_TARGET_AVX2 __attribute__((target("avx2")))
#define VZ_HAVE_AVX2_PATH 1
inline bool ProcessorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
#define VZ_TARGET_AVX2
#define VZ_HAVE_AVX2_PATH 0
inline bool ProcessorHasAvx2() { return false; }
#endif

inline bool UseAvx2() {
    const int forced = detail::forcedVectorPath.load(std::memory_order_relaxed);
    if (forced >= 0) return forced == static_cast<int>(VectorPath::Avx2) && ProcessorHasAvx2();
    return ProcessorHasAvx2();
}

// Runs Body, an always-inline stage body, as compiled for AVX2 where the processor has it,
// else as compiled for the baseline: the vectorised loops in it get both widths.
template <auto Body, class... Args>
VZ_TARGET_AVX2 void OnAvx2(Args... args) {
    Body(args...);
}
template <auto Body, class... Args>
void OnBaseline(Args... args) {
    Body(args...);
}
template <auto Body, class... Args>
void OnChosenPath(Args... args) {
    if (UseAvx2())
        OnAvx2<Body>(args...);
    else
        OnBaseline<Body>(args...);
}

// For tests: run every later call on `path` (Avx2 only where the processor has it).
class ScopedVectorPath {
public:
    explicit ScopedVectorPath(VectorPath path) : before_(detail::forcedVectorPath.exchange(static_cast<int>(path))) {}
    ~ScopedVectorPath() { detail::forcedVectorPath.store(before_); }
    ScopedVectorPath(const ScopedVectorPath&) = delete;
    ScopedVectorPath& operator=(const ScopedVectorPath&) = delete;

private:
    int before_;
};

}  // namespace vz::fp
