#pragma once

// The voice's SIMD kernels (the players and the filter lanes) are built for
// any x86-64 CPU and again for AVX2; the AVX2 builds run wherever the CPU has
// it, as asked once when the library loads. Tests switch between the two to
// hold them together (never while another thread renders).
class KernelBuild
{
public:
    static bool avx2Available() noexcept;
    static bool avx2InUse() noexcept;
    static void useAvx2 (bool useIt) noexcept;
};

// Between these two, every function is built for AVX2 (and not FMA: fused
// multiply-adds would round differently from the portable build). Kernels
// include their code twice, once plain and once inside this region.
#if defined(__clang__)
 #define VORLANE_AVX2_REGION_BEGIN \
     _Pragma ("clang attribute push (__attribute__ ((target (\"avx2\"))), apply_to = function)")
 #define VORLANE_AVX2_REGION_END _Pragma ("clang attribute pop")
#else
 #define VORLANE_AVX2_REGION_BEGIN _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2\")")
 #define VORLANE_AVX2_REGION_END _Pragma ("GCC pop_options")
#endif
