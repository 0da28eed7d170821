/*
 * Runs the glass and glow loops of one stage over the same feed and adds both to the running
 * output. prepare sizes four lines and resets. Each block, setUp sets the targets and the two
 * wets, and beginBlock sets the two filter coefficients. process then steps them through the base
 * loop and calls processSample wherever either part must run. Each part keeps its own tail peak,
 * so one can ring out while the other stops, and tailSamples returns the longer ring so that the
 * stage sleeps only after both have had time to fall silent.
 */
#include "GlassGlow.h"

using vorlane::clamp01;

namespace dovik
{
void GlassGlow::prepare (double newSampleRate)
{
    setRate (newSampleRate);
    // 220 ms holds the farthest glass read, about 72 ms at color and motion 1; the glow lines' 360
    // ms hold their farthest read of 222 ms.
    glassA.setSize (lineSamples (sampleRate, 0.22));
    glassB.setSize (lineSamples (sampleRate, 0.22));
    glowA.setSize (lineSamples (sampleRate, 0.36));
    glowB.setSize (lineSamples (sampleRate, 0.36));
    reset();
}

void GlassGlow::reset() noexcept
{
    resetSettingsAndTails();
    clearSignal();
    glassPhase = 0.31;
}

void GlassGlow::clearSignal() noexcept
{
    for (auto* line : { &glassA, &glassB, &glowA, &glowB })
        line->clear();

    colorLow = glowInput = glowFeedback = {};
}

void GlassGlow::advancePhases (double samples) noexcept
{
    // Motion sets the glass LFO between 0.025 and 0.265 cycles per second.
    glassPhase = advanceCycle (glassPhase, samples * ((0.025f + 0.24f * settings[glassMotion]) / sampleRate));
}

void GlassGlow::setUp (const DovikFxParameters& p, bool fed) noexcept
{
    auto& t = settings.target;
    t[glassAmount] = clamp01 (p.sparkleAmount);
    t[glassColor] = clamp01 (p.sparkleColor);
    t[glassMotion] = clamp01 (p.sparkleMotion);
    t[glowAmount] = clamp01 (p.glowAmount);
    t[glowWarmth] = clamp01 (p.glowWarmth);
    t[glowBloom] = clamp01 (p.glowBloom);
    setWets (fed, { cappedWet (p.sparkleMix * (0.8f * t[glassAmount] + 0.2f), 0.42f),
                    cappedWet (p.glowMix * (0.78f * t[glowAmount] + 0.22f), 0.44f) });
}

void GlassGlow::beginBlock() noexcept
{
    const auto& t = settings.target;
    coefficients.target[colorCut] = onePoleCoefficient (900.0 + 6800.0 * t[glassColor], sampleRate);
    coefficients.target[warmthCut] = onePoleCoefficient (450.0 + 4600.0 * t[glowWarmth], sampleRate);
    // Only the first running block after a reset jumps to these values; later blocks glide.
    coefficients.primeOnce();
}

void GlassGlow::process (const FxBlock& block) noexcept
{
    forEachRunningSample (block.numSamples, [this, &block] (int i)
    { processSample ({ block.feedLeft[i], block.feedRight[i] }, block.left[i], block.right[i]); });
}

void GlassGlow::processSample (Stereo feed, float& left, float& right) noexcept
{
    // Unfed, both loops take silence and only ring out what they hold.
    const auto q = isFed() ? feed : Stereo {};
    const auto a = settings[glassAmount];
    const auto color = settings[glassColor];
    const auto motion = settings[glassMotion];
    const auto wg = settings[glassWet];
    const auto b = settings[glowAmount];
    const auto warmth = settings[glowWarmth];
    const auto bloom = settings[glowBloom];
    const auto wo = settings[glowWet];

    // Glass: a high-passed feed in a two-line loop.
    onePoleStep (colorLow, coefficients[colorCut], q);
    // Subtracting the low-passed state leaves the high-passed part, so the color cutoff sets what
    // enters the glass loop.
    const Stereo e { q.left - colorLow.left, q.right - colorLow.right };

    const auto mod = fastSine ((float) glassPhase) * 2.8f * motion;
    const auto tapB = glassB.read (msToSamples (42.0f * color + 18.0f + mod, sampleRate));
    const auto tapA = glassA.read (msToSamples (47.0f * color + 23.0f - 0.73f * mod, sampleRate));
    const auto in = 0.55f * a + 0.45f;
    // Feedback stays between 0.12 and 0.44, below 1, so each pass round the crossed loop shrinks.
    const auto fb = 0.32f * a + 0.12f;
    glassA.write (e.left * in + fb * tapB);
    glassB.write (e.right * in + fb * tapA);
    const auto drive = 1.1f + 1.4f * a;
    const Stereo glassOut { saturate (drive * tapB), saturate (drive * tapA) };

    // Glow: a warm low-passed feed in a saturated two-line loop.
    onePoleStep (glowInput, coefficients[warmthCut], q);
    const auto u = glowInput;

    const auto gA = glowA.read (msToSamples (145.0f * bloom + 52.0f, sampleRate));
    const auto gB = glowB.read (msToSamples (161.0f * bloom + 61.0f, sampleRate));
    onePoleStep (glowFeedback, 0.06f + 0.18f * warmth, { gA, gB });

    const auto inGain = 0.35f + 0.65f * b;
    // Bloom sets the glow feedback from 0.18 to 0.61, and the saturator on each write keeps the
    // loop from growing.
    const auto fbGain = 0.18f + 0.43f * bloom;
    glowA.write (saturate (u.left * inGain + glowFeedback.right * fbGain));
    glowB.write (saturate (u.right * inGain + glowFeedback.left * fbGain));
    const Stereo glowOut { 0.72f * gA + 0.28f * glowFeedback.left, 0.72f * gB + 0.28f * glowFeedback.right };

    // Dividing by the summed wets keeps the level from rising much: at both caps, 0.42 and 0.44,
    // the divisor is 1 + 0.0756 + 0.0968 = 1.1724.
    const auto divisor = 1.0f + 0.18f * wg + 0.22f * wo;
    left = (left + wg * glassOut.left + wo * glowOut.left) / divisor;
    right = (right + wg * glassOut.right + wo * glowOut.right) / divisor;

    advancePhases (1.0);
    tails[glass].notePeak (glassOut);
    tails[glow].notePeak (glowOut);
}

double GlassGlow::tailSamples() const noexcept
{
    const auto& t = settings.target;

    // Glass: each pass through either line is scaled by the loop's feedback
    // and the output drives up to 2.5 times what circles; the farthest read is
    // line A at the bottom of the motion's swing. The high-passed input's low
    // state settles first.
    const auto a = t[glassAmount];
    const auto glassLongest = msToSamples (47.0f * t[glassColor] + 23.0f + 0.73f * 2.8f * t[glassMotion], sampleRate);
    const auto glassRing = settleSamples (onePoleCoefficient (900.0 + 6800.0 * t[glassColor], sampleRate))
                           + ringSamples (glassLongest, 0.32f * a + 0.12f, (0.55f * a + 0.45f) * (1.1f + 1.4f * a));

    // Glow: each pass is scaled by the bloom's feedback gain through its
    // one-pole; the warm input and that one-pole settle too.
    const auto glowLongest = msToSamples (161.0f * t[glowBloom] + 61.0f, sampleRate);
    const auto glowRing = settleSamples (onePoleCoefficient (450.0 + 4600.0 * t[glowWarmth], sampleRate))
                          + ringSamples (glowLongest, 0.18f + 0.43f * t[glowBloom], 0.35f + 0.65f * t[glowAmount])
                          + settleSamples (0.06f + 0.18f * t[glowWarmth]);

    // The stage may sleep only once the longer-ringing part has had time to fall silent.
    return std::max (glassRing, glowRing);
}
} // namespace dovik
