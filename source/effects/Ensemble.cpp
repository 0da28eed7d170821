/*
 * Produces a four-voice ensemble from the block's feed. prepare sizes two lines and resets. setUp
 * sets the block's targets and wet, then process lets the base loop glide the settings and call
 * processSample wherever the effect must run. processSample reads two taps from each line under
 * two LFOs, widens and smooths them, then writes the cross-blended feed, never its own output, so
 * nothing recirculates. The phases move per running sample, or in bulk through advancePhases while
 * asleep, and tailSamples bounds how long the lines still sound.
 */
#include "Ensemble.h"

using vorlane::clamp01;
using vorlane::clampTo;

namespace dovik
{
void Ensemble::prepare (double newSampleRate)
{
    setRate (newSampleRate);
    // At 44.1 kHz this is 3985 samples, about 90 ms, well past the farthest tap of 27.3 ms (amount
    // and depth at 1).
    lineLeft.setSize (lineSamples (sampleRate, 0.09));
    lineRight.setSize (lineSamples (sampleRate, 0.09));
    reset();
}

void Ensemble::reset() noexcept
{
    resetSettingsAndTails();
    clearSignal();
    phaseA = 0.0;
    // Starting the slow LFO 0.37 of a cycle ahead keeps the two voice pairs out of step.
    phaseB = 0.37;
}

void Ensemble::clearSignal() noexcept
{
    lineLeft.clear();
    lineRight.clear();
    output = {};
}

void Ensemble::advancePhases (double samples) noexcept
{
    const auto increment = settings[rate] / sampleRate;
    phaseA = advanceCycle (phaseA, samples * increment);
    // The slow LFO runs at 0.61 to 0.83 of the fast rate as spread goes from 0 to 1.
    phaseB = advanceCycle (phaseB, samples * ((0.61f + 0.22f * settings[spread]) * increment));
}

void Ensemble::setUp (const DovikFxParameters& p, bool fed) noexcept
{
    auto& t = settings.target;
    t[amount] = clamp01 (p.ensembleAmount);
    t[rate] = clampTo (p.ensembleRate, 0.01f, 1.2f);
    t[depth] = clamp01 (p.ensembleDepth);
    t[spread] = clamp01 (p.ensembleSpread);
    setWets (fed, { cappedWet (p.ensembleMix * (0.72f * t[amount] + 0.28f), 0.68f) });
}

void Ensemble::process (const FxBlock& block) noexcept
{
    mixEachRunningSample (block, Input::feed, 0.2f, [this] (Stereo feed) { return processSample (feed); });
}

Stereo Ensemble::processSample (Stereo feed) noexcept
{
    const auto amt = settings[amount];
    const auto d = settings[depth];
    const auto s = settings[spread];
    const auto m1 = (4.2f * amt + 3.2f) * d + 0.8f;
    const auto m2 = (5.6f * amt + 4.3f) * d + 1.2f;
    const auto offset = 0.36f * s + 0.14f;

    const auto a = (float) phaseA;
    const auto b = (float) phaseB;
    const auto tapA = lineLeft.read (msToSamples (fastSine (a) * m1 + 8.5f, sampleRate));
    const auto tapB = lineRight.read (msToSamples (fastSine (a + offset) * m1 + 9.3f, sampleRate));
    const auto tapC = 0.42f * lineLeft.read (msToSamples (fastSine (b + 0.31f) * m2 + 15.0f, sampleRate));
    const auto tapD = 0.42f * lineRight.read (msToSamples (fastSine (b + 0.31f + offset) * m2 + 16.2f, sampleRate));

    const auto l = 0.58f * tapA + tapC;
    const auto r = 0.58f * tapB + tapD;
    const auto mid = (l + r) * 0.5f;
    const auto side = (1.0f + 0.72f * s) * (l - r) * 0.5f;

    onePoleStep (output, 0.2f, { mid + side, mid - side });
    const Stereo out { 0.94f * saturate (1.08f * output.left), 0.94f * saturate (1.08f * output.right) };

    const auto c = 0.025f + 0.075f * s;
    const auto feeding = isFed();
    // Unfed, the lines take silence and drain, so the ensemble fades out over tailSamples.
    lineLeft.write (feeding ? (1.0f - c) * feed.left + c * feed.right : 0.0f);
    lineRight.write (feeding ? (1.0f - c) * feed.right + c * feed.left : 0.0f);

    advancePhases (1.0);
    tails[0].notePeak (out);
    return out;
}

double Ensemble::tailSamples() const noexcept
{
    // The farthest tap is the slow voice at the top of its sweep; then the
    // output one-pole settles.
    const auto& t = settings.target;
    const auto deepest = (5.6f * t[amount] + 4.3f) * t[depth] + 1.2f + 16.2f;
    return ringSamples (msToSamples (deepest, sampleRate), 0.0f) + settleSamples (0.2f);
}
} // namespace dovik
