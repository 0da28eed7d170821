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
