// DovikFxEngine against the plain ReferenceEffects: both run the same test
// signal with the same settings and block sizes, and must agree to within
// -110 dB of the output's peak at every sample.

#include "TestSupport.h"

#include <effects/DovikFxEngine.h>
#include <engine/KernelBuild.h>
#include <reference/ReferenceEffects.h>

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// 20 * log10 of the ratio, so the difference may be at most about 3.16e-6 of the peak; with a peak
// of 1.0 that is about 3.2e-6.
constexpr double agreementDecibels = -110.0;
// At 48000 Hz this is sample 26400, inside the loud passage that runs from 0.5 to 0.62 s.
constexpr double switchAt = 0.55;  // where a case's later settings take over, in seconds

using Settings = void (*) (DovikFxParameters&);

// Cases list their members in order, so a case that sets a later member must spell out every one
// before it, as the maximum and 44100 Hz cases do.
struct Case
{
    const char* name;
    Settings before;
    Settings after;  // null: the settings stay
    // Used both for prepare and as the length of each process call, apart from the last.
    int blockSize = 64;
    // Mono passes a null right channel and renders only one signal.
    bool mono = false;
    double sampleRate = 48000.0;
    // Inserts NaN and infinities into the signal at fixed times.
    bool hostileSamples = false;
    double seconds = 1.0;
    bool prepared = true;  // false: left at the 44100 Hz and 512-sample blocks both start with
};

// Only these three switches are set off; every other member keeps the value DovikFxParameters
// starts with.
DovikFxParameters allOff()
{
    DovikFxParameters p;
    p.chorusEnabled = p.reverbEnabled = p.sparkleGlowEnabled = false;
    return p;
}

// Every effect on, at settings away from the defaults.
void everything (DovikFxParameters& p, int mode = 1)
{
    p.chorusEnabled = p.ensembleEnabled = p.dimensionEnabled = p.delayEnabled = true;
    p.reverbEnabled = p.sparkleGlowEnabled = true;
    p.chorusAmount = 0.8f;
    p.chorusRate = 0.9f;
    p.ensembleAmount = 0.6f;
    p.ensembleRate = 0.7f;
    p.dimensionAmount = 0.5f;
    p.dimensionRate = 1.1f;
    p.delayType = 3;
    p.delayTime = 0.13f;
    p.delayFeedback = 0.6f;
    p.delayMix = 0.4f;
    p.reverbAmount = 0.9f;
    p.reverbMix = 0.6f;
    p.sparkleAmount = 0.7f;
    p.sparkleMotion = 0.9f;
    p.sparkleMix = 0.5f;
    p.glowAmount = 0.6f;
    p.glowMix = 0.5f;
    p.performanceMode = mode;
}

// Every effect on with all its 0..1 settings at one value and its mixes at another.
void setEverything (DovikFxParameters& p, float unitValue, float mix, float rate, float time, float feedback)
{
    // Starting from everything leaves the switches on, delay type 3 and performance mode 1 in
    // place under the values set below.
    everything (p);
    for (auto* v :
         { &p.chorusAmount, &p.chorusDepth, &p.ensembleAmount, &p.ensembleDepth, &p.ensembleSpread, &p.dimensionAmount,
           &p.dimensionDepth, &p.dimensionSpread, &p.dimensionTone, &p.reverbAmount, &p.reverbSize, &p.reverbDamp,
           &p.sparkleAmount, &p.sparkleColor, &p.sparkleMotion, &p.glowAmount, &p.glowWarmth, &p.glowBloom })
        *v = unitValue;
    for (auto* v :
         { &p.chorusMix, &p.ensembleMix, &p.dimensionMix, &p.delayMix, &p.reverbMix, &p.sparkleMix, &p.glowMix })
        *v = mix;
    p.chorusRate = p.ensembleRate = p.dimensionRate = rate;
    p.delayTime = time;
    p.delayFeedback = feedback;
}

// The feedback 0.5 stays below every type's cap; 0.9 meets it.
void delayOn (DovikFxParameters& p, int type, float feedback)
{
    p.delayEnabled = true;
    p.delayType = type;
    // Each type gets its own time: type 0 is 0.11 s, type 5 is 0.26 s.
    p.delayTime = 0.11f + 0.03f * (float) type;
    p.delayFeedback = feedback;
    p.delayMix = 0.6f;
}

// A small amount keeps the feedback and the wet below their caps; amount and
// size 1 meet them.
void reverbOn (DovikFxParameters& p, int type, float damp, bool full = false)
{
    p.reverbEnabled = true;
    p.reverbType = type;
    p.reverbAmount = full ? 1.0f : 0.3f;
    // Outside the full setting the size grows with the type: 0 for type 0, 0.75 for type 5.
    p.reverbSize = full ? 1.0f : 0.15f * (float) type;
    p.reverbDamp = damp;
    p.reverbMix = 1.0f;
}

void modulationEffectsAlone (DovikFxParameters& p, bool chorus, bool ensemble, bool dimension)
{
    p.chorusEnabled = chorus;
    p.ensembleEnabled = ensemble;
    p.ensembleAmount = 0.8f;
    p.ensembleRate = 1.2f;
    p.dimensionEnabled = dimension;
    p.dimensionAmount = 0.9f;
    p.dimensionRate = 1.0f;
}

void glassAndGlowAlone (DovikFxParameters& p)
{
    p.sparkleGlowEnabled = true;
    p.sparkleMotion = 1.0f;
    p.sparkleMix = p.glowMix = 0.8f;
}

void withTypes (DovikFxParameters& p, int delayType, int reverbType)
{
    everything (p);
    p.delayType = delayType;
    p.reverbType = reverbType;
}

void switchedOff (DovikFxParameters& p)
{
    // The whole struct is replaced, so nothing set before the switch carries over.
    p = allOff();
}
void defaults (DovikFxParameters& p)
{
    p = DovikFxParameters();
}
void everythingOn (DovikFxParameters& p)
{
    everything (p);
}

// Far outside every range, then below it, with the types out of range too.
void beyondTheRanges (DovikFxParameters& p)
{
    // Settings at 1.7, mixes at 1.4, rates at 9, delay time 4 s and feedback 3.
    setEverything (p, 1.7f, 1.4f, 9.0f, 4.0f, 3.0f);
    p.glowAmount = -0.5f;
    p.delayType = 9;
    p.reverbType = 7;
}

void belowTheRanges (DovikFxParameters& p)
{
    setEverything (p, -0.4f, -0.2f, -1.0f, -2.0f, -1.0f);
    p.reverbMix = 1.0f;
    p.delayType = -1;
    p.reverbType = -3;
}

using P = DovikFxParameters;

// Fields in order: name, before, after, blockSize, mono, sampleRate, hostileSamples, seconds,
// prepared.
const Case cases[] = {
    { "chorus alone", [] (P& p) { modulationEffectsAlone (p, true, false, false); }, nullptr },
    { "ensemble alone", [] (P& p) { modulationEffectsAlone (p, false, true, false); }, nullptr, 1 },
    { "dimension alone", [] (P& p) { modulationEffectsAlone (p, false, false, true); }, nullptr, 4096 },
    { "glass and glow alone", glassAndGlowAlone, nullptr },
    { "delay Stereo", [] (P& p) { delayOn (p, 0, 0.5f); }, [] (P& p) { delayOn (p, 0, 0.9f); } },
    { "delay Tape", [] (P& p) { delayOn (p, 1, 0.5f); }, [] (P& p) { delayOn (p, 1, 0.9f); }, 1 },
    { "delay Ping Pong", [] (P& p) { delayOn (p, 2, 0.5f); }, [] (P& p) { delayOn (p, 2, 0.9f); }, 4096 },
    { "delay Diffuse", [] (P& p) { delayOn (p, 3, 0.5f); }, [] (P& p) { delayOn (p, 3, 0.9f); } },
    { "delay Dub", [] (P& p) { delayOn (p, 4, 0.5f); }, [] (P& p) { delayOn (p, 4, 0.9f); }, 1 },
    { "delay Cloud", [] (P& p) { delayOn (p, 5, 0.5f); }, [] (P& p) { delayOn (p, 5, 0.9f); }, 4096 },
    { "reverb Room", [] (P& p) { reverbOn (p, 0, 1.0f); }, [] (P& p) { reverbOn (p, 0, 1.0f, true); }, 4096 },
    { "reverb Chamber", [] (P& p) { reverbOn (p, 1, 0.8f); }, [] (P& p) { reverbOn (p, 1, 0.8f, true); } },
    { "reverb Hall", [] (P& p) { reverbOn (p, 2, 0.6f); }, [] (P& p) { reverbOn (p, 2, 0.6f, true); }, 1 },
    { "reverb Hall, damp 0", [] (P& p) { reverbOn (p, 2, 0.0f); }, nullptr },
    { "reverb Plate", [] (P& p) { reverbOn (p, 3, 0.4f); }, [] (P& p) { reverbOn (p, 3, 0.4f, true); }, 4096 },
    { "reverb Cathedral", [] (P& p) { reverbOn (p, 4, 0.2f); }, [] (P& p) { reverbOn (p, 4, 0.2f, true); } },
    { "reverb Cloud", [] (P& p) { reverbOn (p, 5, 0.0f); }, [] (P& p) { reverbOn (p, 5, 0.0f, true); }, 1 },
    { "default settings", defaults, nullptr },
    { "everything, mode 0", [] (P& p) { everything (p, 0); }, nullptr },
    { "everything, mode 1", everythingOn, nullptr, 4096 },
    { "everything, mode 2", [] (P& p) { everything (p, 2); }, nullptr },
    { "everything, mode 3", [] (P& p) { everything (p, 3); }, nullptr, 1 },
    { "everything at maximum",  // long enough for the 1.2 s repeats
      [] (P& p) { setEverything (p, 1.0f, 1.0f, 1.2f, 1.2f, 0.9f); }, nullptr, 64, false, 48000.0, false, 1.8 },
    { "everything at minimum", [] (P& p) { setEverything (p, 0.0f, 0.5f, 0.01f, 0.02f, 0.0f); }, nullptr },
    { "every mix at zero", [] (P& p) { setEverything (p, 0.5f, 0.0f, 0.5f, 0.3f, 0.5f); }, nullptr },
    { "everything beyond its range", beyondTheRanges, belowTheRanges },
    { "everything switched off, blocks of 64", everythingOn, switchedOff },
    { "everything switched off, blocks of 1", everythingOn, switchedOff, 1 },
    { "everything switched off, blocks of 4096", everythingOn, switchedOff, 4096 },
    { "everything switched on late", switchedOff, everythingOn },
    { "settings glide", [] (P& p) { setEverything (p, 0.0f, 0.3f, 0.01f, 0.1f, 0.2f); },
      [] (P& p) { setEverything (p, 1.0f, 0.6f, 1.2f, 1.1f, 0.85f); } },
    { "types change", [] (P& p) { withTypes (p, 1, 2); }, [] (P& p) { withTypes (p, 4, 5); } },
    { "performance mode 0 to 3", [] (P& p) { everything (p, 0); }, [] (P& p) { everything (p, 3); } },
    { "performance mode 3 to 1", [] (P& p) { everything (p, 3); }, everythingOn, 4096 },
    { "mono, everything", everythingOn, nullptr, 64, true },
    { "mono, blocks of 1", everythingOn, switchedOff, 1, true },
    { "mono, blocks of 4096", defaults, everythingOn, 4096, true },
    { "non-finite samples", everythingOn, nullptr, 64, false, 48000.0, true },
    { "everything at 6000 Hz, raised to 8000 Hz", everythingOn, switchedOff, 64, false, 6000.0 },
    { "everything before preparation", everythingOn, nullptr, 512, false, 44100.0, false, 1.0, false },
    { "everything at 96000 Hz", everythingOn, nullptr, 4096, false, 96000.0 },
};

// A few tones, noise bursts, a passage loud enough for the limiter, and
// silence for the tails.
std::vector<float> testSignal (int length, double sampleRate, int channel, bool hostile)
{
    std::vector<float> signal ((size_t) length, 0.0f);
    // The seed differs per channel by a multiple of 7919, so the two channels get different noise.
    uint32_t noiseState = 0x9e3779b9u + (uint32_t) channel * 7919u;
    const auto noise = [&noiseState]
    {
        // Unsigned arithmetic wraps modulo 2^32, so the state always stays a 32-bit value.
        noiseState = noiseState * 1664525u + 1013904223u;
        // The top 24 bits give 0 to 16777215; dividing by 2^23 and subtracting 1 maps that to [-1,
        // 1).
        return (float) ((double) (noiseState >> 8) / 8388608.0 - 1.0);
    };

    const auto twoPi = 6.283185307179586;
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        const auto tones = 0.3 * std::sin (twoPi * 110.0 * t + channel) + 0.15 * std::sin (twoPi * 1375.0 * t) +
                           0.08 * std::sin (twoPi * 6100.0 * t + 2.0 * channel);
        double value = 0.0;
        // Schedule: tones to 0.3 s, noise to 0.36 s, silence to 0.5 s, loud tones with noise to
        // 0.62 s, brief noise to 0.64 s, then silence for the tails.
        if (t < 0.3)
            value = tones;
        else if (t < 0.36)
            value = 0.5 * noise();
        else if (t >= 0.5 && t < 0.62)
            value = 2.2 * tones + 0.3 * noise();
        else if (t >= 0.62 && t < 0.64)
            value = 0.7 * noise();
        // The tones reach 0.53, so the loud passage can reach 2.2 * 0.53 + 0.3, about 1.47, above
        // full scale.
        signal[(size_t) i] = (float) value;
    }

    if (hostile)
    {
        // The NaN's sample shifts by the channel, so the two channels meet it one sample apart;
        // the infinity at 0.2 s falls on the same sample in both.
        signal[(size_t) (0.1 * sampleRate) + (size_t) channel] = std::numeric_limits<float>::quiet_NaN();
        signal[(size_t) (0.2 * sampleRate)] = std::numeric_limits<float>::infinity();
        // At 48000 Hz this lands on sample 26400 on channel 0, the first sample of the later
        // settings.
        signal[(size_t) (0.55 * sampleRate) - (size_t) channel] = -std::numeric_limits<float>::infinity();
    }
    return signal;
}

struct Agreement
{
    float peak = 0.0f;
    float worstDifference = 0.0f;
    int worstChannel = 0, worstSample = 0;

    double decibelsOfPeak() const
    {
        // With no difference at all this returns -400 dB, which always passes.
        if (worstDifference <= 0.0f)
            return -400.0;
        // The peak is floored at 1e-30 to avoid dividing by zero; e.g. a difference of 1e-6
        // against a peak of 1.0 gives -120 dB, and an infinite difference gives +infinity dB.
        return 20.0 * std::log10 ((double) worstDifference / std::max ((double) peak, 1.0e-30));
    }
};

// Runs a case's signal through a fresh chain or reference, block by block.
template <typename Effects>
void render (const Case& c, std::vector<float> (&out)[2])
{
    // E.g. 1.8 s at 48000 Hz gives 86400 samples; 1 s at 96000 Hz gives 96000.
    const auto length = (int) (c.seconds * c.sampleRate);
    const auto switchSample = (int) (switchAt * c.sampleRate);
    const auto channels = c.mono ? 1 : 2;
    for (int ch = 0; ch < channels; ++ch)
        out[ch] = testSignal (length, c.sampleRate, ch, c.hostileSamples);

    // Each render starts from a new instance, so the chain and the reference begin from the same
    // state.
    auto effects = std::make_unique<Effects>();
    if (c.prepared)
        effects->prepare (c.sampleRate, c.blockSize);

    DovikFxParameters before = allOff(), after;
    // Settings are applied on top of allOff(), and after starts as a copy of before, so a later
    // setter changes only what it writes, unless it replaces the whole struct.
    c.before (before);
    after = before;
    if (c.after != nullptr)
        c.after (after);

    const juce::ScopedNoDenormals noDenormals;  // as in the processor's audio callback
    for (int start = 0; start < length; start += c.blockSize)
    {
        // The last block may be short: 48000 samples in blocks of 4096 give 11 full blocks and one
        // of 2944.
        const auto n = std::min (c.blockSize, length - start);
        // Settings are chosen by the block's first sample, so with blocks of 4096 at 48000 Hz the
        // switch lands at 28672, not 26400.
        effects->process (out[0].data() + start, c.mono ? nullptr : out[1].data() + start, n,
                          start < switchSample ? before : after);
    }
}

// Runs a case through the chain and the reference and measures how far apart they are.
Agreement runCase (const Case& c)
{
    // In mono the second vector of each pair stays empty.
    std::vector<float> chainOut[2], referenceOut[2];
    render<DovikFxEngine> (c, chainOut);
    render<ReferenceEffects> (c, referenceOut);

    Agreement result;
    for (int ch = 0; ch < (c.mono ? 1 : 2); ++ch)
        for (size_t i = 0; i < chainOut[ch].size(); ++i)
        {
            const auto e = chainOut[ch][i];
            const auto r = referenceOut[ch][i];
            // The peak is taken from the chain's output only.
            result.peak = std::max (result.peak, std::abs (e));
            // A NaN on either side, or two equal infinities whose difference is NaN, counts as an
            // infinite difference and fails the case.
            const auto difference = std::isnan (e - r) ? std::numeric_limits<float>::infinity() : std::abs (e - r);
            if (difference > result.worstDifference)
                result = { result.peak, difference, ch, (int) i };
        }
    return result;
}

}  // namespace

// Both builds of the lane kernels (portable, and AVX2 where the CPU has it)
// hold to the reference.
TEST (EffectsReference, ChainAgreesWithThePlainReference)
{
    const testing_support::KernelBuildRestorer restore;
    for (const auto avx2 : { false, true })
    {
        // On a CPU without AVX2 only the portable pass runs.
        if (avx2 && ! KernelBuild::avx2Available())
            continue;

        KernelBuild::useAvx2 (avx2);
        for (const auto& c : cases)
        {
            const auto result = runCase (c);
            std::printf ("[ effects reference, %-8s: %-40s ] peak %.4f, worst difference %6.1f dB of peak (channel %d, "
                         "sample %d)\n",
                         avx2 ? "AVX2" : "portable", c.name, (double) result.peak, result.decibelsOfPeak(),
                         result.worstChannel, result.worstSample);

            // Requiring a peak stops an all-silent output from passing, since a zero difference
            // scores -400 dB.
            EXPECT_GT (result.peak, 0.0f) << c.name;
            EXPECT_LE (result.decibelsOfPeak(), agreementDecibels)
                << c.name << ": worst at channel " << result.worstChannel << ", sample " << result.worstSample;
        }
    }
}

// The portable and AVX2 builds compute the same numbers, sample for sample.
TEST (EffectsReference, LaneBuildsRenderTheSameSamples)
{
    if (! KernelBuild::avx2Available())
        GTEST_SKIP() << "this CPU has no AVX2";

    const testing_support::KernelBuildRestorer restore;
    for (const auto& c : cases)
    {
        std::vector<float> avx2Out[2], portableOut[2];
        KernelBuild::useAvx2 (true);
        render<DovikFxEngine> (c, avx2Out);
        KernelBuild::useAvx2 (false);
        render<DovikFxEngine> (c, portableOut);

        // Both channels are compared even in mono, where both vectors are empty and mismatch
        // reports no parting.
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& a = avx2Out[ch];
            const auto& p = portableOut[ch];
            // Samples must match exactly, with NaN counted as equal to NaN because NaN never
            // compares equal to itself.
            const auto parting = std::mismatch (a.begin(), a.end(), p.begin(), [] (float x, float y)
                                                { return x == y || (std::isnan (x) && std::isnan (y)); });
            // The printed position is the index of the first sample where the builds differ.
            EXPECT_TRUE (parting.first == a.end()) << c.name << ": the builds part at channel " << ch << ", sample "
                                                   << (parting.first - a.begin());
        }
    }
}
