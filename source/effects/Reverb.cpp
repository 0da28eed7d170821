#include "Reverb.h"

using vorlane::clamp01;

namespace dovik
{
namespace
{
// Reverb types, one column each: Room, Chamber, Hall, Plate, Cathedral, Cloud.
constexpr float reverbTable[12][6] = {
    { 0.18f, 0.38f, 0.62f, 0.52f, 0.82f, 0.74f },              // 0 time scale at size 0
    { 0.62f, 0.78f, 0.98f, 0.9f, 0.995f, 0.995f },             // 1 time scale at size 1
    { 0.42f, 0.32f, 0.25f, 0.08f, 0.38f, 0.16f },              // 2 damping at damp 0
    { 0.88f, 0.78f, 0.72f, 0.52f, 0.84f, 0.62f },              // 3 damping at damp 1
    { 0.72f, 0.9f, 1.0f, 0.94f, 1.0f, 1.0f },                  // 4 output width
    { 3.5f, 11.0f, 26.0f, 7.0f, 44.0f, 58.0f },                // 5 pre-delay (ms)
    { 110.0f, 90.0f, 70.0f, 180.0f, 55.0f, 105.0f },           // 6 input high-pass (Hz)
    { 9000.0f, 11500.0f, 10500.0f, 15000.0f, 8200.0f, 13500.0f }, // 7 input low-pass (Hz)
    { 0.92f, 0.96f, 1.0f, 0.98f, 1.02f, 1.04f },               // 8 output gain
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.45f, 4.5f },                   // 9 pre-delay modulation depth (ms)
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.035f, 0.07f },                 // 10 modulation rate (Hz)
    { 0.7f, 0.75f, 0.82f, 0.79f, 0.88f, 0.9f },                // 11 feedback base
};


// The time scale of a type's lines at a size: line seconds = base × this.
float lengthScale (int column, float sizeValue) noexcept
{
    const auto scale = reverbTable[0][column] + sizeValue * (reverbTable[1][column] - reverbTable[0][column]);
    return scale * 1.18f + 0.62f;
}
} // namespace

float Reverb::feedbackGain (int reverbType, float amountValue, float sizeValue) noexcept
{
    const auto base = reverbTable[11][std::clamp (reverbType, 0, 5)];
    return std::min (base + 0.045f * amountValue + 0.025f * sizeValue, 0.935f);
}

float Reverb::lineSeconds (int reverbType, float sizeValue, int line) noexcept
{
    return ReverbNetwork::baseSeconds[(size_t) line] * lengthScale (std::clamp (reverbType, 0, 5), sizeValue);
}

void Reverb::prepare (double newSampleRate)
{
    setRate (newSampleRate);
    preDelayLeft.setSize (lineSamples (sampleRate, 0.1));
    preDelayRight.setSize (lineSamples (sampleRate, 0.1));
    network.prepare (sampleRate, 0.52);
    reset();
}

void Reverb::reset() noexcept
{
    resetSettingsAndTails();
    clearSignal();
    phase = 0.0;
}

void Reverb::clearSignal() noexcept
{
    preDelayLeft.clear();
    preDelayRight.clear();
    network.clear();
    highPassState = lowPassState = {};
}

void Reverb::advancePhases (double samples) noexcept
{
    phase = advanceCycle (phase, samples * (row[10] / sampleRate));
}

void Reverb::setUp (const DovikFxParameters& p, bool fed) noexcept
{
    const auto mode = p.performanceMode;
    auto& t = settings.target;
    t[amount] = clamp01 (p.reverbAmount);
    t[size] = clamp01 (p.reverbSize);
    t[damp] = clamp01 (p.reverbDamp);
    const auto cap = mode == 2 ? 0.48f : (mode >= 3 ? 0.3f : 0.72f);
    setWets (fed, { cappedWet (std::min (p.reverbMix * (0.72f * t[amount] + 0.28f), 0.72f), cap) });

    type = std::clamp (p.reverbType, 0, 5);
    for (size_t r = 0; r < row.size(); ++r)
        row[r] = reverbTable[r][type];

    networkModulated = p.reverbType >= 5;
    preDelayModulated = mode < 2;
    lines = mode >= 3 ? 4 : (mode == 2 ? 6 : maxLines);
    outputGain = (mode >= 3 ? 0.34f : (mode == 2 ? 0.285f : 0.24f)) * row[8];
}

void Reverb::beginBlock() noexcept
{
    const auto dampingAmount = row[2] + (row[3] - row[2]) * settings.target[damp];
    coefficients.target[highPass] = onePoleCoefficient (row[6], sampleRate);
    coefficients.target[lowPass] = onePoleCoefficient (row[7], sampleRate);
    coefficients.target[damping] = onePoleCoefficient (700.0 + 16000.0 * (1.0 - dampingAmount), sampleRate);
    coefficients.primeOnce();
}

void Reverb::process (const FxBlock& block) noexcept
{
    mixEachRunningSample (block, Input::runningOutput, 0.18f, [this] (Stereo y) { return processSample (y); });
}

Stereo Reverb::processSample (Stereo y) noexcept
{
    const auto a = settings[amount];
    const auto z = settings[size];
    const auto switchedOn = isFed();

    preDelayLeft.write (switchedOn ? y.left : 0.0f);
    preDelayRight.write (switchedOn ? y.right : 0.0f);

    const auto preMod = preDelayModulated ? fastSine ((float) phase) * row[9] : 0.0f;
    const auto preDelay = msToSamples (row[5] + preMod, sampleRate);
    const Stereo e { preDelayLeft.read (preDelay), preDelayRight.read (preDelay) };

    onePoleStep (highPassState, coefficients[highPass], e);
    onePoleStep (lowPassState, coefficients[lowPass], { e.left - highPassState.left, e.right - highPassState.right });
    const auto mid = (lowPassState.left + lowPassState.right) * 0.5f;
    const auto side = (lowPassState.left - lowPassState.right) * 0.5f;

    ReverbNetwork::Step step;
    step.lengthScale = lengthScale (type, z);
    step.phase = (float) phase;
    step.modulationDepth = 7.0f * a + 2.0f;
    step.modulated = networkModulated;
    step.damping = coefficients[damping];
    step.feedbackGain = feedbackGain (type, a, z);
    step.midFeed = mid * (switchedOn ? 0.18f * a + 0.13f : 0.0f);
    step.side = side;
    step.lines = lines;
    auto [outLeft, outRight] = network.step (step);

    outLeft *= outputGain;
    outRight *= outputGain;
    auto outMid = (outLeft + outRight) * 0.5f;
    auto outSide = row[4] * (outLeft - outRight) * 0.5f;
    Stereo out { outMid + outSide, outMid - outSide };

    if (type == 3)  // Plate: a little saturation
    {
        out = { 0.94f * saturate (1.1f * out.left), 0.94f * saturate (1.1f * out.right) };
    }
    else if (type == 5)  // Cloud: wider still
    {
        outMid = (out.left + out.right) * 0.5f;
        outSide = 1.16f * (out.left - out.right) * 0.5f;
        out = { outMid + outSide, outMid - outSide };
    }

    advancePhases (1.0);
    tails[0].notePeak (out);
    return out;
}

double Reverb::tailSamples() const noexcept
{
    const auto& t = settings.target;

    // Every pass through a line scales the network's energy by the feedback
    // gain (the mix only reflects it), and no pass is longer than the longest
    // active line at the top of its modulation. Since the mix keeps energy, no
    // line grows past √N of the loudest it was fed, which the output signs,
    // gain and Cloud's widening scale once more.
    const auto modulation = networkModulated ? 7.0f * t[amount] + 2.0f : 0.0f;
    const auto longest = lineSeconds (type, t[size], lines - 1) * sampleRate + modulation;
    const auto fed = 0.18f * t[amount] + 0.13f + 0.08f;
    const auto loudest = outputGain * 5.85f * std::sqrt ((float) lines) * fed * 1.16f;
    const auto ring = ringSamples (longest, feedbackGain (type, t[amount], t[size]), loudest);

    // Before it: the pre-delay at its farthest and the input band's slow
    // high-pass state settling.
    const auto preDelay = msToSamples (row[5] + row[9], sampleRate);
    return preDelay + settleSamples (onePoleCoefficient (row[6], sampleRate)) + ring;
}
} // namespace dovik
