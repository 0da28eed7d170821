#include "Delay.h"

using vorlane::clampTo;

namespace dovik
{
namespace
{
// Delay types, one column each: Stereo, Tape, Ping Pong, Diffuse, Dub, Cloud.
constexpr float delayTable[12][6] = {
    { 0.97f, 0.995f, 1.0f, 0.82f, 0.75f, 0.93f },              // 0 right-line time ratio
    { 1.0f, 0.96f, 1.0f, 0.93f, 1.08f, 1.0f },                 // 1 feedback scale
    { 0.62f, 0.7f, 0.68f, 0.7f, 0.78f, 0.76f },                // 2 feedback cap
    { 0.0f, 0.04f, 1.0f, 0.36f, 0.22f, 0.46f },                // 3 cross-feedback
    { 0.1f, 0.04f, 0.0f, 0.06f, 0.08f, 0.05f },                // 4 input cross-feed
    { 20.0f, 55.0f, 30.0f, 70.0f, 140.0f, 80.0f },             // 5 feedback high-pass (Hz)
    { 20000.0f, 7200.0f, 16000.0f, 8500.0f, 4200.0f, 12500.0f }, // 6 feedback low-pass (Hz)
    { 1.0f, 1.35f, 1.0f, 1.12f, 1.65f, 1.16f },                // 7 feedback drive
    { 0.0f, 2.2f, 0.0f, 1.3f, 0.6f, 6.5f },                    // 8 modulation depth (ms)
    { 0.0f, 0.18f, 0.0f, 0.11f, 0.08f, 0.07f },                // 9 modulation rate (Hz)
    { 1.0f, 0.92f, 1.0f, 1.18f, 0.92f, 1.28f },                // 10 output width
    { 1.0f, 0.98f, 1.0f, 0.98f, 0.94f, 1.02f },                // 11 output gain
};
} // namespace

float Delay::feedbackGain (int delayType, float feedbackAmount) noexcept
{
    const auto column = std::clamp (delayType, 0, 5);
    return std::min (delayTable[1][column] * feedbackAmount, delayTable[2][column]);
}

void Delay::prepare (double newSampleRate)
{
    setRate (newSampleRate);
    line1.setSize (lineSamples (sampleRate, 1.65));
    line2.setSize (lineSamples (sampleRate, 1.65));
    reset();
}

void Delay::reset() noexcept
{
    resetSettingsAndTails();
    clearSignal();
    phase = 0.0;
}

void Delay::clearSignal() noexcept
{
    line1.clear();
    line2.clear();
    highPassState = lowPassState = {};
}

void Delay::advancePhases (double samples) noexcept
{
    phase = advanceCycle (phase, samples * (row[9] / sampleRate));
}

void Delay::setUp (const DovikFxParameters& p, bool fed) noexcept
{
    auto& t = settings.target;
    t[time] = clampTo (p.delayTime, 0.02f, 1.2f);
    t[feedback] = clampTo (p.delayFeedback, 0.0f, 0.9f);
    setWets (fed, { cappedWet (p.delayMix, 0.65f) });

    type = std::clamp (p.delayType, 0, 5);
    for (size_t r = 0; r < row.size(); ++r)
        row[r] = delayTable[r][type];

    pingPong = p.delayType == 2;
    drive = std::max (row[7], 1.0f);
}

void Delay::beginBlock() noexcept
{
    coefficients.target[highPass] = onePoleCoefficient (row[5], sampleRate);
    coefficients.target[lowPass] = onePoleCoefficient (row[6], sampleRate);
    coefficients.primeOnce();
}

void Delay::process (const FxBlock& block) noexcept
{
    mixEachRunningSample (block, Input::runningOutput, 0.1f, [this] (Stereo y) { return processSample (y); });
}

Stereo Delay::processSample (Stereo y) noexcept
{
    const auto t = settings[time];

    const auto mod = fastSine ((float) phase) * row[8];
    const auto tap1 = line1.read (t * sampleRate + mod * 0.001 * sampleRate);
    const auto tap2 = line2.read (t * row[0] * sampleRate - 0.73f * mod * 0.001 * sampleRate);

    const auto cross = row[3];
    const auto x1 = (1.0f - cross) * tap1 + cross * tap2;
    const auto x2 = (1.0f - cross) * tap2 + cross * tap1;

    // Each repeat is band-limited on its way back.
    onePoleStep (highPassState, coefficients[highPass], { x1, x2 });
    onePoleStep (lowPassState, coefficients[lowPass], { x1 - highPassState.left, x2 - highPassState.right });

    const auto g = feedbackGain (type, settings[feedback]);

    float in1 = 0.0f, in2 = 0.0f;
    if (isFed())
    {
        if (pingPong)
        {
            in1 = (y.left + y.right) * 0.5f;
        }
        else
        {
            in1 = y.left + row[4] * y.right;
            in2 = y.right + row[4] * y.left;
        }
    }

    line1.write (saturate (drive * (g * lowPassState.left + in1)) / drive);
    line2.write (saturate (drive * (g * lowPassState.right + in2)) / drive);

    const auto mid = (tap1 + tap2) * 0.5f;
    const auto side = row[10] * (tap1 - tap2) * 0.5f;
    const Stereo out { row[11] * (mid + side), row[11] * (mid - side) };

    advancePhases (1.0);
    tails[0].notePeak (out);
    return out;
}

double Delay::tailSamples() const noexcept
{
    // Line 1 is the longer (the right-line ratio is at most 1), read at most
    // the modulation depth farther; each repeat is scaled by the feedback gain
    // and leaves widened by the output stage. The feedback band's slow
    // high-pass state settles last.
    const auto& t = settings.target;
    const auto longest = t[time] * sampleRate + row[8] * 0.001 * sampleRate;
    const auto outputGain = (1.0f + row[4]) * row[11] * std::max (row[10], 1.0f);
    return ringSamples (longest, feedbackGain (type, t[feedback]), outputGain)
           + settleSamples (onePoleCoefficient (row[5], sampleRate));
}
} // namespace dovik
