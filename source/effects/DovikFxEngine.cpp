#include "DovikFxEngine.h"

#include "FxPrimitives.h"

#include "../engine/VorlaneDspMath.h"

#include <cmath>

using namespace dovik;
using vorlane::clamp01;
using vorlane::clampTo;

namespace
{
constexpr float wetThreshold = 0.000001f;
constexpr float tailThreshold = 0.00003f;

// Line lengths in seconds, in the order of DovikFxEngine::Line.
constexpr double lineSeconds[DovikFxEngine::numLines] = {
    0.06, 0.06, 0.09, 0.09, 0.11, 0.11, 1.65, 1.65, 0.22, 0.22, 0.36, 0.36, 0.1, 0.1,
    0.52, 0.52, 0.52, 0.52, 0.52, 0.52, 0.52, 0.52
};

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

constexpr float reverbBaseSeconds[8] = { 0.0297f, 0.0371f, 0.0411f, 0.0531f, 0.0617f, 0.0713f, 0.0797f, 0.0893f };
constexpr float leftSigns[8] = { 1.0f, 0.7f, -0.8f, 0.55f, -0.65f, 0.9f, 0.5f, -0.75f };
constexpr float rightSigns[8] = { -0.65f, 0.9f, 0.55f, -0.8f, 1.0f, 0.7f, -0.75f, 0.5f };


} // namespace

//==============================================================================
DovikFxEngine::DovikFxEngine()
{
    prepare (44100.0, 512);
}

void DovikFxEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate >= 8000.0 ? newSampleRate : 8000.0;
    maxBlockSize = std::max (maximumBlockSize, 1);
    parameterSmoothing = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.03)));

    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].setSize ((int) std::ceil (sampleRate * lineSeconds[i]) + 16);

    monoScratch.assign ((size_t) maxBlockSize, 0.0f);
    inputLowCoefficient = onePoleCoefficient (160.0, sampleRate);
    inputMidCoefficient = onePoleCoefficient (2100.0, sampleRate);
    parametersPrimed = false;
    reset();
}

void DovikFxEngine::reset() noexcept
{
    for (auto& line : lines)
        line.clear();

    inputLow = inputMid = chorusFeedback = ensembleOutput = dimensionLow = dimensionBand = {};
    delayHighPass = delayLowPass = glassColorLow = glowInput = glowFeedback = reverbHighPass = reverbLowPass = {};
    reverbDamping.fill (0.0f);
    tails.fill (0.0f);
    wetTargets.fill (0.0f);
    outputPeaks.fill (0.0f);
    smoothed.fill (0.0f);
    targets.fill (0.0f);
    parametersPrimed = false;
    coefficientsPrimed = false;

    chorusPhase = 0.0;
    ensemblePhaseA = 0.0;
    ensemblePhaseB = 0.37;
    dimensionPhaseA = 0.19;
    dimensionPhaseB = 0.63;
    delayPhase = 0.0;
    glassPhase = 0.31;
    reverbPhase = 0.0;
}

float DovikFxEngine::getSmoothedWet (Effect effect) const noexcept
{
    constexpr Value wetOf[numEffects] = { chorusWet, ensembleWet, dimensionWet, glassWet, glowWet, delayWet, reverbWet };
    return smoothed[(size_t) wetOf[effect]];
}

float DovikFxEngine::limit (float sample) noexcept
{
    if (! std::isfinite (sample))
        return 0.0f;

    const auto magnitude = std::abs (sample);
    if (magnitude <= 0.98f)
        return sample;

    return std::copysign (0.98f + 0.22f * (1.0f - std::exp (-4.0f * (magnitude - 0.98f))), sample);
}

float DovikFxEngine::delayFeedbackGain (int delayType, float feedback) noexcept
{
    const auto type = std::clamp (delayType, 0, 5);
    return std::min (delayTable[1][type] * feedback, delayTable[2][type]);
}

float DovikFxEngine::reverbFeedbackGain (int reverbType, float amount, float size) noexcept
{
    return std::min (reverbTable[11][std::clamp (reverbType, 0, 5)] + 0.045f * amount + 0.025f * size, 0.935f);
}

float DovikFxEngine::reverbLineSeconds (int reverbType, float size, int line) noexcept
{
    const auto type = std::clamp (reverbType, 0, 5);
    const auto scale = reverbTable[0][type] + size * (reverbTable[1][type] - reverbTable[0][type]);
    return reverbBaseSeconds[line] * (scale * 1.18f + 0.62f);
}

//==============================================================================
void DovikFxEngine::setUpBlock (const DovikFxParameters& p) noexcept
{
    parameters = p;
    const auto mode = p.performanceMode;
    const auto light = mode < 2;  // "CPU Saver" and "Ultra Saver" feed only the reverb

    active[chorus] = p.chorusEnabled && light;
    active[ensemble] = p.ensembleEnabled && light;
    active[dimension] = p.dimensionEnabled && light;
    active[glass] = active[glow] = p.sparkleGlowEnabled && light;
    active[delay] = p.delayEnabled && light;
    active[reverb] = p.reverbEnabled;

    auto& t = targets;
    t[chorusAmount] = clamp01 (p.chorusAmount);
    t[chorusRate] = clampTo (p.chorusRate, 0.01f, 1.2f);
    t[chorusDepth] = clamp01 (p.chorusDepth);
    t[ensembleAmount] = clamp01 (p.ensembleAmount);
    t[ensembleRate] = clampTo (p.ensembleRate, 0.01f, 1.2f);
    t[ensembleDepth] = clamp01 (p.ensembleDepth);
    t[ensembleSpread] = clamp01 (p.ensembleSpread);
    t[dimensionAmount] = clamp01 (p.dimensionAmount);
    t[dimensionRate] = clampTo (p.dimensionRate, 0.01f, 1.2f);
    t[dimensionDepth] = clamp01 (p.dimensionDepth);
    t[dimensionSpread] = clamp01 (p.dimensionSpread);
    t[dimensionTone] = clamp01 (p.dimensionTone);
    t[delayTime] = clampTo (p.delayTime, 0.02f, 1.2f);
    t[delayFeedback] = clampTo (p.delayFeedback, 0.0f, 0.9f);
    t[reverbAmount] = clamp01 (p.reverbAmount);
    t[reverbSize] = clamp01 (p.reverbSize);
    t[reverbDamp] = clamp01 (p.reverbDamp);
    t[glassAmount] = clamp01 (p.sparkleAmount);
    t[glassColor] = clamp01 (p.sparkleColor);
    t[glassMotion] = clamp01 (p.sparkleMotion);
    t[glowAmount] = clamp01 (p.glowAmount);
    t[glowWarmth] = clamp01 (p.glowWarmth);
    t[glowBloom] = clamp01 (p.glowBloom);

    // An inactive effect keeps its wet target (its input is muted instead, so
    // it rings out); the end-of-block tail rule takes the target to 0.
    auto wet = [] (float value, float cap) { return clamp01 (std::min (value, cap)); };
    const auto reverbCap = mode == 2 ? 0.48f : (mode >= 3 ? 0.3f : 0.72f);

    if (active[chorus])
        wetTargets[chorus] = wet (p.chorusMix * (0.7f * t[chorusAmount] + 0.3f), 0.72f);
    if (active[ensemble])
        wetTargets[ensemble] = wet (p.ensembleMix * (0.72f * t[ensembleAmount] + 0.28f), 0.68f);
    if (active[dimension])
        wetTargets[dimension] = wet (p.dimensionMix * (0.7f * t[dimensionAmount] + 0.3f), 0.64f);
    if (active[delay])
        wetTargets[delay] = wet (p.delayMix, 0.65f);
    if (active[reverb])
        wetTargets[reverb] = wet (std::min (p.reverbMix * (0.72f * t[reverbAmount] + 0.28f), 0.72f), reverbCap);
    if (active[glass])
        wetTargets[glass] = wet (p.sparkleMix * (0.8f * t[glassAmount] + 0.2f), 0.42f);
    if (active[glow])
        wetTargets[glow] = wet (p.glowMix * (0.78f * t[glowAmount] + 0.22f), 0.44f);

    t[chorusWet] = wetTargets[chorus];
    t[ensembleWet] = wetTargets[ensemble];
    t[dimensionWet] = wetTargets[dimension];
    t[delayWet] = wetTargets[delay];
    t[reverbWet] = wetTargets[reverb];
    t[glassWet] = wetTargets[glass];
    t[glowWet] = wetTargets[glow];

    if (! parametersPrimed)
    {
        smoothed = targets;
        parametersPrimed = true;
    }
}

bool DovikFxEngine::chainIsSilent() const noexcept
{
    for (int e = 0; e < numEffects; ++e)
        if (getSmoothedWet ((Effect) e) > wetThreshold || wetTargets[(size_t) e] > wetThreshold
            || tails[(size_t) e] > tailThreshold)
            return false;

    return true;
}

bool DovikFxEngine::runs (Effect effect, Value wet) const noexcept
{
    return smoothed[(size_t) wet] > wetThreshold || tails[(size_t) effect] > tailThreshold
           || wetTargets[(size_t) effect] > wetThreshold;
}

//==============================================================================
void DovikFxEngine::process (float* left, float* right, int numSamples, const DovikFxParameters& p) noexcept
{
    if (numSamples <= 0 || left == nullptr || sampleRate <= 0.0)
        return;

    const auto mono = right == nullptr || right == left;
    if (mono)
    {
        if (numSamples > (int) monoScratch.size())
            return;

        std::copy (left, left + numSamples, monoScratch.begin());
        right = monoScratch.data();
    }

    float inputPeak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        inputPeak = std::max ({ inputPeak, std::abs (finiteOrZero (left[i])), std::abs (finiteOrZero (right[i])) });

    setUpBlock (p);

    if (chainIsSilent())
        return;

    // Block values of the delay and reverb types and the filter coefficients.
    const auto delayType = std::clamp (p.delayType, 0, 5);
    reverbTypeIndex = std::clamp (p.reverbType, 0, 5);
    for (size_t row = 0; row < 12; ++row)
    {
        delayRow[row] = delayTable[row][delayType];
        reverbRow[row] = reverbTable[row][reverbTypeIndex];
    }

    pingPong = p.delayType == 2;
    delayDrive = std::max (delayRow[7], 1.0f);
    reverbNetworkModulated = p.reverbType >= 5;
    reverbPreDelayModulated = p.performanceMode < 2;
    reverbLines = p.performanceMode >= 3 ? 4 : (p.performanceMode == 2 ? 6 : 8);
    reverbOutputGain = (p.performanceMode >= 3 ? 0.34f : (p.performanceMode == 2 ? 0.285f : 0.24f)) * reverbRow[8];

    const auto& t = targets;
    const auto damping = reverbRow[2] + (reverbRow[3] - reverbRow[2]) * t[reverbDamp];
    coefficients[dimensionLowCoefficient] = onePoleCoefficient (120.0 + 120.0 * t[dimensionSpread], sampleRate);
    coefficients[dimensionToneCoefficient] = onePoleCoefficient (3800.0 + 12700.0 * t[dimensionTone], sampleRate);
    coefficients[delayHighPassCoefficient] = onePoleCoefficient (delayRow[5], sampleRate);
    coefficients[delayLowPassCoefficient] = onePoleCoefficient (delayRow[6], sampleRate);
    coefficients[glassColorCoefficient] = onePoleCoefficient (900.0 + 6800.0 * t[glassColor], sampleRate);
    coefficients[glowWarmthCoefficient] = onePoleCoefficient (450.0 + 4600.0 * t[glowWarmth], sampleRate);
    coefficients[reverbHighPassCoefficient] = onePoleCoefficient (reverbRow[6], sampleRate);
    coefficients[reverbLowPassCoefficient] = onePoleCoefficient (reverbRow[7], sampleRate);
    coefficients[reverbDampingCoefficient] = onePoleCoefficient (700.0 + 16000.0 * (1.0 - damping), sampleRate);

    if (! coefficientsPrimed)
    {
        smoothedCoefficients = coefficients;
        coefficientsPrimed = true;
    }

    outputPeaks.fill (0.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t v = 0; v < (size_t) numValues; ++v)
        {
            smoothed[v] += (targets[v] - smoothed[v]) * parameterSmoothing;
            if (std::abs (targets[v] - smoothed[v]) < 0.0000001f)
                smoothed[v] = targets[v];
        }

        for (size_t c = 0; c < (size_t) numCoefficients; ++c)
            smoothedCoefficients[c] += (coefficients[c] - smoothedCoefficients[c]) * 0.0025f;

        const Stereo x { finiteOrZero (left[i]), finiteOrZero (right[i]) };

        // The feed of the modulation and glass effects: the input split into
        // three bands, each gently saturated.
        Stereo feed;
        inputLow.left += inputLowCoefficient * (x.left - inputLow.left);
        inputLow.right += inputLowCoefficient * (x.right - inputLow.right);
        inputMid.left += inputMidCoefficient * (x.left - inputLow.left - inputMid.left);
        inputMid.right += inputMidCoefficient * (x.right - inputLow.right - inputMid.right);
        feed.left = 0.84f * saturate (1.54f * (x.left - inputLow.left - inputMid.left))
                    + 0.98f * saturate (1.12f * inputLow.left) + 0.96f * saturate (1.34f * inputMid.left);
        feed.right = 0.84f * saturate (1.54f * (x.right - inputLow.right - inputMid.right))
                     + 0.98f * saturate (1.12f * inputLow.right) + 0.96f * saturate (1.34f * inputMid.right);

        auto y = x;

        auto mixModulationEffect = [&y] (Stereo out, float w, float dryScale)
        {
            y.left = y.left * (1.0f - dryScale * w) + w * out.left;
            y.right = y.right * (1.0f - dryScale * w) + w * out.right;
        };

        if (runs (chorus, chorusWet))
            mixModulationEffect (processChorus (feed), smoothed[chorusWet], 0.22f);

        if (runs (ensemble, ensembleWet))
            mixModulationEffect (processEnsemble (feed), smoothed[ensembleWet], 0.2f);

        if (runs (dimension, dimensionWet))
            mixModulationEffect (processDimension (feed), smoothed[dimensionWet], 0.16f);

        if (runs (glass, glassWet) || runs (glow, glowWet))
            processGlassAndGlow (feed, y);

        if (runs (delay, delayWet))
            y = processDelay (y);

        if (runs (reverb, reverbWet))
            y = processReverb (y);

        left[i] = limit (y.left);
        right[i] = limit (y.right);
    }

    endBlock (inputPeak);

    if (mono)
        for (int i = 0; i < numSamples; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
}

void DovikFxEngine::endBlock (float inputPeak) noexcept
{
    for (size_t e = 0; e < (size_t) numEffects; ++e)
    {
        const auto live = active[e] && inputPeak > tailThreshold;
        const auto peakOut = std::isfinite (outputPeaks[e]) ? outputPeaks[e] : 0.0f;
        tails[e] = std::max ({ tails[e] * 0.94f, live ? wetTargets[e] * inputPeak : 0.0f, peakOut });

        if (tails[e] < tailThreshold)
        {
            tails[e] = 0.0f;
            if (! live)
                wetTargets[e] = 0.0f;
        }
    }
}

//==============================================================================
DovikFxEngine::Stereo DovikFxEngine::processChorus (Stereo feed) noexcept
{
    const auto a = smoothed[chorusAmount];
    const auto swing = smoothed[chorusDepth] * (2.4f + 2.8f * a) + 0.45f;
    const auto centre = 6.5f + 5.5f * a;
    const auto dLeft = msToSamples (fastSine ((float) chorusPhase) * swing + centre);
    const auto dRight = msToSamples (fastSine (chorusPhase + 0.22f + 0.28f * a) * swing + centre);

    auto& lineLeft = lines[chorusLeft];
    auto& lineRight = lines[chorusRight];
    const Stereo out { 0.76f * lineLeft.read (dLeft) + 0.24f * lineRight.read (1.07 * dLeft),
                       0.76f * lineRight.read (dRight) + 0.24f * lineLeft.read (0.93 * dRight) };

    chorusFeedback.left += 0.08f * (out.left - chorusFeedback.left);
    chorusFeedback.right += 0.08f * (out.right - chorusFeedback.right);

    // The feedback crosses the channels.
    const auto feeding = active[chorus];
    lineLeft.write (0.055f * chorusFeedback.right + (feeding ? feed.left : 0.0f));
    lineRight.write (0.055f * chorusFeedback.left + (feeding ? feed.right : 0.0f));

    chorusPhase = advanceCycle (chorusPhase, smoothed[chorusRate] / sampleRate);
    outputPeaks[chorus] = std::max ({ outputPeaks[chorus], std::abs (out.left), std::abs (out.right) });
    return out;
}

DovikFxEngine::Stereo DovikFxEngine::processEnsemble (Stereo feed) noexcept
{
    const auto amount = smoothed[ensembleAmount];
    const auto depth = smoothed[ensembleDepth];
    const auto spread = smoothed[ensembleSpread];
    const auto m1 = (4.2f * amount + 3.2f) * depth + 0.8f;
    const auto m2 = (5.6f * amount + 4.3f) * depth + 1.2f;
    const auto offset = 0.36f * spread + 0.14f;

    auto& lineLeft = lines[ensembleLeft];
    auto& lineRight = lines[ensembleRight];
    const auto a = (float) ensemblePhaseA;
    const auto b = (float) ensemblePhaseB;
    const auto tapA = lineLeft.read (msToSamples (fastSine (a) * m1 + 8.5f));
    const auto tapB = lineRight.read (msToSamples (fastSine (a + offset) * m1 + 9.3f));
    const auto tapC = 0.42f * lineLeft.read (msToSamples (fastSine (b + 0.31f) * m2 + 15.0f));
    const auto tapD = 0.42f * lineRight.read (msToSamples (fastSine (b + 0.31f + offset) * m2 + 16.2f));

    const auto l = 0.58f * tapA + tapC;
    const auto r = 0.58f * tapB + tapD;
    const auto mid = (l + r) * 0.5f;
    const auto side = (1.0f + 0.72f * spread) * (l - r) * 0.5f;

    ensembleOutput.left += 0.2f * (mid + side - ensembleOutput.left);
    ensembleOutput.right += 0.2f * (mid - side - ensembleOutput.right);
    const Stereo out { 0.94f * saturate (1.08f * ensembleOutput.left), 0.94f * saturate (1.08f * ensembleOutput.right) };

    const auto c = 0.025f + 0.075f * spread;
    const auto feeding = active[ensemble];
    lineLeft.write (feeding ? (1.0f - c) * feed.left + c * feed.right : 0.0f);
    lineRight.write (feeding ? (1.0f - c) * feed.right + c * feed.left : 0.0f);

    const auto increment = smoothed[ensembleRate] / sampleRate;
    ensemblePhaseA = advanceCycle (ensemblePhaseA, increment);
    ensemblePhaseB = advanceCycle (ensemblePhaseB, (0.61f + 0.22f * spread) * increment);
    outputPeaks[ensemble] = std::max ({ outputPeaks[ensemble], std::abs (out.left), std::abs (out.right) });
    return out;
}

DovikFxEngine::Stereo DovikFxEngine::processDimension (Stereo feed) noexcept
{
    const auto amount = smoothed[dimensionAmount];
    const auto spread = smoothed[dimensionSpread];
    const auto v = smoothed[dimensionDepth] * (2.8f * amount + 1.8f) + 0.4f;
    const auto offset = 0.42f * spread + 0.18f;

    auto& leftFed = lines[dimensionLeftFed];
    auto& rightFed = lines[dimensionRightFed];
    const auto a = (float) dimensionPhaseA;
    const auto b = (float) dimensionPhaseB;

    // The main taps cross the channels.
    const auto t1 = rightFed.read (msToSamples (fastSine (a) * v + 7.5f * spread + 5.0f));
    const auto t2 = leftFed.read (msToSamples (fastSine (a + offset) * v + 9.0f * spread + 6.5f));
    const auto t3 = leftFed.read (msToSamples (0.65f * fastSine (b) * v + 11.0f * spread + 13.0f));
    const auto t4 = rightFed.read (msToSamples (0.65f * fastSine (b + offset) * v + 12.0f * spread + 15.0f));
    const Stereo mixed { 0.68f * t1 + 0.32f * t3, 0.68f * t2 + 0.32f * t4 };

    const auto lowCoefficient = smoothedCoefficients[dimensionLowCoefficient];
    const auto toneCoefficient = smoothedCoefficients[dimensionToneCoefficient];
    dimensionLow.left += lowCoefficient * (mixed.left - dimensionLow.left);
    dimensionLow.right += lowCoefficient * (mixed.right - dimensionLow.right);
    dimensionBand.left += toneCoefficient * (mixed.left - dimensionLow.left - dimensionBand.left);
    dimensionBand.right += toneCoefficient * (mixed.right - dimensionLow.right - dimensionBand.right);
    const auto out = dimensionBand;

    const auto feeding = active[dimension];
    leftFed.write (feeding ? feed.left : 0.0f);
    rightFed.write (feeding ? feed.right : 0.0f);

    const auto increment = smoothed[dimensionRate] / sampleRate;
    dimensionPhaseA = advanceCycle (dimensionPhaseA, increment);
    dimensionPhaseB = advanceCycle (dimensionPhaseB, 0.617f * increment);
    outputPeaks[dimension] = std::max ({ outputPeaks[dimension], std::abs (out.left), std::abs (out.right) });
    return out;
}

void DovikFxEngine::processGlassAndGlow (Stereo feed, Stereo& y) noexcept
{
    const auto q = active[glass] ? feed : Stereo {};
    const auto a = smoothed[glassAmount];
    const auto color = smoothed[glassColor];
    const auto motion = smoothed[glassMotion];
    const auto wg = smoothed[glassWet];
    const auto b = smoothed[glowAmount];
    const auto warmth = smoothed[glowWarmth];
    const auto bloom = smoothed[glowBloom];
    const auto wo = smoothed[glowWet];

    // Glass: a high-passed feed in a two-line loop.
    const auto colorCoefficient = smoothedCoefficients[glassColorCoefficient];
    glassColorLow.left += colorCoefficient * (q.left - glassColorLow.left);
    glassColorLow.right += colorCoefficient * (q.right - glassColorLow.right);
    const Stereo e { q.left - glassColorLow.left, q.right - glassColorLow.right };

    const auto mod = fastSine ((float) glassPhase) * 2.8f * motion;
    auto& lineA = lines[glassA];
    auto& lineB = lines[glassB];
    const auto tapB = lineB.read (msToSamples (42.0f * color + 18.0f + mod));
    const auto tapA = lineA.read (msToSamples (47.0f * color + 23.0f - 0.73f * mod));
    const auto in = 0.55f * a + 0.45f;
    const auto fb = 0.32f * a + 0.12f;
    lineA.write (e.left * in + fb * tapB);
    lineB.write (e.right * in + fb * tapA);
    const auto drive = 1.1f + 1.4f * a;
    const Stereo glassOut { saturate (drive * tapB), saturate (drive * tapA) };

    // Glow: a warm low-passed feed in a saturated two-line loop.
    const auto warmthCoefficient = smoothedCoefficients[glowWarmthCoefficient];
    glowInput.left += warmthCoefficient * (q.left - glowInput.left);
    glowInput.right += warmthCoefficient * (q.right - glowInput.right);
    const auto u = glowInput;

    auto& glowLineA = lines[glowA];
    auto& glowLineB = lines[glowB];
    const auto gA = glowLineA.read (msToSamples (145.0f * bloom + 52.0f));
    const auto gB = glowLineB.read (msToSamples (161.0f * bloom + 61.0f));
    const auto feedbackCoefficient = 0.06f + 0.18f * warmth;
    glowFeedback.left += feedbackCoefficient * (gA - glowFeedback.left);
    glowFeedback.right += feedbackCoefficient * (gB - glowFeedback.right);

    const auto inGain = 0.35f + 0.65f * b;
    const auto fbGain = 0.18f + 0.43f * bloom;
    glowLineA.write (saturate (u.left * inGain + glowFeedback.right * fbGain));
    glowLineB.write (saturate (u.right * inGain + glowFeedback.left * fbGain));
    const Stereo glowOut { 0.72f * gA + 0.28f * glowFeedback.left, 0.72f * gB + 0.28f * glowFeedback.right };

    const auto divisor = 1.0f + 0.18f * wg + 0.22f * wo;
    y.left = (y.left + wg * glassOut.left + wo * glowOut.left) / divisor;
    y.right = (y.right + wg * glassOut.right + wo * glowOut.right) / divisor;

    glassPhase = advanceCycle (glassPhase, (0.025f + 0.24f * motion) / sampleRate);
    outputPeaks[glass] = std::max ({ outputPeaks[glass], std::abs (glassOut.left), std::abs (glassOut.right) });
    outputPeaks[glow] = std::max ({ outputPeaks[glow], std::abs (glowOut.left), std::abs (glowOut.right) });
}

DovikFxEngine::Stereo DovikFxEngine::processDelay (Stereo y) noexcept
{
    const auto& row = delayRow;
    const auto time = smoothed[delayTime];
    const auto feedback = smoothed[delayFeedback];
    const auto w = smoothed[delayWet];

    const auto mod = fastSine ((float) delayPhase) * row[8];
    auto& line1 = lines[delayLine1];
    auto& line2 = lines[delayLine2];
    const auto tap1 = line1.read (time * sampleRate + mod * 0.001 * sampleRate);
    const auto tap2 = line2.read (time * row[0] * sampleRate - 0.73f * mod * 0.001 * sampleRate);

    const auto cross = row[3];
    const auto x1 = (1.0f - cross) * tap1 + cross * tap2;
    const auto x2 = (1.0f - cross) * tap2 + cross * tap1;

    // Each repeat is band-limited on its way back.
    const auto hp = smoothedCoefficients[delayHighPassCoefficient];
    const auto lp = smoothedCoefficients[delayLowPassCoefficient];
    delayHighPass.left += hp * (x1 - delayHighPass.left);
    delayHighPass.right += hp * (x2 - delayHighPass.right);
    delayLowPass.left += lp * (x1 - delayHighPass.left - delayLowPass.left);
    delayLowPass.right += lp * (x2 - delayHighPass.right - delayLowPass.right);

    const auto g = delayFeedbackGain (parameters.delayType, feedback);

    float in1 = 0.0f, in2 = 0.0f;
    if (active[delay])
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

    line1.write (saturate (delayDrive * (g * delayLowPass.left + in1)) / delayDrive);
    line2.write (saturate (delayDrive * (g * delayLowPass.right + in2)) / delayDrive);

    const auto mid = (tap1 + tap2) * 0.5f;
    const auto side = row[10] * (tap1 - tap2) * 0.5f;
    const Stereo out { row[11] * (mid + side), row[11] * (mid - side) };

    delayPhase = advanceCycle (delayPhase, row[9] / sampleRate);
    outputPeaks[delay] = std::max ({ outputPeaks[delay], std::abs (out.left), std::abs (out.right) });
    return { y.left * (1.0f - 0.1f * w) + w * out.left, y.right * (1.0f - 0.1f * w) + w * out.right };
}

DovikFxEngine::Stereo DovikFxEngine::processReverb (Stereo y) noexcept
{
    const auto& row = reverbRow;
    const auto amount = smoothed[reverbAmount];
    const auto size = smoothed[reverbSize];
    const auto w = smoothed[reverbWet];
    const auto switchedOn = parameters.reverbEnabled;

    auto& preLeft = lines[preDelayLeft];
    auto& preRight = lines[preDelayRight];
    preLeft.write (switchedOn ? y.left : 0.0f);
    preRight.write (switchedOn ? y.right : 0.0f);

    const auto preMod = reverbPreDelayModulated ? fastSine ((float) reverbPhase) * row[9] : 0.0f;
    const auto preDelay = msToSamples (row[5] + preMod);
    const Stereo e { preLeft.read (preDelay), preRight.read (preDelay) };

    const auto hpCoefficient = smoothedCoefficients[reverbHighPassCoefficient];
    const auto lpCoefficient = smoothedCoefficients[reverbLowPassCoefficient];
    reverbHighPass.left += hpCoefficient * (e.left - reverbHighPass.left);
    reverbHighPass.right += hpCoefficient * (e.right - reverbHighPass.right);
    reverbLowPass.left += lpCoefficient * (e.left - reverbHighPass.left - reverbLowPass.left);
    reverbLowPass.right += lpCoefficient * (e.right - reverbHighPass.right - reverbLowPass.right);
    const auto mid = (reverbLowPass.left + reverbLowPass.right) * 0.5f;
    const auto side = (reverbLowPass.left - reverbLowPass.right) * 0.5f;

    const auto n = reverbLines;
    const auto dampCoefficient = smoothedCoefficients[reverbDampingCoefficient];
    const auto modulationDepth = 7.0f * amount + 2.0f;

    float v[8] {};
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const auto netMod = reverbNetworkModulated ? fastSine (0.117f * (float) i + (float) reverbPhase) * modulationDepth : 0.0f;
        const auto length = reverbLineSeconds (reverbTypeIndex, size, i) * sampleRate + netMod;
        const auto tap = lines[(size_t) (network0 + i)].read (length);
        reverbDamping[(size_t) i] += dampCoefficient * (tap - reverbDamping[(size_t) i]);
        v[i] = reverbDamping[(size_t) i];
        sum += v[i];
    }

    // A Householder-style mix: each line feeds back its own damped output
    // minus twice the mean of all active lines, through the saturator.
    const auto feedbackGain = reverbFeedbackGain (reverbTypeIndex, amount, size);
    const auto inputGain = switchedOn ? 0.18f * amount + 0.13f : 0.0f;
    const auto meanTwice = 2.0f * sum / (float) n;

    for (int i = 0; i < 8; ++i)
    {
        auto& line = lines[(size_t) (network0 + i)];
        if (i < n)
            line.write (saturate ((v[i] - meanTwice) * feedbackGain + mid * inputGain + (i % 2 == 0 ? 0.08f : -0.08f) * side));
        else
            line.write (0.0f);  // lines outside the active set are flushed
    }

    float outLeft = 0.0f, outRight = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        outLeft += leftSigns[i] * v[i];
        outRight += rightSigns[i] * v[i];
    }

    outLeft *= reverbOutputGain;
    outRight *= reverbOutputGain;
    auto outMid = (outLeft + outRight) * 0.5f;
    auto outSide = row[4] * (outLeft - outRight) * 0.5f;
    Stereo out { outMid + outSide, outMid - outSide };

    if (reverbTypeIndex == 3)  // Plate: a little saturation
    {
        out = { 0.94f * saturate (1.1f * out.left), 0.94f * saturate (1.1f * out.right) };
    }
    else if (reverbTypeIndex == 5)  // Cloud: wider still
    {
        outMid = (out.left + out.right) * 0.5f;
        outSide = 1.16f * (out.left - out.right) * 0.5f;
        out = { outMid + outSide, outMid - outSide };
    }

    reverbPhase = advanceCycle (reverbPhase, row[10] / sampleRate);
    outputPeaks[reverb] = std::max ({ outputPeaks[reverb], std::abs (out.left), std::abs (out.right) });
    return { y.left * (1.0f - 0.18f * w) + w * out.left, y.right * (1.0f - 0.18f * w) + w * out.right };
}
