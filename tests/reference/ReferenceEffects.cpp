/*
 * Runs a stereo effects chain one sample at a time: each input sample is split into three
 * saturated bands that feed chorus, ensemble, dimension and glass-and-glow in parallel, and their
 * mix then passes through the delay and the reverb in series before a soft output limiter.
 * process() turns the parameters into target settings and filter coefficients once per block,
 * glides smoothed copies toward them every sample, and skips any effect whose Ring shows it
 * silent. endBlock() then decays each Ring's tail, which lets a switched-off effect ring out
 * before it stops. prepare() sizes the delay lines for the sample rate and must run before
 * process(); the constructor runs it at 44100 Hz.
 */
#include "ReferenceEffects.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below wetFloor a wet level counts as off; below tailFloor a ring-out level counts as finished,
// both in runs() and in endBlock().
constexpr float wetFloor = 0.000001f;
constexpr float tailFloor = 0.00003f;

// Delay type columns: Stereo, Tape, Ping Pong, Diffuse, Dub, Cloud.
constexpr float delayTable[12][6] = {
    { 0.97f, 0.995f, 1.0f, 0.82f, 0.75f, 0.93f },                 // right-line time ratio
    { 1.0f, 0.96f, 1.0f, 0.93f, 1.08f, 1.0f },                    // feedback scale
    { 0.62f, 0.7f, 0.68f, 0.7f, 0.78f, 0.76f },                   // feedback cap
    { 0.0f, 0.04f, 1.0f, 0.36f, 0.22f, 0.46f },                   // cross-feedback
    { 0.1f, 0.04f, 0.0f, 0.06f, 0.08f, 0.05f },                   // input cross-feed
    { 20.0f, 55.0f, 30.0f, 70.0f, 140.0f, 80.0f },                // feedback high-pass (Hz)
    { 20000.0f, 7200.0f, 16000.0f, 8500.0f, 4200.0f, 12500.0f },  // feedback low-pass (Hz)
    { 1.0f, 1.35f, 1.0f, 1.12f, 1.65f, 1.16f },                   // feedback drive
    { 0.0f, 2.2f, 0.0f, 1.3f, 0.6f, 6.5f },                       // modulation depth (ms)
    { 0.0f, 0.18f, 0.0f, 0.11f, 0.08f, 0.07f },                   // modulation rate (Hz)
    { 1.0f, 0.92f, 1.0f, 1.18f, 0.92f, 1.28f },                   // output width
    { 1.0f, 0.98f, 1.0f, 0.98f, 0.94f, 1.02f },                   // output gain
};

// Reverb type columns: Room, Chamber, Hall, Plate, Cathedral, Cloud.
constexpr float reverbTable[12][6] = {
    { 0.18f, 0.38f, 0.62f, 0.52f, 0.82f, 0.74f },                  // time scale at size 0
    { 0.62f, 0.78f, 0.98f, 0.9f, 0.995f, 0.995f },                 // time scale at size 1
    { 0.42f, 0.32f, 0.25f, 0.08f, 0.38f, 0.16f },                  // damping at damp 0
    { 0.88f, 0.78f, 0.72f, 0.52f, 0.84f, 0.62f },                  // damping at damp 1
    { 0.72f, 0.9f, 1.0f, 0.94f, 1.0f, 1.0f },                      // output width
    { 3.5f, 11.0f, 26.0f, 7.0f, 44.0f, 58.0f },                    // pre-delay (ms)
    { 110.0f, 90.0f, 70.0f, 180.0f, 55.0f, 105.0f },               // input high-pass (Hz)
    { 9000.0f, 11500.0f, 10500.0f, 15000.0f, 8200.0f, 13500.0f },  // input low-pass (Hz)
    { 0.92f, 0.96f, 1.0f, 0.98f, 1.02f, 1.04f },                   // output gain
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.45f, 4.5f },                       // pre-delay modulation depth (ms)
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.035f, 0.07f },                     // modulation rate (Hz)
    { 0.7f, 0.75f, 0.82f, 0.79f, 0.88f, 0.9f },                    // feedback base
};

// Base lengths of the eight reverb feedback lines in seconds, all scaled by one size factor; only
// the first four, six or eight are used, depending on the performance mode.
constexpr float reverbBaseSeconds[8] = { 0.0297f, 0.0371f, 0.0411f, 0.0531f, 0.0617f, 0.0713f, 0.0797f, 0.0893f };
// Per-line output weights: left and right are built from differently signed sums of the same
// lines.
constexpr float leftSigns[8] = { 1.0f, 0.7f, -0.8f, 0.55f, -0.65f, 0.9f, 0.5f, -0.75f };
constexpr float rightSigns[8] = { -0.65f, 0.9f, 0.55f, -0.8f, 1.0f, 0.7f, -0.75f, 0.5f };

// If low exceeds high the result is low; with a NaN input std::min passes the NaN through and
// std::max then returns low, so clampBetween(NaN, 0, 1) is 0.
float clampBetween (float x, float low, float high)
{
    return std::max (low, std::min (x, high));
}
float unit (float x)
{
    return clampBetween (x, 0.0f, 1.0f);
}
float finite (float x)
{
    // Infinities and NaN become silence here before they can reach a delay line or a filter state.
    return std::isfinite (x) ? x : 0.0f;
}

// The parabolic sine of the chain's LFOs.
float lfoSine (float p)
{
    // Wraps the phase to [0, 1) and maps it to x in [-1, 1); the parabola 4x(1 - |x|) is 0 at p =
    // 0 and 0.5, -1 at p = 0.25 and +1 at p = 0.75.
    const float x = 2.0f * (p - std::floor (p)) - 1.0f;
    const float y = 4.0f * x * (1.0f - std::abs (x));
    // The correction term vanishes at y = 0 and y = ±1, so the peaks stay at ±1 while the values
    // in between move toward a sine: y = 0.5 becomes 0.5 + 0.225 × (0.25 - 0.5) = 0.44375.
    return y + 0.225f * (y * std::abs (y) - y);
}

float saturate (float u)
{
    const float v = clampBetween (u, -4.0f, 4.0f);
    // The rational curve has slope 1 at zero and reaches 1 at v = 3 (3 × 36 / 108) and 172/171 ≈
    // 1.006 at the clamp v = 4, so outputs stay within about ±1.006.
    return v * (v * v + 27.0f) / (9.0f * v * v + 27.0f);
}

double frac (double x)
{
    // Keeps every oscillator phase in [0, 1), so adding steps never lets it grow without bound.
    return x - std::floor (x);
}

// The band filter of the dimension, the delay feedback and the reverb input:
// `low` follows x at the lower cutoff, `band` follows what is left of x at the
// upper one.
void bandStep (float x, float& low, float& band, float lowCoefficient, float bandCoefficient)
{
    // low is updated first, so band tracks x with this sample's low already removed: a high-pass
    // at the lower cutoff followed by a low-pass at the upper one.
    low += lowCoefficient * (x - low);
    band += bandCoefficient * (x - low - band);
}

float largestMagnitude (float peak, float a, float b)
{
    return std::max (peak, std::max (std::abs (a), std::abs (b)));
}
}  // namespace

//==============================================================================
void ReferenceEffects::Line::push (float value)
{
    const auto size = (int) samples.size();
    // A line of size zero, one that was never prepared, ignores pushes.
    if (size == 0)
        return;

    // A write index at or past the end restarts at slot 0 rather than writing out of bounds.
    const int index = write < size ? write : 0;
    samples[(size_t) index] = finite (value);
    // write always names the slot the next push fills, so the newest sample sits one slot behind
    // it.
    write = index + 1 == size ? 0 : index + 1;
}

float ReferenceEffects::Line::read (double distance) const
{
    const auto size = (int) samples.size();
    // Lines shorter than four samples read as silence.
    if (size < 4)
        return 0.0f;

    // The distance is clamped to [1, size - 2] samples, with NaN becoming 1; distance 1 reads the
    // newest sample, and the upper bound keeps reads off the slot the next push overwrites.
    const double d = std::isnan (distance) ? 1.0 : std::max (1.0, std::min (distance, (double) (size - 2)));
    double position = write - d;
    if (position < 0.0)
        position += size;
    else if (position >= size)
        position -= size;
    if (position < 0.0 || position >= size)
        position = 0.0;

    // Example: size 100, write 10 and distance 12.25 give position 97.75, so i = 97, next = 98 and
    // t = 0.75, blending 25 % of slot 97 with 75 % of slot 98.
    const int i = (int) std::floor (position) % size;
    const int next = (i + 1) % size;
    const double t = std::max (0.0, std::min (position - i, 1.0));
    return (float) (samples[(size_t) i] + (samples[(size_t) next] - (double) samples[(size_t) i]) * t);
}

//==============================================================================
ReferenceEffects::ReferenceEffects()
{
    // A freshly built object can be processed without an explicit prepare().
    prepare (44100.0, 512);
}

void ReferenceEffects::prepare (double newSampleRate, int maximumBlockSize)
{
    // Rates below 8000 Hz are raised to 8000, and block sizes below 1 are raised to 1.
    sampleRate = std::max (newSampleRate, 8000.0);
    maxBlockSize = std::max (maximumBlockSize, 1);
    // One-pole coefficient with a 30 ms time constant: at 44100 Hz it is 1 - exp(-1/1323) ≈
    // 0.000756 per sample.
    parameterSmoothing = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.03)));

    // Each line holds ceil(rate × seconds) + 16 samples; delay1 at 44100 Hz gets 72765 + 16 =
    // 72781, above the roughly 1.3 s that the 1.2 s longest delay time asks for at the Dub ratio
    // of 1.08.
    const auto size = [this] (Line& line, double seconds)
    { line.samples.assign ((size_t) std::ceil (sampleRate * seconds) + 16, 0.0f); };
    size (chorusL, 0.06);
    size (chorusR, 0.06);
    size (ensembleL, 0.09);
    size (ensembleR, 0.09);
    size (dimensionLeftFed, 0.11);
    size (dimensionRightFed, 0.11);
    size (delay1, 1.65);
    size (delay2, 1.65);
    size (glassA, 0.22);
    size (glassB, 0.22);
    size (glowA, 0.36);
    size (glowB, 0.36);
    size (preDelayL, 0.1);
    size (preDelayR, 0.1);
    for (auto& line : network)
        size (line, 0.52);

    // Mono blocks are copied into this buffer, so process() leaves a mono block longer than
    // maxBlockSize unprocessed.
    monoCopy.assign ((size_t) maxBlockSize, 0.0f);
    parametersPrimed = false;
    reset();
}

void ReferenceEffects::reset()
{
    for (auto* line : { &chorusL, &chorusR, &ensembleL, &ensembleR, &dimensionLeftFed, &dimensionRightFed, &delay1,
                        &delay2, &glassA, &glassB, &glowA, &glowB, &preDelayL, &preDelayR })
    {
        // Clearing samples and write indices, together with the fixed phases below, means that a
        // reset followed by the same input reproduces the same output.
        std::fill (line->samples.begin(), line->samples.end(), 0.0f);
        line->write = 0;
    }
    for (auto& line : network)
    {
        std::fill (line.samples.begin(), line.samples.end(), 0.0f);
        line.write = 0;
    }

    inputLow = inputMid = chorusFeedback = ensembleOut = dimensionLow = dimensionBand = Pair();
    delayHighPass = delayLowPass = glassColorLow = glowWarmLow = glowFeedbackLow = Pair();
    reverbHighPass = reverbLowPass = Pair();
    std::fill (std::begin (reverbDampState), std::end (reverbDampState), 0.0f);

    chorusRing = ensembleRing = dimensionRing = glassRing = glowRing = delayRing = reverbRing = Ring();
    // The settings are zeroed, but the cleared priming flags make the next process() copy the
    // targets into the smoothed values instead of gliding up from these zeros.
    smooth = target = Settings();
    parametersPrimed = false;
    coefficientsPrimed = false;

    // The LFO phases restart at fixed, staggered offsets, so the paired taps of each effect do not
    // start in step.
    chorusPhase = 0.0;
    ensemblePhaseA = 0.0;
    ensemblePhaseB = 0.37;
    dimensionPhaseA = 0.19;
    dimensionPhaseB = 0.63;
    delayPhase = 0.0;
    glassPhase = 0.31;
    reverbPhase = 0.0;
}

float ReferenceEffects::coefficientFor (double cutoffHz) const
{
    // The cutoff is clamped to [1 Hz, 0.45 × rate] and mapped to the one-pole coefficient 1 -
    // exp(-2πf/rate), itself kept within [0.000001, 1]; 160 Hz at 44100 Hz gives about 0.0225.
    const double f = std::max (std::min (cutoffHz, 0.45 * sampleRate), 1.0);
    const double c = 1.0 - std::exp (-2.0 * 3.141592653589793 * f / sampleRate);
    return (float) std::max (0.000001, std::min (c, 1.0));
}

bool ReferenceEffects::runs (const Ring& ring, float smoothedWet) const
{
    // An effect keeps being processed while any of its three levels is above its floor, so it runs
    // on through its tail after its wet level has faded.
    return smoothedWet > wetFloor || ring.tail > tailFloor || ring.wetTarget > wetFloor;
}

//==============================================================================
void ReferenceEffects::setTargets (const DovikFxParameters& p)
{
    const int mode = p.performanceMode;
    // Chorus, ensemble, dimension, glass, glow and delay take input only in performance modes
    // below 2, while the reverb stays active in every mode; glass and glow share one switch.
    chorusRing.active = p.chorusEnabled && mode < 2;
    ensembleRing.active = p.ensembleEnabled && mode < 2;
    dimensionRing.active = p.dimensionEnabled && mode < 2;
    glassRing.active = p.sparkleGlowEnabled && mode < 2;
    glowRing.active = p.sparkleGlowEnabled && mode < 2;
    delayRing.active = p.delayEnabled && mode < 2;
    reverbRing.active = p.reverbEnabled;

    auto& t = target;
    // Every target is clamped into its range here: amounts to [0, 1], rates to 0.01–1.2, delay
    // time to 0.02–1.2 and feedback to at most 0.9, so neither the smoothing nor the coefficient
    // formulas ever see out-of-range values.
    t.chorusAmount = unit (p.chorusAmount);
    t.chorusRate = clampBetween (p.chorusRate, 0.01f, 1.2f);
    t.chorusDepth = unit (p.chorusDepth);
    t.ensembleAmount = unit (p.ensembleAmount);
    t.ensembleRate = clampBetween (p.ensembleRate, 0.01f, 1.2f);
    t.ensembleDepth = unit (p.ensembleDepth);
    t.ensembleSpread = unit (p.ensembleSpread);
    t.dimensionAmount = unit (p.dimensionAmount);
    t.dimensionRate = clampBetween (p.dimensionRate, 0.01f, 1.2f);
    t.dimensionDepth = unit (p.dimensionDepth);
    t.dimensionSpread = unit (p.dimensionSpread);
    t.dimensionTone = unit (p.dimensionTone);
    t.delayTime = clampBetween (p.delayTime, 0.02f, 1.2f);
    t.delayFeedback = clampBetween (p.delayFeedback, 0.0f, 0.9f);
    t.reverbAmount = unit (p.reverbAmount);
    t.reverbSize = unit (p.reverbSize);
    t.reverbDamp = unit (p.reverbDamp);
    t.glassAmount = unit (p.sparkleAmount);
    t.glassColor = unit (p.sparkleColor);
    t.glassMotion = unit (p.sparkleMotion);
    t.glowAmount = unit (p.glowAmount);
    t.glowWarmth = unit (p.glowWarmth);
    t.glowBloom = unit (p.glowBloom);

    // An inactive effect keeps its wet target: it rings out on a muted input.
    const auto wet = [] (float value, float cap) { return unit (std::min (value, cap)); };
    // Wet level is mix × (weight × amount + floor), then capped: chorus mix 1 at amount 1 gives
    // 1.0, capped to 0.72, and mix 0.5 at amount 0 gives 0.15.
    if (chorusRing.active)
        chorusRing.wetTarget = wet (p.chorusMix * (0.7f * t.chorusAmount + 0.3f), 0.72f);
    if (ensembleRing.active)
        ensembleRing.wetTarget = wet (p.ensembleMix * (0.72f * t.ensembleAmount + 0.28f), 0.68f);
    if (dimensionRing.active)
        dimensionRing.wetTarget = wet (p.dimensionMix * (0.7f * t.dimensionAmount + 0.3f), 0.64f);
    if (delayRing.active)
        delayRing.wetTarget = wet (p.delayMix, 0.65f);
    if (reverbRing.active)
    {
        float w = wet (p.reverbMix * (0.72f * t.reverbAmount + 0.28f), 0.72f);
        // Heavier performance modes limit the reverb wet further, to at most 0.48 in mode 2 and
        // 0.3 in mode 3 and above.
        if (mode == 2)
            w = std::min (w, 0.48f);
        else if (mode >= 3)
            w = std::min (w, 0.3f);
        reverbRing.wetTarget = w;
    }
    if (glassRing.active)
        glassRing.wetTarget = wet (p.sparkleMix * (0.8f * t.glassAmount + 0.2f), 0.42f);
    if (glowRing.active)
        glowRing.wetTarget = wet (p.glowMix * (0.78f * t.glowAmount + 0.22f), 0.44f);

    // The wet targets are copied into Settings so the smoothed wets glide like the other settings,
    // including the kept wet of an inactive effect until endBlock zeroes it.
    t.chorusWet = chorusRing.wetTarget;
    t.ensembleWet = ensembleRing.wetTarget;
    t.dimensionWet = dimensionRing.wetTarget;
    t.delayWet = delayRing.wetTarget;
    t.reverbWet = reverbRing.wetTarget;
    t.glassWet = glassRing.wetTarget;
    t.glowWet = glowRing.wetTarget;
}

//==============================================================================
void ReferenceEffects::process (float* left, float* right, int numSamples, const DovikFxParameters& p)
{
    // Nothing happens for an empty block, a missing left channel or an unset rate.
    if (numSamples <= 0 || left == nullptr || sampleRate <= 0.0)
        return;

    // A missing or aliased right channel means mono: left is copied into monoCopy to stand in for
    // right, and at the end the two are averaged back into left.
    const bool mono = right == nullptr || right == left;
    if (mono)
    {
        if (numSamples > (int) monoCopy.size())
            return;
        for (int i = 0; i < numSamples; ++i)
            monoCopy[(size_t) i] = left[i];
        right = monoCopy.data();
    }

    // The peak of the dry input, measured before any effect writes into the buffers, drives the
    // tails in endBlock().
    float inputPeak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        inputPeak = largestMagnitude (inputPeak, finite (left[i]), finite (right[i]));

    // The parameters are kept because reverb() reads its switch, the mode and the type straight
    // from them.
    parameters = p;
    setTargets (p);
    // On the first block after prepare or reset, the smoothed settings jump to the targets instead
    // of gliding from zero.
    if (!parametersPrimed)
    {
        smooth = target;
        parametersPrimed = true;
    }

    const Ring* rings[] = {
        &chorusRing, &ensembleRing, &dimensionRing, &glassRing, &glowRing, &delayRing, &reverbRing
    };
    const float smoothedWets[] = { smooth.chorusWet, smooth.ensembleWet, smooth.dimensionWet, smooth.glassWet,
                                   smooth.glowWet,   smooth.delayWet,    smooth.reverbWet };
    bool anyAudible = false;
    // If no effect has any wet level or tail, the block is returned untouched, before phases,
    // smoothing or endBlock() advance.
    for (int e = 0; e < 7; ++e)
        anyAudible =
            anyAudible || smoothedWets[e] > wetFloor || rings[e]->wetTarget > wetFloor || rings[e]->tail > tailFloor;
    if (!anyAudible)
        return;

    // Block values.
    delayTypeValue = p.delayType;
    // Types outside 0–5 are clamped for the table lookup, and one column of each table is copied
    // out once per block.
    const int dType = std::max (0, std::min (p.delayType, 5));
    reverbTypeIndex = std::max (0, std::min (p.reverbType, 5));
    for (int row = 0; row < 12; ++row)
    {
        delayRow[row] = delayTable[row][dType];
        reverbRow[row] = reverbTable[row][reverbTypeIndex];
    }

    const int mode = p.performanceMode;
    // Heavier modes use fewer reverb lines (8, 6, then 4) with a larger output gain (0.24, 0.285,
    // then 0.34), which is then multiplied by the type's own gain.
    reverbLineCount = mode >= 3 ? 4 : (mode == 2 ? 6 : 8);
    reverbOutputGain = (mode >= 3 ? 0.34f : (mode == 2 ? 0.285f : 0.24f)) * reverbRow[8];

    // Damping blends the type's two table values by the damp target: Hall (type 2) at damp 0.5
    // gives 0.25 + 0.47 × 0.5 = 0.485, which the damping cutoff below turns into 700 + 16000 ×
    // 0.515 = 8940 Hz.
    const double damping = reverbRow[2] + (reverbRow[3] - reverbRow[2]) * (double) target.reverbDamp;
    // The coefficients come from the targets, not from the smoothed values; the filters use
    // smoothCoefficients, which glides toward them every sample.
    coefficients.dimensionLow = coefficientFor (120.0 + 120.0 * target.dimensionSpread);
    coefficients.dimensionTone = coefficientFor (3800.0 + 12700.0 * target.dimensionTone);
    coefficients.delayHighPass = coefficientFor (delayRow[5]);
    coefficients.delayLowPass = coefficientFor (delayRow[6]);
    coefficients.glassColor = coefficientFor (900.0 + 6800.0 * target.glassColor);
    coefficients.glowWarmth = coefficientFor (450.0 + 4600.0 * target.glowWarmth);
    coefficients.reverbHighPass = coefficientFor (reverbRow[6]);
    coefficients.reverbLowPass = coefficientFor (reverbRow[7]);
    coefficients.reverbDamping = coefficientFor (700.0 + 16000.0 * (1.0 - damping));
    inputLowCoefficient = coefficientFor (160.0);
    inputMidCoefficient = coefficientFor (2100.0);
    // On the first block the coefficients are taken as they are instead of gliding from zero.
    if (!coefficientsPrimed)
    {
        smoothCoefficients = coefficients;
        coefficientsPrimed = true;
    }

    // Output peaks are collected per block for endBlock().
    for (auto* ring : { &chorusRing, &ensembleRing, &dimensionRing, &glassRing, &glowRing, &delayRing, &reverbRing })
        ring->outputPeak = 0.0f;

    // Member pointers to every smoothed setting; a Settings field missing from this list keeps
    // whatever value it had when smooth was last copied from target.
    static constexpr float Settings::*settings[] = {
        &Settings::chorusAmount,    &Settings::chorusRate,      &Settings::chorusDepth,   &Settings::chorusWet,
        &Settings::ensembleAmount,  &Settings::ensembleRate,    &Settings::ensembleDepth, &Settings::ensembleSpread,
        &Settings::ensembleWet,     &Settings::dimensionAmount, &Settings::dimensionRate, &Settings::dimensionDepth,
        &Settings::dimensionSpread, &Settings::dimensionTone,   &Settings::dimensionWet,  &Settings::delayTime,
        &Settings::delayFeedback,   &Settings::delayWet,        &Settings::reverbAmount,  &Settings::reverbSize,
        &Settings::reverbDamp,      &Settings::reverbWet,       &Settings::glassAmount,   &Settings::glassColor,
        &Settings::glassMotion,     &Settings::glassWet,        &Settings::glowAmount,    &Settings::glowWarmth,
        &Settings::glowBloom,       &Settings::glowWet
    };
    static constexpr float Coefficients::*gliding[] = { &Coefficients::dimensionLow,   &Coefficients::dimensionTone,
                                                        &Coefficients::delayHighPass,  &Coefficients::delayLowPass,
                                                        &Coefficients::glassColor,     &Coefficients::glowWarmth,
                                                        &Coefficients::reverbHighPass, &Coefficients::reverbLowPass,
                                                        &Coefficients::reverbDamping };

    for (int i = 0; i < numSamples; ++i)
    {
        for (const auto field : settings)
        {
            float& value = smooth.*field;
            const float goal = target.*field;
            value += parameterSmoothing * (goal - value);
            // Values within 1e-7 snap to the target, so the smoothing ends exactly on it instead
            // of approaching it forever.
            if (std::abs (goal - value) < 0.0000001f)
                value = goal;
        }
        for (const auto field : gliding)
            smoothCoefficients.*field += 0.0025f * (coefficients.*field - smoothCoefficients.*field);

        // x stays dry; s is the banded feed shared by chorus, ensemble, dimension and
        // glass-and-glow, which each mix into y, and delay and reverb then work on that mixed y in
        // series.
        const Pair x { finite (left[i]), finite (right[i]) };
        // inputFeed runs every sample, even when none of its users runs, so its filter states stay
        // current.
        const Pair s = inputFeed (x);
        Pair y = x;

        if (runs (chorusRing, smooth.chorusWet))
        {
            const Pair out = chorus (s);
            const float w = smooth.chorusWet;
            // Mix law: the dry part is lowered by a fraction of the wet and the wet output is
            // added; at chorus wet 0.72 the dry is kept at 1 - 0.22 × 0.72 = 0.8416.
            y.left = y.left * (1.0f - 0.22f * w) + w * out.left;
            y.right = y.right * (1.0f - 0.22f * w) + w * out.right;
        }
        if (runs (ensembleRing, smooth.ensembleWet))
        {
            const Pair out = ensemble (s);
            const float w = smooth.ensembleWet;
            y.left = y.left * (1.0f - 0.2f * w) + w * out.left;
            y.right = y.right * (1.0f - 0.2f * w) + w * out.right;
        }
        if (runs (dimensionRing, smooth.dimensionWet))
        {
            const Pair out = dimension (s);
            const float w = smooth.dimensionWet;
            y.left = y.left * (1.0f - 0.16f * w) + w * out.left;
            y.right = y.right * (1.0f - 0.16f * w) + w * out.right;
        }
        // Glass and glow share one routine, which runs while either of the two rings.
        if (runs (glassRing, smooth.glassWet) || runs (glowRing, smooth.glowWet))
            glassAndGlow (s, y);
        if (runs (delayRing, smooth.delayWet))
            delay (y);
        if (runs (reverbRing, smooth.reverbWet))
            reverb (y);

        // The output limiter.
        for (float* sample : { &y.left, &y.right })
        {
            // NaN becomes 0; magnitudes up to 0.98 pass unchanged and larger ones bend toward 1.2
            // without reaching it, so 1.5 becomes 0.98 + 0.22 × (1 - e^-2.08) ≈ 1.1725.
            float v = finite (*sample);
            const float magnitude = std::abs (v);
            if (magnitude > 0.98f)
                v = (v < 0.0f ? -1.0f : 1.0f) * (0.98f + 0.22f * (1.0f - std::exp (-4.0f * (magnitude - 0.98f))));
            *sample = v;
        }
        left[i] = y.left;
        right[i] = y.right;
    }

    endBlock (inputPeak);

    if (mono)
        for (int i = 0; i < numSamples; ++i)
            left[i] = (left[i] + right[i]) / 2.0f;
}

void ReferenceEffects::endBlock (float inputPeak)
{
    for (auto* ring : { &chorusRing, &ensembleRing, &dimensionRing, &glassRing, &glowRing, &delayRing, &reverbRing })
    {
        // An effect counts as live only when it is active and the block's dry input rose above
        // tailFloor.
        const bool live = ring->active && inputPeak > tailFloor;
        // The tail decays by 0.94 per block but is held up by wet target × input peak while live,
        // and by the effect's own output peak.
        ring->tail = std::max (ring->tail * 0.94f, live ? ring->wetTarget * inputPeak : 0.0f);
        ring->tail = std::max (ring->tail, finite (ring->outputPeak));
        // Once the tail drops below the floor it is zeroed, and an effect that is not live loses
        // its wet target, which finally stops it; a tail of 0.001 with no input or output takes 57
        // blocks to get there.
        if (ring->tail < tailFloor)
        {
            ring->tail = 0.0f;
            if (!live)
                ring->wetTarget = 0.0f;
        }
    }
}

//==============================================================================
// The feed of the modulation effects and of glass and glow: three bands, each
// gently saturated.
ReferenceEffects::Pair ReferenceEffects::inputFeed (Pair x)
{
    // The low band is a one-pole at 160 Hz, the mid band is the remainder low-passed at 2100 Hz,
    // and high is what is left over, so the three bands sum to x before saturation.
    inputLow.left += inputLowCoefficient * (x.left - inputLow.left);
    inputLow.right += inputLowCoefficient * (x.right - inputLow.right);
    inputMid.left += inputMidCoefficient * ((x.left - inputLow.left) - inputMid.left);
    inputMid.right += inputMidCoefficient * ((x.right - inputLow.right) - inputMid.right);
    const float highL = x.left - inputLow.left - inputMid.left;
    const float highR = x.right - inputLow.right - inputMid.right;
    // At small levels saturate is nearly linear, so the bands come out with gains of about 1.10
    // (low), 1.29 (mid) and 1.29 (high).
    return { 0.84f * saturate (1.54f * highL) + 0.98f * saturate (1.12f * inputLow.left) +
                 0.96f * saturate (1.34f * inputMid.left),
             0.84f * saturate (1.54f * highR) + 0.98f * saturate (1.12f * inputLow.right) +
                 0.96f * saturate (1.34f * inputMid.right) };
}

ReferenceEffects::Pair ReferenceEffects::chorus (Pair s)
{
    const float a = smooth.chorusAmount;
    const float d = smooth.chorusDepth;
    // At amount 1 and depth 1 the swing is 5.65 around a centre of 12; at 0 and 0 it is 0.45
    // around 6.5, values handed to milliseconds().
    const float swing = d * (2.4f + 2.8f * a) + 0.45f;
    const float centre = 6.5f + 5.5f * a;

    // The right-hand phase is summed before it is read as a float.
    const double dL = milliseconds (lfoSine ((float) chorusPhase) * swing + centre);
    const double dR = milliseconds (lfoSine ((float) (chorusPhase + 0.22f + 0.28f * a)) * swing + centre);

    // Each output takes 76 % of its own line and 24 % of the other line, read 7 % further or
    // nearer.
    const Pair out { 0.76f * chorusL.read (dL) + 0.24f * chorusR.read (1.07 * dL),
                     0.76f * chorusR.read (dR) + 0.24f * chorusL.read (0.93 * dR) };

    // Output is low-passed for feedback and crossed over: the left line receives the right
    // feedback and vice versa.
    chorusFeedback.left += 0.08f * (out.left - chorusFeedback.left);
    chorusFeedback.right += 0.08f * (out.right - chorusFeedback.right);

    // When inactive, only the feedback enters the lines, so they ring out without new input.
    const bool fed = chorusRing.active;
    chorusL.push (0.055f * chorusFeedback.right + (fed ? s.left : 0.0f));
    chorusR.push (0.055f * chorusFeedback.left + (fed ? s.right : 0.0f));

    // The phase advances by rate / sample rate each sample, so at 0.5 Hz and 44100 Hz a cycle
    // takes 88200 samples.
    chorusPhase = frac (chorusPhase + smooth.chorusRate / sampleRate);
    chorusRing.outputPeak = largestMagnitude (chorusRing.outputPeak, out.left, out.right);
    return out;
}

ReferenceEffects::Pair ReferenceEffects::ensemble (Pair s)
{
    const float amt = smooth.ensembleAmount;
    const float d = smooth.ensembleDepth;
    const float spread = smooth.ensembleSpread;
    const float m1 = (4.2f * amt + 3.2f) * d + 0.8f;
    const float m2 = (5.6f * amt + 4.3f) * d + 1.2f;
    // Left and right taps are offset by 0.14 to 0.5 of a cycle as spread rises.
    const float o = 0.36f * spread + 0.14f;
    const float a = (float) ensemblePhaseA;
    const float b = (float) ensemblePhaseB;

    const float A = ensembleL.read (milliseconds (lfoSine (a) * m1 + 8.5f));
    const float B = ensembleR.read (milliseconds (lfoSine (a + o) * m1 + 9.3f));
    // Two further taps around 15 and 16.2, with their own phase and depth, join the near pair at
    // 0.42 weight.
    const float C = 0.42f * ensembleL.read (milliseconds (lfoSine (b + 0.31f) * m2 + 15.0f));
    const float D = 0.42f * ensembleR.read (milliseconds (lfoSine (b + 0.31f + o) * m2 + 16.2f));

    const float l = 0.58f * A + C;
    const float r = 0.58f * B + D;
    const float mid = (l + r) / 2.0f;
    // The side signal is widened by up to 1.72 at full spread before a 0.2 one-pole smoothing and
    // saturation.
    const float side = (1.0f + 0.72f * spread) * (l - r) / 2.0f;

    ensembleOut.left += 0.2f * ((mid + side) - ensembleOut.left);
    ensembleOut.right += 0.2f * ((mid - side) - ensembleOut.right);
    const Pair out { 0.94f * saturate (1.08f * ensembleOut.left), 0.94f * saturate (1.08f * ensembleOut.right) };

    // Each line takes a little of the other channel: 2.5 % at spread 0 up to 10 % at spread 1.
    const float c = 0.025f + 0.075f * spread;
    const bool fed = ensembleRing.active;
    ensembleL.push (fed ? (1.0f - c) * s.left + c * s.right : 0.0f);
    ensembleR.push (fed ? (1.0f - c) * s.right + c * s.left : 0.0f);

    // The second phase steps by a fraction of the first one's step.
    const double step = smooth.ensembleRate / sampleRate;
    ensemblePhaseA = frac (ensemblePhaseA + step);
    // The second phase runs at 0.61 to 0.83 of the first's rate, depending on spread.
    ensemblePhaseB = frac (ensemblePhaseB + (0.61f + 0.22f * spread) * step);
    ensembleRing.outputPeak = largestMagnitude (ensembleRing.outputPeak, out.left, out.right);
    return out;
}

ReferenceEffects::Pair ReferenceEffects::dimension (Pair s)
{
    const float amt = smooth.dimensionAmount;
    const float d = smooth.dimensionDepth;
    const float spread = smooth.dimensionSpread;
    const float v = d * (2.8f * amt + 1.8f) + 0.4f;
    const float o = 0.42f * spread + 0.18f;
    const float a = (float) dimensionPhaseA;
    const float b = (float) dimensionPhaseB;

    // Left mixes 68 % of the right-fed line with 32 % of its own at a longer delay, and right
    // mirrors this, so each channel mostly hears the other's input.
    const float t1 = dimensionRightFed.read (milliseconds (lfoSine (a) * v + 7.5f * spread + 5.0f));
    const float t2 = dimensionLeftFed.read (milliseconds (lfoSine (a + o) * v + 9.0f * spread + 6.5f));
    const float t3 = dimensionLeftFed.read (milliseconds (0.65f * lfoSine (b) * v + 11.0f * spread + 13.0f));
    const float t4 = dimensionRightFed.read (milliseconds (0.65f * lfoSine (b + o) * v + 12.0f * spread + 15.0f));
    const float l = 0.68f * t1 + 0.32f * t3;
    const float r = 0.68f * t2 + 0.32f * t4;

    // Band filter from 120–240 Hz (spread) to 3800–16500 Hz (tone); only the band part is output,
    // not the removed low part.
    const auto cLow = smoothCoefficients.dimensionLow, cTone = smoothCoefficients.dimensionTone;
    bandStep (l, dimensionLow.left, dimensionBand.left, cLow, cTone);
    bandStep (r, dimensionLow.right, dimensionBand.right, cLow, cTone);
    const Pair out = dimensionBand;

    const bool fed = dimensionRing.active;
    dimensionLeftFed.push (fed ? s.left : 0.0f);
    dimensionRightFed.push (fed ? s.right : 0.0f);

    const double step = smooth.dimensionRate / sampleRate;
    dimensionPhaseA = frac (dimensionPhaseA + step);
    // The second phase runs at 0.617 of the first's rate.
    dimensionPhaseB = frac (dimensionPhaseB + 0.617f * step);
    dimensionRing.outputPeak = largestMagnitude (dimensionRing.outputPeak, out.left, out.right);
    return out;
}

void ReferenceEffects::glassAndGlow (Pair s, Pair& y)
{
    // Both halves read q, which is silent whenever glassRing is inactive; glass and glow share one
    // switch in setTargets().
    const Pair q = glassRing.active ? s : Pair();
    const float a = smooth.glassAmount, c = smooth.glassColor, m = smooth.glassMotion, wg = smooth.glassWet;
    const float b = smooth.glowAmount, h = smooth.glowWarmth, o = smooth.glowBloom, wo = smooth.glowWet;

    // Glass.
    glassColorLow.left += smoothCoefficients.glassColor * (q.left - glassColorLow.left);
    glassColorLow.right += smoothCoefficients.glassColor * (q.right - glassColorLow.right);
    // Glass keeps only what lies above its colour cutoff of 900–7700 Hz: the input minus its
    // low-passed copy.
    const float eL = q.left - glassColorLow.left;
    const float eR = q.right - glassColorLow.right;

    const float mod = lfoSine ((float) glassPhase) * 2.8f * m;
    // The two glass lines feed each other, each pushed with the other's tap, at distances of 18–60
    // and 23–70 plus opposite modulation.
    const float tapB = glassB.read (milliseconds (42.0f * c + 18.0f + mod));
    const float tapA = glassA.read (milliseconds (47.0f * c + 23.0f - 0.73f * mod));
    const float in = 0.55f * a + 0.45f;
    // Input weight 0.45–1 and cross feedback 0.12–0.44 both rise with the glass amount.
    const float fb = 0.32f * a + 0.12f;
    glassA.push (eL * in + fb * tapB);
    glassB.push (eR * in + fb * tapA);
    const Pair glassOut { saturate ((1.1f + 1.4f * a) * tapB), saturate ((1.1f + 1.4f * a) * tapA) };

    // Glow.
    glowWarmLow.left += smoothCoefficients.glowWarmth * (q.left - glowWarmLow.left);
    glowWarmLow.right += smoothCoefficients.glowWarmth * (q.right - glowWarmLow.right);
    const Pair u = glowWarmLow;

    // Glow reads longer taps, 52–197 and 61–222, of its low-passed input (450–5050 Hz by warmth).
    const float gA = glowA.read (milliseconds (145.0f * o + 52.0f));
    const float gB = glowB.read (milliseconds (161.0f * o + 61.0f));
    // Tap feedback is smoothed by a one-pole of 0.06–0.24 and fed crosswise into the other line
    // through saturation.
    glowFeedbackLow.left += (0.06f + 0.18f * h) * (gA - glowFeedbackLow.left);
    glowFeedbackLow.right += (0.06f + 0.18f * h) * (gB - glowFeedbackLow.right);

    const float inG = 0.35f + 0.65f * b;
    const float fbG = 0.18f + 0.43f * o;
    glowA.push (saturate (u.left * inG + glowFeedbackLow.right * fbG));
    glowB.push (saturate (u.right * inG + glowFeedbackLow.left * fbG));
    const Pair glowOut { 0.72f * gA + 0.28f * glowFeedbackLow.left, 0.72f * gB + 0.28f * glowFeedbackLow.right };

    // Dry and both wets are divided together: at the wet caps 0.42 and 0.44 the divisor is 1 +
    // 0.0756 + 0.0968 = 1.1724.
    const float divisor = 1.0f + 0.18f * wg + 0.22f * wo;
    y.left = (y.left + wg * glassOut.left + wo * glowOut.left) / divisor;
    y.right = (y.right + wg * glassOut.right + wo * glowOut.right) / divisor;

    // The glass LFO runs from 0.025 Hz to 0.265 Hz as motion rises.
    glassPhase = frac (glassPhase + (0.025f + 0.24f * m) / sampleRate);
    glassRing.outputPeak = largestMagnitude (glassRing.outputPeak, glassOut.left, glassOut.right);
    glowRing.outputPeak = largestMagnitude (glowRing.outputPeak, glowOut.left, glowOut.right);
}

void ReferenceEffects::delay (Pair& y)
{
    const float* row = delayRow;
    const float t = smooth.delayTime;
    const float f = smooth.delayFeedback;
    const float w = smooth.delayWet;

    // The table's modulation depth is in ms, turned into samples by 0.001 × rate; line two runs at
    // the type's time ratio and moves the opposite way at 0.73 of the depth.
    const float mod = lfoSine ((float) delayPhase) * row[8];
    const float tap1 = delay1.read (t * sampleRate + mod * 0.001 * sampleRate);
    const float tap2 = delay2.read (t * row[0] * sampleRate - 0.73f * mod * 0.001 * sampleRate);

    // With Ping Pong's cross-feedback of 1, each line's feedback is taken wholly from the other's
    // tap.
    const float x1 = (1.0f - row[3]) * tap1 + row[3] * tap2;
    const float x2 = (1.0f - row[3]) * tap2 + row[3] * tap1;

    const auto cHigh = smoothCoefficients.delayHighPass, cLow = smoothCoefficients.delayLowPass;
    // Feedback is band-filtered by the type's high-pass and low-pass cutoffs, and only the band
    // output is fed back.
    bandStep (x1, delayHighPass.left, delayLowPass.left, cHigh, cLow);
    bandStep (x2, delayHighPass.right, delayLowPass.right, cHigh, cLow);

    // Feedback gain is scale × feedback, capped per type: Tape at feedback 0.9 gives 0.864, capped
    // to 0.7.
    const float g = std::min (row[1] * f, row[2]);
    // Drive is at least 1; saturate(k·x)/k keeps small signals at gain 1 and limits loud feedback
    // harder as k grows.
    const float k = std::max (row[7], 1.0f);

    float in1 = 0.0f, in2 = 0.0f;
    if (delayRing.active)
    {
        // Ping Pong feeds the mono sum into line one only, so line two hears it only through
        // cross-feedback and the echoes alternate between sides.
        if (delayTypeValue == 2)
        {
            in1 = (y.left + y.right) / 2.0f;
        }
        else
        {
            in1 = y.left + row[4] * y.right;
            in2 = y.right + row[4] * y.left;
        }
    }
    delay1.push (saturate (k * (g * delayLowPass.left + in1)) / k);
    delay2.push (saturate (k * (g * delayLowPass.right + in2)) / k);

    // The output is built from the raw taps, not the filtered feedback, with the type's width and
    // gain.
    const float mid = (tap1 + tap2) / 2.0f;
    const float side = row[10] * (tap1 - tap2) / 2.0f;
    const Pair out { row[11] * (mid + side), row[11] * (mid - side) };

    y.left = y.left * (1.0f - 0.1f * w) + w * out.left;
    y.right = y.right * (1.0f - 0.1f * w) + w * out.right;
    delayPhase = frac (delayPhase + row[9] / sampleRate);
    delayRing.outputPeak = largestMagnitude (delayRing.outputPeak, out.left, out.right);
}

void ReferenceEffects::reverb (Pair& y)
{
    const float* R = reverbRow;
    const float a = smooth.reverbAmount;
    const float z = smooth.reverbSize;
    const float w = smooth.reverbWet;
    const int N = reverbLineCount;
    const bool on = parameters.reverbEnabled;

    // The pre-delay lines are pushed with zeros while the reverb is disabled, so they keep moving
    // and empty out.
    preDelayL.push (on ? y.left : 0.0f);
    preDelayR.push (on ? y.right : 0.0f);
    // Pre-delay modulation applies only in modes below 2.
    const float preMod = parameters.performanceMode < 2 ? lfoSine ((float) reverbPhase) * R[9] : 0.0f;
    const float eL = preDelayL.read (milliseconds (R[5] + preMod));
    const float eR = preDelayR.read (milliseconds (R[5] + preMod));

    const auto cHigh = smoothCoefficients.reverbHighPass, cLow = smoothCoefficients.reverbLowPass;
    bandStep (eL, reverbHighPass.left, reverbLowPass.left, cHigh, cLow);
    bandStep (eR, reverbHighPass.right, reverbLowPass.right, cHigh, cLow);
    // Mid and side are taken from the band-filtered input (type cutoffs from 55–180 Hz up to
    // 8200–15000 Hz).
    const float mid = (reverbLowPass.left + reverbLowPass.right) / 2.0f;
    const float side = (reverbLowPass.left - reverbLowPass.right) / 2.0f;

    float v[8] {};
    float sum = 0.0f;
    for (int i = 0; i < N; ++i)
    {
        const float netMod =
            parameters.reverbType >= 5 ? lfoSine (0.117f * (float) i + (float) reverbPhase) * (7.0f * a + 2.0f) : 0.0f;
        const double len = reverbBaseSeconds[i] * ((R[0] + z * (R[1] - R[0])) * 1.18f + 0.62f) * sampleRate + netMod;
        const float tapped = network[i].read (len);
        reverbDampState[i] += smoothCoefficients.reverbDamping * (tapped - reverbDampState[i]);
        v[i] = reverbDampState[i];
        sum += v[i];
    }

    // The feedback gain grows with amount and size but is capped at 0.935.
    const float fbGain = std::min (R[11] + 0.045f * a + 0.025f * z, 0.935f);
    const float inGain = on ? 0.18f * a + 0.13f : 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        // Subtracting 2/N of the sum is an orthogonal reflection, so the mixing itself neither
        // adds nor removes energy before fbGain; lines at or beyond N are fed zeros and empty out
        // while unused.
        if (i < N)
            network[i].push (saturate ((v[i] - 2.0f * sum / (float) N) * fbGain + mid * inGain +
                                       (i % 2 == 0 ? 0.08f : -0.08f) * side));
        else
            network[i].push (0.0f);
    }

    float L = 0.0f, Rt = 0.0f;
    for (int i = 0; i < N; ++i)
    {
        L += leftSigns[i] * v[i];
        Rt += rightSigns[i] * v[i];
    }
    // The summed lines are scaled by the mode's output gain and then widened by the type's width.
    L *= reverbOutputGain;
    Rt *= reverbOutputGain;
    float outMid = (L + Rt) / 2.0f;
    float outSide = R[4] * (L - Rt) / 2.0f;
    L = outMid + outSide;
    Rt = outMid - outSide;

    // Plate (type 3) gets a mild saturation, and the type at index 5 gets a further 1.16 widening.
    if (reverbTypeIndex == 3)
    {
        L = 0.94f * saturate (1.1f * L);
        Rt = 0.94f * saturate (1.1f * Rt);
    }
    else if (reverbTypeIndex == 5)
    {
        outMid = (L + Rt) / 2.0f;
        outSide = 1.16f * (L - Rt) / 2.0f;
        L = outMid + outSide;
        Rt = outMid - outSide;
    }

    // Reverb mixes in with the same law as the other effects, lowering the dry part by 0.18 × wet.
    y.left = y.left * (1.0f - 0.18f * w) + w * L;
    y.right = y.right * (1.0f - 0.18f * w) + w * Rt;
    reverbPhase = frac (reverbPhase + R[10] / sampleRate);
    reverbRing.outputPeak = largestMagnitude (reverbRing.outputPeak, L, Rt);
}
