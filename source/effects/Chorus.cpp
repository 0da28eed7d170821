/*
 * Runs a stereo chorus. Per block, setUp turns the parameters into targets and a wet level, and
 * process mixes the output of processSample into each running sample of the block's feed.
 * processSample reads two swept fractional delay lines, writes a smoothed copy of the output back
 * into the opposite line, and advances the shared LFO phase. tailSamples tells the chain how long
 * that output lasts once the feed stops.
 */
#include "Chorus.h"

using vorlane::clamp01;
using vorlane::clampTo;

namespace dovik
{
void Chorus::prepare (double newSampleRate)
{
    setRate (newSampleRate);
    // The lines hold 0.06 s. The deepest read is 1.07 times a sweep of at most 17.65 ms, about
    // 18.9 ms, so it stays well inside.
    lineLeft.setSize (lineSamples (sampleRate, 0.06));
    lineRight.setSize (lineSamples (sampleRate, 0.06));
    reset();
}

void Chorus::reset() noexcept
{
    resetSettingsAndTails();
    clearSignal();
    phase = 0.0;
}

void Chorus::clearSignal() noexcept
{
    lineLeft.clear();
    lineRight.clear();
    feedback = {};
}

void Chorus::advancePhases (double samples) noexcept
{
    // The increment is in cycles: at 0.5 Hz and 48 kHz, one sample moves the phase about
    // 0.0000104.
    phase = advanceCycle (phase, samples * (settings[rate] / sampleRate));
}

void Chorus::setUp (const DovikFxParameters& p, bool fed) noexcept
{
    auto& t = settings.target;
    t[amount] = clamp01 (p.chorusAmount);
    t[rate] = clampTo (p.chorusRate, 0.01f, 1.2f);
    t[depth] = clamp01 (p.chorusDepth);
    // Before the 0.72 cap, the mix is scaled from 0.3 at amount 0 up to 1 at amount 1.
    setWets (fed, { cappedWet (p.chorusMix * (0.7f * t[amount] + 0.3f), 0.72f) });
}

void Chorus::process (const FxBlock& block) noexcept
{
    mixEachRunningSample (block, Input::feed, 0.22f, [this] (Stereo feed) { return processSample (feed); });
}

Stereo Chorus::processSample (Stereo feed) noexcept
{
    const auto a = settings[amount];
    const auto swing = settings[depth] * (2.4f + 2.8f * a) + 0.45f;
    const auto centre = 6.5f + 5.5f * a;
    // With amount and depth at 1, the sweep is 5.65 ms either side of a 12 ms centre. The right
    // side's phase is offset by 0.22 plus 0.28 times the amount.
    const auto dLeft = msToSamples (fastSine ((float) phase) * swing + centre, sampleRate);
    const auto dRight = msToSamples (fastSine (phase + 0.22f + 0.28f * a) * swing + centre, sampleRate);

    const Stereo out { 0.76f * lineLeft.read (dLeft) + 0.24f * lineRight.read (1.07 * dLeft),
                       0.76f * lineRight.read (dRight) + 0.24f * lineLeft.read (0.93 * dRight) };

    onePoleStep (feedback, 0.08f, out);

    // The feedback crosses the channels.
    const auto feeding = isFed();
    lineLeft.write (0.055f * feedback.right + (feeding ? feed.left : 0.0f));
    lineRight.write (0.055f * feedback.left + (feeding ? feed.right : 0.0f));

    advancePhases (1.0);
    tails[0].notePeak (out);
    return out;
}

double Chorus::tailSamples() const noexcept
{
    // The farthest read is the cross tap at 1.07 times the deepest sweep; the
    // crossed feedback carries each pass on at 0.055.
    const auto& t = settings.target;
    const auto deepest = t[depth] * (2.4f + 2.8f * t[amount]) + 0.45f + 6.5f + 5.5f * t[amount];
    return ringSamples (1.07 * msToSamples (deepest, sampleRate), 0.055f) + settleSamples (0.08f);
}
} // namespace dovik
