#include "KernelBuild.h"

namespace
{
bool cpuHasAvx2() noexcept
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

// Asked once while the library loads, never on the audio thread.
const bool avx2Present = cpuHasAvx2();
bool avx2Chosen = avx2Present;
} // namespace

bool KernelBuild::avx2Available() noexcept
{
    return avx2Present;
}

bool KernelBuild::avx2InUse() noexcept
{
    return avx2Chosen;
}

void KernelBuild::useAvx2 (bool useIt) noexcept
{
    avx2Chosen = useIt && avx2Present;
}
