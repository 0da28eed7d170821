/*
 * Owns the eight-lane frame buffer and sends each step to one of two builds of one kernel source.
 * The source is included twice under different namespace and function names, once plain and once
 * inside the AVX2 region. The step takes the AVX2 build only while KernelBuild reports it in use.
 */
#include "ReverbNetwork.h"

#include "../engine/KernelBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dovik
{
struct ReverbNetworkKernel
{
    static Stereo stepPortable (ReverbNetwork& network, const ReverbNetwork::Step& s) noexcept;
    static Stereo stepAvx2 (ReverbNetwork& network, const ReverbNetwork::Step& s) noexcept;
};
} // namespace dovik

// These two macros name the namespace and the entry function that the included kernel source
// defines.
#define VORLANE_KERNEL_NAMESPACE portable_reverb_lanes
#define VORLANE_KERNEL_FUNCTION stepPortable
#include "ReverbNetworkKernel.inl"
#undef VORLANE_KERNEL_NAMESPACE
#undef VORLANE_KERNEL_FUNCTION

// The same kernel for AVX2, without FMA so that products round as in the
// portable build.
#if defined(__x86_64__)
 VORLANE_AVX2_REGION_BEGIN
 #define VORLANE_KERNEL_NAMESPACE avx2_reverb_lanes
 #define VORLANE_KERNEL_FUNCTION stepAvx2
 #include "ReverbNetworkKernel.inl"
 #undef VORLANE_KERNEL_NAMESPACE
 #undef VORLANE_KERNEL_FUNCTION
 VORLANE_AVX2_REGION_END
#endif

namespace dovik
{
void ReverbNetwork::prepare (double newSampleRate, double seconds)
{
    sampleRate = newSampleRate;
    size = lineSamples (sampleRate, seconds);
    // One frame per time step with a slot for each of the eight lines, frame-major, even when
    // fewer lines are active.
    frames.assign ((size_t) size * maxLines, 0.0f);
    clear();
}

void ReverbNetwork::clear() noexcept
{
    std::fill (frames.begin(), frames.end(), 0.0f);
    writeIndex = 0;
    dampingState.fill (0.0f);
}

Stereo ReverbNetwork::step (const Step& s) noexcept
{
    // Before prepare, size is 0, so a step gives silence and leaves the states untouched.
    if (size < 4)
        return {};

#if defined(__x86_64__)
    if (KernelBuild::avx2InUse())
        return ReverbNetworkKernel::stepAvx2 (*this, s);
#endif
    return ReverbNetworkKernel::stepPortable (*this, s);
}
} // namespace dovik
