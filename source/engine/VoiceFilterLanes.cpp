/*
 * Builds one filter kernel twice from the same include, once portable and once for AVX2 on x86-64,
 * and picks one at run time. processStage runs that kernel for one sample through a temporary
 * VoiceFilters set to the given settings.
 */
#include "VoiceFilterLanes.h"

#include "KernelBuild.h"

#include <algorithm>
#include <cstdint>

struct VoiceFilterLanesKernel
{
    static void processPortable (const VoiceFilterLanes::Voice* voices, int numVoices) noexcept;
    static void processAvx2 (const VoiceFilterLanes::Voice* voices, int numVoices) noexcept;
};

// The macros name the namespace and function the include defines, so each inclusion gives a
// separate copy.
#define VORLANE_KERNEL_NAMESPACE portable_filter_lanes
#define VORLANE_KERNEL_FUNCTION processPortable
#include "VoiceFilterLanesKernel.inl"
#undef VORLANE_KERNEL_NAMESPACE
#undef VORLANE_KERNEL_FUNCTION

// The same kernel for AVX2, without FMA so that products round as the plain
// formulas do.
#if defined(__x86_64__)
 VORLANE_AVX2_REGION_BEGIN
 #define VORLANE_KERNEL_NAMESPACE avx2_filter_lanes
 #define VORLANE_KERNEL_FUNCTION processAvx2
 #include "VoiceFilterLanesKernel.inl"
 #undef VORLANE_KERNEL_NAMESPACE
 #undef VORLANE_KERNEL_FUNCTION
VORLANE_AVX2_REGION_END
#endif

void VoiceFilterLanes::process (const Voice* voices, int numVoices) noexcept
{
    // At most `lanes` voices are processed; a count of zero or less returns at once.
    numVoices = std::min (numVoices, lanes);
    if (numVoices <= 0)
        return;

#if defined(__x86_64__)
    if (KernelBuild::avx2InUse())
    {
        VoiceFilterLanesKernel::processAvx2 (voices, numVoices);
        return;
    }
#endif
    VoiceFilterLanesKernel::processPortable (voices, numVoices);
}

float VoiceFilters::processStage (float input, StateVariableFilter& firstStage, StateVariableFilter& secondStage,
                                  float cutoffHz, float resonance, float drive, int model, int mode, int slope,
                                  double sampleRate) noexcept
{
    // A voice of its own whose filter one holds these settings, already
    // glided to them and faded in, with nothing moving its cutoff.
    VoiceFilters filters;
    // Fills every block value from default parameters at a rate of at least 8 kHz; the lines below
    // override those the arguments decide.
    filters.updateForBlock ({}, (float) std::max (sampleRate, 8000.0), 60, 0.5f, 0.0f);
    filters.sampleRateValue = (float) sampleRate;
    filters.cutoffLimit = 1.0e9f;  // the kernel's own limit applies
    filters.staticOffset = 0.0f;
    // Zeroed so that key tracking, the filter envelope and the stereo offset leave the cutoff
    // alone.
    filters.keyTrack[0] = filters.envelopeAmount[0] = filters.stereo = filters.lowFocus = 0.0f;
    filters.airDampingCoefficient = 1.0f;
    filters.routing = 1;
    filters.model[0] = std::clamp (model, 0, 2);
    filters.mode[0] = std::clamp (mode, 0, 3);
    filters.slope[0] = slope != 0 ? 1 : 0;
    // Target equal to smoothed and enable gains at their targets, so there is no glide and no
    // fade-in.
    filters.target[0] = filters.smoothed[0] = { cutoffHz, resonance, drive };
    filters.enableTarget[0] = filters.enableGain[0] = 1.0f;
    filters.enableTarget[1] = filters.enableGain[1] = 0.0f;
    // The caller's stages become filter 1's channel-0 pair and are copied back after the sample.
    filters.states[0] = firstStage;
    filters.states[1] = secondStage;

    float left = input, right = 0.0f, envelope = 0.0f, offset = 0.0f;
    // One sample, on the left channel.
    VoiceFilterLanes::Voice voice { &filters, &left, &right, &envelope, &offset, 1 };
    VoiceFilterLanes::process (&voice, 1);

    firstStage = filters.states[0];
    secondStage = filters.states[1];
    return left;
}
