// VorlaneEngine against the plain ReferenceEngine: both are driven with the
// same seed, records, MIDI and sub-block splits, and must agree to within
// -110 dB of the rendered peak at every sample.

#include "TestSupport.h"

#include <engine/KernelBuild.h>
#include <engine/VorlaneEngine.h>
#include <reference/ReferenceEngine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Agreement bound relative to the engine's peak; compareBuffers turns it into a linear tolerance
// of peak × 10^(-110/20), about 3.16e-6 × peak, so a peak of 0.5 allows a difference of about
// 1.6e-6 per sample.
constexpr double agreementDecibels = -110.0;

// Chooses what renderCase and makePerformance vary: the record, how it changes between blocks, how
// many notes overlap, and which controllers are sent.
enum class Scenario
{
    defaultSound,      // the record's defaults, random performance mode
    fixedRandomSound,  // one random record for the whole case
    changingSound,     // the record changes between blocks
    denseStealing,     // many overlapping chords under the performance caps
    controllerStorm    // pedal, all-notes-off, all-sound-off and bends among the notes
};

// Name for the test output; the fallback only answers a value outside the enum.
const char* scenarioName (Scenario scenario)
{
    switch (scenario)
    {
        case Scenario::defaultSound: return "default sound";
        case Scenario::fixedRandomSound: return "fixed random sound";
        case Scenario::changingSound: return "changing sound";
        case Scenario::denseStealing: return "dense stealing";
        case Scenario::controllerStorm: return "controller storm";
    }
    return "?";
}

// One generated case. `seed` feeds the single juce::Random that draws the MIDI, the record, the
// block cuts and the nudges, and is also the random seed of both engines.
struct ComparisonCase
{
    Scenario scenario;
    double sampleRate;
    int channels;
    int64_t seed;
};

// Builds the same 42 cases on every call, which the suite relies on: the instantiation takes the
// list's size, and each test calls this again and indexes it by its parameter. Five scenarios at
// six rates give 30 cases with seeds 1001 to 1030; every fifth seed renders one channel, so each
// scenario gets one mono case at a different rate (seed 1005 is the default sound at 96 kHz).
// Twelve more cases alternate fixed and changing random sounds, at 44.1 kHz when i is a multiple
// of 3 and 48 kHz otherwise.
std::vector<ComparisonCase> makeCases()
{
    const Scenario scenarios[] = { Scenario::defaultSound, Scenario::fixedRandomSound, Scenario::changingSound,
                                   Scenario::denseStealing, Scenario::controllerStorm };
    const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    std::vector<ComparisonCase> cases;
    int64_t seed = 1000;
    for (const auto scenario : scenarios)
        for (const auto rate : rates)
        {
            ++seed;
            cases.push_back ({ scenario, rate, seed % 5 == 0 ? 1 : 2, seed * 7919 });
        }

    // More random sounds at the common rates.
    for (int i = 0; i < 12; ++i)
    {
        ++seed;
        cases.push_back ({ i % 2 == 0 ? Scenario::fixedRandomSound : Scenario::changingSound,
                           i % 3 == 0 ? 44100.0 : 48000.0, 2, seed * 7919 });
    }
    return cases;
}

//==============================================================================
// Random record values, inside and somewhat outside each field's plausible range.
class RecordDice
{
public:
    // Holds a reference, not a copy, so the dice's draws interleave with makePerformance's and
    // renderCase's on one stream; adding, removing or reordering any draw changes every value
    // drawn after it in that case.
    explicit RecordDice (juce::Random& randomToUse) : rng (randomToUse) {}

    float between (float low, float high) { return low + (high - low) * rng.nextFloat(); }
    // These ranges overshoot their nominal spans: unit reaches 0.3 past each end of 0..1, bipolar
    // 0.3 past ±1.
    float unit() { return between (-0.3f, 1.3f); }
    float bipolar() { return between (-1.3f, 1.3f); }
    // Geometric interpolation, so each factor of ten between low and high is equally likely; for 5
    // to 30000 a draw of 0.5 gives 5 × sqrt(6000), about 387.
    float logBetween (float low, float high) { return low * std::pow (high / low, rng.nextFloat()); }
    float releaseLike() { return between (-0.3f, 1.8f); }
    // Inclusive at both ends, as nextInt(n) gives 0 to n - 1.
    int integer (int low, int high) { return low + rng.nextInt (high - low + 1); }
    // An index 0 to count - 1, except one time in ten when it is drawn from -1 to count and can
    // fall one past either end.
    int choice (int count) { return rng.nextInt (10) == 0 ? integer (-1, count) : integer (0, count - 1); }
    bool flag() { return rng.nextBool(); }

    // Often off: the optional partial rows and layers are skipped below their thresholds.
    float sometimesOff() { return rng.nextInt (3) == 0 ? 0.0f : unit(); }

    // A duration spread logarithmically between low and high, but one time in twelve a negative
    // value in [-0.5, 0).
    float time (float low, float high)
    {
        if (rng.nextInt (12) == 0)
            return between (-0.5f, 0.0f);
        return logBetween (low, high);
    }

    // Draws every field in a fixed order, so the same stream position always yields the same
    // record.
    VorlaneEngineParameters record()
    {
        VorlaneEngineParameters r;
        // Two times in three on the grid of sixths (0, 1/6 … 1), otherwise anywhere in unit's
        // range.
        r.mainGesture = rng.nextInt (3) == 0 ? unit() : (float) integer (0, 6) / 6.0f;
        // Three times in four a whole number 0 to 6, otherwise continuous and up to half a step
        // outside that span.
        r.mainEnsembleCore = rng.nextInt (4) == 0 ? between (-0.5f, 6.5f) : (float) integer (0, 6);
        r.mainField = rng.nextInt (3) == 0 ? unit() : (float) integer (0, 6) / 6.0f;
        r.macroDynamics = unit();
        r.macroDensity = unit();
        r.macroSpread = unit();
        r.macroTension = unit();
        r.macroBrightness = unit();
        r.macroAir = unit();
        r.macroAttack = unit();
        r.macroRelease = releaseLike();

        r.ensembleSectionSize = unit();
        r.ensembleLowSection = unit();
        r.ensembleMidSection = unit();
        r.ensembleHighSection = unit();
        r.ensembleRegisterSpread = unit();
        // One time in three exactly 0.
        r.ensembleOctaveDistribution = rng.nextInt (3) == 0 ? 0.0f : bipolar();
        r.ensembleTimingDivergence = unit();
        r.ensembleBowVariation = unit();
        r.ensembleToneVariation = unit();
        r.ensemblePhaseDivergence = unit();
        r.ensembleResonanceVariation = unit();
        r.ensembleControlledDetune = unit();
        r.ensembleSectionWidth = unit();
        r.ensemblePlayerSpread = unit();
        r.ensembleCenterWeight = unit();
        r.ensembleNearFarBalance = unit();
        r.ensembleStereoDepth = unit();
        r.ensembleSeatRandomness = unit();
        r.ensembleCohesion = unit();
        r.ensembleLayer1Mix = unit();
        r.ensembleLayer2Mix = unit();
        r.ensembleLayer3Mix = unit();
        r.ensembleSectionMotion = unit();
        r.ensembleSectionWeight = unit();

        r.gestureBowPressure = unit();
        r.gestureBowSpeed = unit();
        r.gestureContactPosition = unit();
        r.gestureRosin = unit();
        r.gestureFriction = unit();
        r.gestureBowNoise = sometimesOff();
        r.gestureAttackTransient = unit();
        r.gestureBloomTime = unit();
        r.gestureSwellDepth = unit();
        r.gestureTremoloRate = unit();
        r.gestureTremoloDepth = unit();
        r.gesturePulseShape = unit();
        r.gestureScrape = sometimesOff();
        r.gestureHarmonicExcitation = unit();
        r.gestureEdge = unit();
        r.gestureGrain = sometimesOff();
        r.gestureBodySend = unit();
        r.gestureDamping = unit();
        r.gestureRetrigger = unit();
        r.gestureHumanize = unit();
        r.gestureWeight = unit();
        r.gestureWidth = unit();
        r.gestureMotion = unit();
        r.gestureVelocity = unit();

        r.shapeFundamental = unit();
        r.shapeEvenHarmonics = unit();
        r.shapeOddHarmonics = unit();
        r.shapeSpectralTilt = unit();
        r.shapeInharmonicity = unit();
        r.shapeHarmonicFocus = unit();
        r.shapeLowBody = unit();
        r.shapeMidBody = unit();
        r.shapeHighBody = unit();
        r.shapeBodyWeight = unit();
        r.shapeCavity = sometimesOff();
        r.shapeBodyDensity = unit();
        r.shapeWood = sometimesOff();
        r.shapeGlass = sometimesOff();
        r.shapeMetal = sometimesOff();
        r.shapeCrystal = sometimesOff();
        r.shapeGrain = sometimesOff();
        r.shapeEdge = unit();
        r.shapeAirLayer = unit();
        r.shapeShimmer = sometimesOff();
        r.shapeBreath = sometimesOff();
        r.shapeFrost = sometimesOff();
        r.shapeDamping = unit();
        r.shapeDrive = sometimesOff();

        r.envAmpDecay = unit();
        r.envAmpSustain = unit();
        // A quarter of the time exactly 0.5, otherwise unit.
        r.envAmpCurve = rng.nextInt (4) == 0 ? 0.5f : unit();
        r.envAmpVelocity = unit();
        r.envGestureAttack = unit();
        r.envGestureDecay = unit();
        r.envGestureSustain = unit();
        r.envGestureRelease = releaseLike();
        r.envGestureAmount = rng.nextInt (4) == 0 ? 0.0f : bipolar();
        r.envGestureVelocity = unit();
        r.envBodyAttack = unit();
        r.envBodyDecay = unit();
        r.envBodySustain = unit();
        r.envBodyRelease = releaseLike();
        r.envBodyAmount = rng.nextInt (4) == 0 ? 0.0f : bipolar();
        r.envBodyVelocity = unit();
        r.envSpectralAttack = unit();
        r.envSpectralDecay = unit();
        r.envSpectralSustain = unit();
        r.envSpectralRelease = releaseLike();
        r.envSpectralAmount = rng.nextInt (4) == 0 ? 0.0f : bipolar();
        r.envSpectralVelocity = unit();

        r.filter1Enabled = flag();
        r.filter2Enabled = flag();
        r.filterRouting = choice (3);
        r.filter1Model = choice (3);
        r.filter1Mode = choice (4);
        r.filter1Slope = choice (2);
        // Log spread from 5 to 30000, so low and high cutoffs are drawn about equally often.
        r.filter1Cutoff = logBetween (5.0f, 30000.0f);
        r.filter1Resonance = unit();
        r.filter1Drive = unit();
        r.filter1KeyTrack = unit();
        r.filter1EnvAmount = bipolar();
        r.filter1Velocity = unit();
        r.filter2Model = choice (3);
        r.filter2Mode = choice (4);
        r.filter2Slope = choice (2);
        r.filter2Cutoff = logBetween (5.0f, 30000.0f);
        r.filter2Resonance = unit();
        r.filter2Drive = unit();
        r.filter2KeyTrack = unit();
        r.filter2EnvAmount = bipolar();
        r.filterBalance = unit();
        // time() gives the filter envelope stages their occasional negative length.
        r.filterEnvAttack = time (0.0002f, 12.0f);
        r.filterEnvDecay = time (0.0002f, 25.0f);
        r.filterEnvSustain = unit();
        r.filterEnvRelease = time (0.0002f, 50.0f);
        r.filterEnvCurve = rng.nextInt (4) == 0 ? 0.5f : unit();
        r.filterEnvVelocity = unit();
        r.filterFormantShift = between (-30.0f, 30.0f);
        r.filterAirDamping = unit();
        r.filterLowFocus = bipolar();
        r.filterHarmonicTracking = bipolar();
        r.filterStereo = unit();
        r.filterMotion = unit();

        // Up to 3.2, above the ceiling renderCase clamps the smoothed output target to.
        r.outputGain = between (0.0f, 3.2f);
        // 0 to 3 inclusive.
        r.performanceMode = integer (0, 3);
        return r;
    }

    // A few fields nudged, as automation or modulation would between blocks.
    void nudge (VorlaneEngineParameters& r)
    {
        // Drawing a whole record advances the shared stream before the picks below; only the
        // chosen fields are copied from it.
        const auto fresh = record();
        // One to six picks; the same pick can repeat, so fewer fields may actually change.
        const auto fields = integer (1, 6);
        for (int i = 0; i < fields; ++i)
        {
            // integer(0, 13) has 14 outcomes; 13 falls to the default and changes the output gain.
            switch (integer (0, 13))
            {
                case 0: r.macroBrightness = fresh.macroBrightness; break;
                case 1: r.macroTension = fresh.macroTension; break;
                case 2: r.filter1Cutoff = fresh.filter1Cutoff; break;
                case 3: r.filter2Cutoff = fresh.filter2Cutoff; break;
                case 4: r.shapeWood = fresh.shapeWood; r.shapeMetal = fresh.shapeMetal; break;
                case 5: r.filter1Mode = fresh.filter1Mode; break;
                case 6: r.filter1Enabled = fresh.filter1Enabled; r.filter2Enabled = fresh.filter2Enabled; break;
                case 7: r.performanceMode = fresh.performanceMode; break;
                case 8: r.macroRelease = fresh.macroRelease; r.envAmpSustain = fresh.envAmpSustain; break;
                case 9: r.macroSpread = fresh.macroSpread; r.mainField = fresh.mainField; break;
                case 10: r.macroDensity = fresh.macroDensity; r.mainEnsembleCore = fresh.mainEnsembleCore; break;
                case 11: r.shapeGrain = fresh.shapeGrain; r.shapeEdge = fresh.shapeEdge; break;
                case 12: r.macroDynamics = fresh.macroDynamics; r.macroAir = fresh.macroAir; break;
                default: r.outputGain = fresh.outputGain; break;
            }
        }
    }

private:
    // The dice must not outlive this Random.
    juce::Random& rng;
};

//==============================================================================
struct TimedMessage
{
    // Sample offset from the start of the render.
    int position = 0;
    // Always three bytes; a message with one data byte carries a zero in the unused slot.
    std::array<uint8_t, 3> bytes {};
};

// Callers OR the zero-based channel into the status byte, e.g. 0x90 | 2 is a note-on on channel 3.
TimedMessage message (int position, int status, int data1, int data2)
{
    return { position, { (uint8_t) status, (uint8_t) data1, (uint8_t) data2 } };
}

// The MIDI of one case, in time order: chords, releases, repeated notes on
// several channels, bends and controllers, with a quiet tail for the releases.
std::vector<TimedMessage> makePerformance (juce::Random& rng, Scenario scenario, int totalSamples, double sampleRate)
{
    std::vector<TimedMessage> messages;
    // Notes start only before 55% of the render; the rest is a tail where releases and the late
    // note play.
    const auto activeEnd = (int) (totalSamples * 0.55);
    const auto samples = [sampleRate] (double seconds) { return (int) (seconds * sampleRate); };

    // Dense stealing always plays 12 chords of up to 9 notes; other scenarios play 4 to 8 chords
    // of up to 6.
    const auto chordCount = scenario == Scenario::denseStealing ? 12 : 4 + rng.nextInt (5);
    const auto maxChordSize = scenario == Scenario::denseStealing ? 9 : 6;
    const int repeatedNotes[] = { 60, 64, 67 };

    for (int chord = 0; chord < chordCount; ++chord)
    {
        // Chord start in [0, activeEnd); the max keeps nextInt's bound at least 1 for very short
        // renders.
        const auto start = rng.nextInt (std::max (1, activeEnd));
        const auto size = 1 + rng.nextInt (maxChordSize);
        for (int k = 0; k < size; ++k)
        {
            // Channel 1 three times in four, otherwise 1 to 3 (nextInt(3) is 0 to 2), so channel 1
            // can come from either branch.
            const auto channel = 1 + (rng.nextInt (4) == 0 ? rng.nextInt (3) : 0);
            int note = 0;
            // A quarter of the notes repeat 60, 64 or 67 so the same note overlaps itself; of the
            // rest, one in twenty is any MIDI note and the others lie in 28 to 99.
            if (rng.nextInt (4) == 0)
                note = repeatedNotes[rng.nextInt (3)];
            else if (rng.nextInt (20) == 0)
                note = rng.nextInt (128);
            else
                note = 28 + rng.nextInt (72);
            // Never 0, so a note-on here always starts a note; one in 25 is full velocity.
            const auto velocity = rng.nextInt (25) == 0 ? 127 : 1 + rng.nextInt (127);
            // Half the notes start on the chord start, the others up to 30 ms later, e.g. up to
            // 1440 samples at 48 kHz.
            const auto onAt = start + (rng.nextBool() ? 0 : rng.nextInt (samples (0.03) + 1));
            messages.push_back (message (onAt, 0x90 | (channel - 1), note, velocity));

            // Most notes are released, some by a note-on with velocity 0.
            if (rng.nextInt (6) != 0)
            {
                // At least 20 ms after the note-on and up to 1.2 s more. At 192 kHz the render
                // lasts 1.2 s and notes start before 0.66 s, so some releases land past the end;
                // renderCase never sends a message at or past the last block end.
                const auto offAt = onAt + samples (0.02) + rng.nextInt (samples (1.2) + 1);
                // One release in five is a note-on with velocity 0; the rest are note-offs with a
                // random release velocity.
                if (rng.nextInt (5) == 0)
                    messages.push_back (message (offAt, 0x90 | (channel - 1), note, 0));
                else
                    messages.push_back (message (offAt, 0x80 | (channel - 1), note, rng.nextInt (128)));
            }
        }
    }

    // Twelve bends in the controller storm, otherwise 0 to 3.
    const auto bends = scenario == Scenario::controllerStorm ? 12 : rng.nextInt (4);
    for (int i = 0; i < bends; ++i)
    {
        // One in five sits at an end of the 14-bit range, 0 or 0x3fff; the rest fall anywhere in 0
        // to 0x3fff.
        const auto value = rng.nextInt (5) == 0 ? (rng.nextBool() ? 0 : 0x3fff) : rng.nextInt (0x4000);
        // Split into its low and high 7 bits on channel 1 or 2, e.g. 0x3fff sends 0x7f, 0x7f and
        // 8192 sends 0x00, 0x40.
        messages.push_back (message (rng.nextInt (totalSamples), 0xe0 | rng.nextInt (2), value & 0x7f, value >> 7));
    }

    // The pedal and controller group: always in the storm, otherwise one case in three.
    if (scenario == Scenario::controllerStorm || rng.nextInt (3) == 0)
    {
        // Two to seven sustain pedal messages up to the active end, half of them fully down.
        const auto pedals = 2 + rng.nextInt (6);
        for (int i = 0; i < pedals; ++i)
            messages.push_back (message (rng.nextInt (activeEnd + 1), 0xb0, 64, rng.nextBool() ? 127 : rng.nextInt (128)));
        // A final pedal up within 0.1 s after the active end, so held notes are released in the
        // tail.
        messages.push_back (message (activeEnd + rng.nextInt (samples (0.1) + 1), 0xb0, 64, 0));
        messages.push_back (message (rng.nextInt (totalSamples), 0xb0, 1, rng.nextInt (128)));
        messages.push_back (message (rng.nextInt (totalSamples), 0xb0, 121, 0));
    }

    if (scenario == Scenario::controllerStorm)
    {
        // All-notes-off (123) and all-sound-off (120) while notes are still starting.
        messages.push_back (message (rng.nextInt (activeEnd + 1), 0xb0, 123, 0));
        messages.push_back (message (rng.nextInt (activeEnd + 1), 0xb0, 120, 0));
        // Channel pressure, polyphonic pressure and program change, all on channel 1 and padded to
        // three bytes.
        messages.push_back (message (rng.nextInt (totalSamples), 0xd0, 64, 0));
        messages.push_back (message (rng.nextInt (totalSamples), 0xa0, 60, 40));
        messages.push_back (message (rng.nextInt (activeEnd + 1), 0xc0, 5, 0));
    }
    else if (rng.nextInt (3) == 0)
    {
        // Outside the storm, one case in three sends all-notes-off in the tail.
        messages.push_back (message (activeEnd + rng.nextInt (samples (0.2) + 1), 0xb0, 123, 0));
    }

    // A late note after everything else, so that a voice starts while others release.
    messages.push_back (message ((int) (totalSamples * 0.7), 0x90, 48 + rng.nextInt (24), 90));
    messages.push_back (message ((int) (totalSamples * 0.8), 0x80, 0, 0));

    // A stable sort keeps messages at the same sample in the order drawn, so the sequence is the
    // same on any standard library.
    std::stable_sort (messages.begin(), messages.end(),
                      [] (const TimedMessage& a, const TimedMessage& b) { return a.position < b.position; });
    return messages;
}

//==============================================================================
struct ComparisonResult
{
    float peak = 0.0f;
    float worstDifference = 0.0f;
    int worstChannel = 0, worstSample = 0;
    float engineValue = 0.0f, referenceValue = 0.0f;
    int firstFailingChannel = -1, firstFailingSample = -1;
    float firstEngineValue = 0.0f, firstReferenceValue = 0.0f;

    // The worst difference in dB of the peak, e.g. 1e-6 against a peak of 0.5 gives about -114 dB.
    // Identical buffers report -400, and the 1e-30 floor keeps a zero peak from dividing by zero.
    double worstDecibelsOfPeak() const
    {
        if (worstDifference <= 0.0f)
            return -400.0;
        return 20.0 * std::log10 ((double) worstDifference / std::max ((double) peak, 1.0e-30));
    }
};

// The peak comes from the engine's output only, and the reference is read at the same channels and
// samples, so both buffers must have the same shape.
ComparisonResult compareBuffers (const juce::AudioBuffer<float>& engineOut, const juce::AudioBuffer<float>& referenceOut)
{
    ComparisonResult result;
    for (int c = 0; c < engineOut.getNumChannels(); ++c)
        result.peak = std::max (result.peak, engineOut.getMagnitude (c, 0, engineOut.getNumSamples()));

    const auto tolerance = (float) (result.peak * std::pow (10.0, agreementDecibels / 20.0));
    // Samples outer, channels inner, so the first failure recorded is the earliest in time.
    for (int i = 0; i < engineOut.getNumSamples(); ++i)
    {
        for (int c = 0; c < engineOut.getNumChannels(); ++c)
        {
            const auto e = engineOut.getSample (c, i);
            const auto r = referenceOut.getSample (c, i);
            const auto difference = std::abs (e - r);
            const auto bad = ! (difference <= tolerance); // also catches a NaN on either side
            if (bad && result.firstFailingSample < 0)
            {
                result.firstFailingChannel = c;
                result.firstFailingSample = i;
                result.firstEngineValue = e;
                result.firstReferenceValue = r;
            }
            // A NaN difference compares false against anything, so it gets its own test and is
            // stored as infinity, which no later finite difference can replace.
            if (difference > result.worstDifference || (bad && std::isnan (difference)))
            {
                result.worstDifference = std::isnan (difference) ? std::numeric_limits<float>::infinity() : difference;
                result.worstChannel = c;
                result.worstSample = i;
                result.engineValue = e;
                result.referenceValue = r;
            }
        }
    }
    return result;
}

// Shorter renders at high rates: 1.2 s at 192 kHz is 230400 samples, 2 s at 96 kHz is 192000, and
// 3.5 s at 48 kHz is 168000.
double secondsFor (double sampleRate)
{
    if (sampleRate >= 192000.0)
        return 1.2;
    if (sampleRate >= 96000.0)
        return 2.0;
    return 3.5;
}

// The parameter is an index into makeCases().
class ReferenceComparison : public ::testing::TestWithParam<int>
{
};

// Plays a case's performance through the engine and, when given one, the
// reference, cutting blocks and changing the record as the case says.
void renderCase (const ComparisonCase& testCase, juce::AudioBuffer<float>& engineOut,
                 juce::AudioBuffer<float>* referenceOut)
{
    // Every random choice of the case comes from this one stream in a fixed order, and none
    // depends on referenceOut, so a call with nullptr plays exactly the same case.
    juce::Random rng (testCase.seed);
    RecordDice dice (rng);

    const auto totalSamples = (int) (secondsFor (testCase.sampleRate) * testCase.sampleRate);
    const auto performance = makePerformance (rng, testCase.scenario, totalSamples, testCase.sampleRate);

    VorlaneEngineParameters record;
    // The default sound keeps the record's defaults except for a random performance mode.
    if (testCase.scenario == Scenario::defaultSound)
        record.performanceMode = rng.nextInt (4);
    else
        record = dice.record();
    // Dense stealing overrides the mode with 2 or 3.
    if (testCase.scenario == Scenario::denseStealing)
        record.performanceMode = 2 + rng.nextInt (2);

    auto engine = std::make_unique<VorlaneEngine>();
    auto reference = std::make_unique<ReferenceEngine>();
    // Both engines are prepared, reset and seeded alike before any note.
    engine->prepare (testCase.sampleRate, testCase.channels);
    reference->prepare (testCase.sampleRate, testCase.channels);
    engine->reset();
    reference->reset();
    engine->setRandomSeed (testCase.seed);
    reference->setRandomSeed (testCase.seed);
    // The reference plays every release to its end, below -120 dB too.
    engine->setEndsInaudibleVoices (false);

    engineOut.setSize (testCase.channels, totalSamples);
    engineOut.clear();
    if (referenceOut != nullptr)
    {
        referenceOut->setSize (testCase.channels, totalSamples);
        referenceOut->clear();
    }

    const juce::ScopedNoDenormals noDenormals; // as the processor's audio callback runs the engine
    size_t nextMessage = 0;

    for (int blockStart = 0; blockStart < totalSamples;)
    {
        // Blocks of 1 to 1024 samples, the last clipped to the render's end.
        const auto blockEnd = std::min (totalSamples, blockStart + 1 + rng.nextInt (1024));

        // The first block plays the initial record unchanged.
        if (blockStart > 0)
        {
            if (testCase.scenario == Scenario::changingSound)
            {
                // One block in 20 gets a fresh record, six in 20 a nudge, the rest no change.
                const auto roll = rng.nextInt (20);
                if (roll == 0)
                    record = dice.record();
                else if (roll < 7)
                    dice.nudge (record);
            }
            else if (testCase.scenario == Scenario::denseStealing && rng.nextInt (40) == 0)
            {
                // One block in 40 may leave the 2 to 3 range for any mode from 0 to 3.
                record.performanceMode = rng.nextInt (4);
            }
        }

        // Once per block, as the processor hands over the smoothed targets.
        const auto outputTarget = juce::jlimit (0.0f, 2.8184f, record.outputGain);
        const auto brightnessTarget = juce::jlimit (0.0f, 1.0f, record.macroBrightness);
        const auto airTarget = juce::jlimit (0.0f, 1.0f, record.macroAir);
        const auto dynamicsTarget = juce::jlimit (0.0f, 1.0f, record.macroDynamics);
        const auto tensionTarget = juce::jlimit (0.0f, 1.0f, record.macroTension);
        // Both engines get identical targets before any of the block is rendered.
        engine->setSmoothedTargets (outputTarget, brightnessTarget, airTarget, dynamicsTarget, tensionTarget);
        reference->setSmoothedTargets (outputTarget, brightnessTarget, airTarget, dynamicsTarget, tensionTarget);

        // `rendered` restarts at the block start.
        auto rendered = blockStart;
        const auto renderUpTo = [&] (int position) {
            engine->renderRange (engineOut, rendered, position - rendered, record);
            if (referenceOut != nullptr)
                reference->renderRange (*referenceOut, rendered, position - rendered, record);
            rendered = position;
        };

        while (nextMessage < performance.size() && performance[nextMessage].position < blockEnd)
        {
            const auto& timed = performance[nextMessage++];
            // Renders both engines up to the message's sample before either handles it; messages
            // at the same sample render nothing between them, and the max keeps the range from
            // going backwards.
            renderUpTo (std::max (rendered, timed.position));
            // The reference takes every message even when it is not rendered.
            engine->handleMidiMessage (timed.bytes.data(), 3, record);
            reference->handleMidiMessage (timed.bytes.data(), 3, record);
        }
        // Finishes the block after its last message.
        renderUpTo (blockEnd);
        blockStart = blockEnd;
    }
}

TEST_P (ReferenceComparison, EngineAgreesWithThePlainReference)
{
    const auto cases = makeCases();
    // The list is rebuilt here and matches the one the instantiation counted.
    const auto& testCase = cases[(size_t) GetParam()];

    juce::AudioBuffer<float> engineOut, referenceOut;
    renderCase (testCase, engineOut, &referenceOut);

    const auto result = compareBuffers (engineOut, referenceOut);
    // Printed for every case, passing or not.
    std::printf ("[ reference case %d: %s, %.0f Hz, %d ch, seed %lld ] peak %.4f, worst difference %.1f dB of peak "
                 "(channel %d, sample %d)\n",
                 GetParam(), scenarioName (testCase.scenario), testCase.sampleRate, testCase.channels,
                 (long long) testCase.seed, (double) result.peak, result.worstDecibelsOfPeak(), result.worstChannel,
                 result.worstSample);

    // A silent render would give a zero tolerance and zero differences, passing without checking
    // anything.
    ASSERT_GT (result.peak, 0.0f) << "case " << GetParam() << " rendered silence";
    // firstFailingSample stays -1 when every sample is within tolerance.
    EXPECT_LT (result.firstFailingSample, 0)
        << "case " << GetParam() << " (" << scenarioName (testCase.scenario) << ", " << testCase.sampleRate << " Hz, "
        << testCase.channels << " channels, seed " << testCase.seed << ") first differs beyond "
        << agreementDecibels << " dB of the peak " << result.peak << " at channel " << result.firstFailingChannel
        << ", sample " << result.firstFailingSample << ": engine " << result.firstEngineValue << ", reference "
        << result.firstReferenceValue << "; worst at sample " << result.worstSample << ": engine "
        << result.engineValue << ", reference " << result.referenceValue << " (" << result.worstDecibelsOfPeak()
        << " dB of peak)";
}

// One test per case, 42 in all.
INSTANTIATE_TEST_SUITE_P (ReferenceCases, ReferenceComparison, ::testing::Range (0, (int) makeCases().size()));
} // namespace

// The voice's kernels (the players and the filter lanes) are built for any
// x86-64 CPU and again for AVX2; the plug-in picks one by the CPU. Both must
// render the same samples, so the reference comparison above vouches for either.
TEST (KernelBuilds, PortableAndAvx2KernelsRenderTheSameSamples)
{
    // Without AVX2 only the portable build can run, so there is nothing to compare.
    if (! KernelBuild::avx2Available())
        GTEST_SKIP() << "this CPU has no AVX2";

    const testing_support::KernelBuildRestorer restore;

    for (const auto& testCase : makeCases())
    {
        // Only the 8 kHz and 22.05 kHz cases, 10 of the 42.
        if (testCase.sampleRate > 22050.0)
            continue;

        juce::AudioBuffer<float> avx2Out, portableOut;
        // The same case is rendered under each build; passing nullptr leaves the reference
        // unrendered and changes no draws.
        KernelBuild::useAvx2 (true);
        renderCase (testCase, avx2Out, nullptr);
        KernelBuild::useAvx2 (false);
        renderCase (testCase, portableOut, nullptr);

        // Exact equality, not a tolerance; the scan stops at the first differing sample and
        // records only its index.
        int firstDifference = -1;
        for (int c = 0; c < avx2Out.getNumChannels() && firstDifference < 0; ++c)
            for (int i = 0; i < avx2Out.getNumSamples() && firstDifference < 0; ++i)
                if (avx2Out.getSample (c, i) != portableOut.getSample (c, i))
                    firstDifference = i;

        EXPECT_LT (firstDifference, 0) << scenarioName (testCase.scenario) << ", " << testCase.sampleRate << " Hz, seed "
                                       << testCase.seed << ": the kernels part at sample " << firstDifference;
    }
}
