/*
 * Widens the sound with two short delay lines and no feedback; each line is written by one input
 * side. setUp sets the targets and wet level per block, and beginBlock turns spread and tone into
 * the band's two cutoffs. process then mixes the output of processSample into every running
 * sample. Two LFOs sweep the taps, the second at 0.617 of the first's rate. tailSamples gives how
 * long the taps keep sounding after the feed stops.
 */
#include "Dimension.h"

using vorlane::clamp01;
using vorlane::clampTo;

namespace dovik
{
void Dimension::prepare (double newSampleRate)
{
    setRate (newSampleRate);
    // 0.11 s covers the farthest tap, which reaches 30.25 ms with depth, amount and spread all at
    // 1.
    leftFed.setSize (lineSamples (sampleRate, 0.11));
    rightFed.setSize (lineSamples (sampleRate, 0.11));
    reset();
}

void Dimension::reset() noexcept
{
    resetSettingsAndTails();
    clearSignal();
    // The two LFOs start at different phases, so their taps do not begin in step.
    phaseA = 0.19;
    phaseB = 0.63;
}

void Dimension::clearSignal() noexcept
{
    leftFed.clear();
    rightFed.clear();
    low = band = {};
}

void Dimension::advancePhases (double samples) noexcept
{
    const auto increment = settings[rate] / sampleRate;
    phaseA = advanceCycle (phaseA, samples * increment);
    phaseB = advanceCycle (phaseB, samples * (0.617f * increment));
}

void Dimension::setUp (const DovikFxParameters& p, bool fed) noexcept
{
    auto& t = settings.target;
    t[amount] = clamp01 (p.dimensionAmount);
    t[rate] = clampTo (p.dimensionRate, 0.01f, 1.2f);
    t[depth] = clamp01 (p.dimensionDepth);
    t[spread] = clamp01 (p.dimensionSpread);
    t[tone] = clamp01 (p.dimensionTone);
    setWets (fed, { cappedWet (p.dimensionMix * (0.7f * t[amount] + 0.3f), 0.64f) });
}

void Dimension::beginBlock() noexcept
{
    const auto& t = settings.target;
    // The low cut runs from 120 to 240 Hz with the spread, and the high cut from 3800 to 16500 Hz
    // with the tone. For example, a spread of 0.5 gives 180 Hz.
    coefficients.target[lowCut] = onePoleCoefficient (120.0 + 120.0 * t[spread], sampleRate);
    coefficients.target[highCut] = onePoleCoefficient (3800.0 + 12700.0 * t[tone], sampleRate);
    coefficients.primeOnce();
}

void Dimension::process (const FxBlock& block) noexcept
{
    mixEachRunningSample (block, Input::feed, 0.16f, [this] (Stereo feed) { return processSample (feed); });
}

Stereo Dimension::processSample (Stereo feed) noexcept
{
    const auto amt = settings[amount];
    const auto s = settings[spread];
    // v is the sweep depth in ms. Depth and amount at 1 give 5 ms; depth 0 leaves 0.4 ms.
    const auto v = settings[depth] * (2.8f * amt + 1.8f) + 0.4f;
    const auto offset = 0.42f * s + 0.18f;

    const auto a = (float) phaseA;
    const auto b = (float) phaseB;

    // The main taps cross the channels.
    const auto t1 = rightFed.read (msToSamples (fastSine (a) * v + 7.5f * s + 5.0f, sampleRate));
    const auto t2 = leftFed.read (msToSamples (fastSine (a + offset) * v + 9.0f * s + 6.5f, sampleRate));
    const auto t3 = leftFed.read (msToSamples (0.65f * fastSine (b) * v + 11.0f * s + 13.0f, sampleRate));
    const auto t4 = rightFed.read (msToSamples (0.65f * fastSine (b + offset) * v + 12.0f * s + 15.0f, sampleRate));
    // Each output side takes 0.68 of a crossed tap plus 0.32 of a slower, shallower tap on its own
    // side's line.
    const Stereo mixed { 0.68f * t1 + 0.32f * t3, 0.68f * t2 + 0.32f * t4 };

    onePoleStep (low, coefficients[lowCut], mixed);
    // Subtracting the low-cut state leaves the highs, and the second pole then low-passes them
    // into a band.
    onePoleStep (band, coefficients[highCut], { mixed.left - low.left, mixed.right - low.right });
    const auto out = band;

    const auto feeding = isFed();
    leftFed.write (feeding ? feed.left : 0.0f);
    rightFed.write (feeding ? feed.right : 0.0f);

    advancePhases (1.0);
    tails[0].notePeak (out);
    return out;
}

double Dimension::tailSamples() const noexcept
{
    // The farthest tap at the top of its sweep, then the low cut settles (the
    // slower of the two poles).
    const auto& t = settings.target;
    const auto deepest = 0.65f * (t[depth] * (2.8f * t[amount] + 1.8f) + 0.4f) + 12.0f * t[spread] + 15.0f;
    const auto lowCutCoefficient = onePoleCoefficient (120.0 + 120.0 * t[spread], sampleRate);
    // There is no feedback, so the ring gain passed is zero.
    return ringSamples (msToSamples (deepest, sampleRate), 0.0f) + settleSamples (lowCutCoefficient);
}
} // namespace dovik
