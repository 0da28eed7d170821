/*
 * Checks one voice of the engine: the coefficients it derives from a parameter record (players,
 * release factor, tremolo, detune, octave gains); what it sounds like (steps at partial restarts,
 * a centred single player, a release that thins out); its state variable filter stages; staying
 * finite under random settings; and the accuracy of the saturation tanh. startVoice builds a voice
 * without the engine, with fixed seats, so coefficients come out the same on every run. Tests that
 * need full rendering go through makeEngine and the helpers. plainRecord gives the simplest sound,
 * and spectrumDecibels reads the end of a render.
 */
#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <engine/Saturation.h>
#include <engine/VorlaneDspMath.h>

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using namespace testing_support;

namespace
{
// Every direct voice and filter run here and every makeEngine call uses 48 kHz.
constexpr double rate = 48000.0;

// A voice started directly, without the engine's random draws.
VorlaneVoice startVoice (const VorlaneEngineParameters& record, int note = 60, float velocity = 0.8f)
{
    VorlaneVoice voice;
    voice.clear();
    // The seats are written after startNote; the player hashes and the block update run after
    // them.
    voice.startNote (note, 1, velocity, 1, record);
    for (size_t i = 0; i < 8; ++i)
    {
        // Spreads the eight seats evenly from -1 to 1 (seat 0 at -1, seat 3 at -0.143, seat 7 at
        // 1): detune up to ±9, pan from 0.07 to 0.93, all at level 1.
        const auto seat = ((float) i - 3.5f) / 3.5f;
        voice.players.seatDetune[i] = seat * 9.0f;
        voice.players.seatPan[i] = vorlane::clamp01 (seat * 0.43f + 0.5f);
        voice.players.seatLevel[i] = 1.0f;
    }
    voice.computePlayerHashes();
    voice.updateForBlock (record, rate, 0.0f);
    return voice;
}

// The plainest sound: one player, no optional partial, no modulation.
VorlaneEngineParameters plainRecord()
{
    VorlaneEngineParameters r;
    r.mainEnsembleCore = 0.0f;
    r.mainGesture = 0.0f;
    r.mainField = 0.0f;
    r.macroTension = 0.0f;
    r.macroBrightness = 0.0f;
    r.macroAir = 0.0f;
    r.ensembleResonanceVariation = 0.0f;
    // 0.5 is the neutral contact position; with tension and inharmonicity at 0 it keeps the ratios
    // whole (see OnlyWholeRatiosRestartWithoutAStep).
    r.gestureContactPosition = 0.5f;
    r.shapeInharmonicity = 0.0f;
    r.gestureAttackTransient = 0.0f;
    return r;
}

// Magnitude spectrum (dB relative to the strongest bin) of one channel.
std::vector<float> spectrumDecibels (const juce::AudioBuffer<float>& audio, int channel, int order)
{
    // Reads the last 2^order samples, so the buffer must hold at least that many. The array is
    // twice the size because JUCE's frequency-only transform needs that room.
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    std::vector<float> data ((size_t) size * 2, 0.0f);
    const auto start = audio.getNumSamples() - size;
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = audio.getSample (channel, start + i);
    window.multiplyWithWindowingTable (data.data(), (size_t) size);
    // The second argument skips the negative frequencies; only the lower half is read below.
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    // Levels relative to the strongest bin below Nyquist, so the peak reads 0 dB; the -200 dB
    // floor keeps empty bins finite.
    const auto peakMagnitude = *std::max_element (data.begin(), data.begin() + size / 2);
    std::vector<float> decibels ((size_t) size / 2);
    for (size_t i = 0; i < decibels.size(); ++i)
        decibels[i] = juce::Decibels::gainToDecibels (data[i] / peakMagnitude, -200.0f);
    return decibels;
}
} // namespace

TEST (VoiceCoefficients, PlayerCountFollowsCoreDensityAndPerformanceMode)
{
    struct Case
    {
        float core, density, sectionSize;
        int mode, players;
    };

    // Core 0 gives one player whatever the density or mode. At core 3 with full density and
    // section size, each mode step removes two players. The last row must read density 2 as 1 and
    // mode 9 as 3.
    const Case cases[] = {
        { 3, 1.0f, 1.0f, 0, 8 }, { 3, 1.0f, 1.0f, 1, 6 }, { 3, 1.0f, 1.0f, 2, 4 }, { 3, 1.0f, 1.0f, 3, 2 },
        { 0, 1.0f, 1.0f, 0, 1 }, { 0, 0.0f, 0.0f, 0, 1 }, { 0, 0.5f, 0.66f, 3, 1 },
        { 1, 1.0f, 0.66f, 0, 3 }, { 2, 0.5f, 0.66f, 0, 3 },  // (5 - 1) · 0.5 = 2 → 3 players
        { 4, 0.0f, 0.66f, 0, 1 }, { 6, 1.0f, 0.66f, 0, 7 }, { 5, 0.625f, 0.66f, 0, 3 },  // 2.5 rounds to 2
        { 3, 2.0f, 1.0f, 9, 2 },  // clamped density and mode
    };

    for (const auto& c : cases)
    {
        VorlaneEngineParameters r;
        r.mainEnsembleCore = c.core;
        r.macroDensity = c.density;
        r.ensembleSectionSize = c.sectionSize;
        r.performanceMode = c.mode;
        EXPECT_EQ (startVoice (r).playerCount, c.players) << "core " << c.core << " density " << c.density << " mode " << c.mode;
    }
}

TEST (VoiceCoefficients, ReleaseTimeSpansThirtySecondsDownToThirtyFiveMilliseconds)
{
    // Longest: macroRelease 1.5 with gesture 4 reaches 30 s whatever the body.
    VorlaneEngineParameters longest;
    longest.macroRelease = 1.5f;
    longest.mainGesture = 4.0f / 6.0f;
    // releaseFactor multiplies the level once per sample. Over T seconds that gives
    // exp(-10.8197784), about -94 dB; at 30 s and 48 kHz it is exp(-7.5e-6) per sample.
    EXPECT_FLOAT_EQ (startVoice (longest).ampEnvelope.coefficients.releaseFactor, std::exp (-10.8197784f / (30.0f * (float) rate)));

    // Shortest: the 0.035 s floor.
    VorlaneEngineParameters shortest;
    shortest.macroRelease = 0.0f;
    shortest.mainGesture = 5.0f / 6.0f;
    shortest.gestureBodySend = 0.0f;
    shortest.gestureDamping = 1.0f;
    EXPECT_FLOAT_EQ (startVoice (shortest).ampEnvelope.coefficients.releaseFactor, std::exp (-10.8197784f / (0.035f * (float) rate)));

    // Out-of-range release values are clamped, never longer than 30 s.
    shortest.macroRelease = 7.0f;
    shortest.mainGesture = 4.0f / 6.0f;
    // A release macro of 7 gives the same 30 s as 1.5.
    EXPECT_FLOAT_EQ (startVoice (shortest).ampEnvelope.coefficients.releaseFactor, std::exp (-10.8197784f / (30.0f * (float) rate)));
}

TEST (VoiceCoefficients, TremoloOnlyWhereTheGestureHasAPulse)
{
    for (int gesture = 0; gesture <= 6; ++gesture)
    {
        VorlaneEngineParameters r;
        // The gesture is stored as a fraction of 6, so steps 0 to 6 map to 0, 1/6, and so on up to
        // 1.
        r.mainGesture = (float) gesture / 6.0f;
        r.gestureTremoloDepth = 1.0f;
        const auto depth = startVoice (r).tremoloDepth;

        // Gestures 0 and 5 must have no tremolo at all, whatever the depth setting; every other
        // gesture has some.
        if (gesture == 0 || gesture == 5)
            EXPECT_EQ (depth, 0.0f) << gesture;
        else
            EXPECT_GT (depth, 0.0f) << gesture;
    }

    VorlaneEngineParameters strongest;
    strongest.mainGesture = 0.5f;  // gesture 3
    strongest.gestureTremoloDepth = 1.0f;
    EXPECT_FLOAT_EQ (startVoice (strongest).tremoloDepth, 0.98f);
}

TEST (VoiceCoefficients, DetuneScaleIsTheSameAnOctaveAboveMiddleC)
{
    VorlaneEngineParameters r;
    r.ensembleRegisterSpread = 0.45f;
    // With a register spread of 0.45, notes 60 and 72 get the same detune scale; at full spread,
    // note 96 detunes wider than 60.
    EXPECT_FLOAT_EQ (startVoice (r, 60).detuneScale, startVoice (r, 72).detuneScale);

    r.ensembleRegisterSpread = 1.0f;
    EXPECT_GT (startVoice (r, 96).detuneScale, startVoice (r, 60).detuneScale);
}

TEST (VoiceCoefficients, OctaveDistributionChoosesSubOrUpperOctave)
{
    VorlaneEngineParameters r;
    r.ensembleOctaveDistribution = -1.0f;
    // Full sub octave gives a sub gain of 0.42 and no upper octave; the opposite end gives an
    // upper gain of 0.34 and no sub.
    auto voice = startVoice (r);
    EXPECT_FLOAT_EQ (voice.subOctaveGain, 0.42f);
    EXPECT_EQ (voice.upperOctaveGain, 0.0f);

    r.ensembleOctaveDistribution = 1.0f;
    voice = startVoice (r);
    EXPECT_EQ (voice.subOctaveGain, 0.0f);
    EXPECT_FLOAT_EQ (voice.upperOctaveGain, 0.34f);
}

TEST (VoiceSound, OnlyWholeRatiosRestartWithoutAStep)
{
    // Every partial restarts with its player's cycle, so the spectrum is
    // harmonic whatever the ratios are; what a ratio changes is the step at
    // each restart. At whole ratios (neutral tension, contact and
    // inharmonicity) there is none and nothing sounds above the third
    // harmonic but the faint bow partial near the seventh; ratios pulled off
    // the whole numbers add a step, heard as harmonics 4 to 6.
    const auto render = [] (const VorlaneEngineParameters& record) {
        auto engine = makeEngine (rate);
        noteOn (*engine, record, 57);
        // Renders 65536 samples of A3 and analyses the last 32768, well past the attack.
        return spectrumDecibels (renderEngine (*engine, record, 1 << 16), 0, 15);
    };
    const auto harmonicLevel = [] (const std::vector<float>& spectrum, int harmonic) {
        // The bin width is 48000 / 32768 ≈ 1.465 Hz, so harmonic 1 falls at bin 150. The search
        // spans ±3 bins to cover the seat's slight detune.
        const auto bin = (int) std::round (220.0 * harmonic / (rate / (1 << 15)));
        return *std::max_element (spectrum.begin() + bin - 3, spectrum.begin() + bin + 4);  // A3, a few cents off
    };

    const auto neutral = render (plainRecord());
    // Exactly 0 dB means the fundamental holds the strongest bin of the spectrum.
    EXPECT_EQ (harmonicLevel (neutral, 1), 0.0f);
    EXPECT_GT (harmonicLevel (neutral, 2), -35.0f);
    EXPECT_GT (harmonicLevel (neutral, 3), -45.0f);
    for (const auto harmonic : { 4, 5, 6 })
        EXPECT_LT (harmonicLevel (neutral, harmonic), -80.0f) << harmonic;

    // Each entry moves one setting that pulls the ratios off whole numbers; harmonics 4 and 5 must
    // then rise at least 12 dB above the neutral sound.
    const std::pair<const char*, void (*) (VorlaneEngineParameters&)> offWhole[] = {
        { "inharmonicity", [] (VorlaneEngineParameters& r) { r.shapeInharmonicity = 1.0f; } },
        { "contact", [] (VorlaneEngineParameters& r) { r.gestureContactPosition = 1.0f; } },
    };
    for (const auto& [name, change] : offWhole)
    {
        auto record = plainRecord();
        change (record);
        const auto spectrum = render (record);
        EXPECT_GT (harmonicLevel (spectrum, 4), harmonicLevel (neutral, 4) + 12.0f) << name;
        EXPECT_GT (harmonicLevel (spectrum, 5), harmonicLevel (neutral, 5) + 12.0f) << name;
    }
}

TEST (VoiceSound, OnePlayerSitsExactlyInTheCentre)
{
    auto engine = makeEngine (rate);
    auto record = plainRecord();
    // Wide section, random seats and humanize are all at full, yet with plainRecord's single
    // player the two channels must match within 2e-6 of the level plus 1e-7.
    record.ensembleSectionWidth = 1.0f;
    record.ensembleSeatRandomness = 1.0f;
    record.gestureHumanize = 1.0f;
    noteOn (*engine, record, 64);
    const auto audio = renderEngine (*engine, record, 24000);

    ASSERT_GT (peak (audio), 0.01f);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_NEAR (audio.getSample (0, i), audio.getSample (1, i), 2.0e-6f * std::abs (audio.getSample (0, i)) + 1.0e-7f) << i;
}

TEST (VoiceSound, ALongReleaseThinsOutToFourTwoAndOnePlayers)
{
    auto engine = makeEngine (rate);
    VorlaneEngineParameters record;
    // Core 3, full density, full section size and mode 0 give eight players, as the player-count
    // cases show; the long release leaves time to watch the count fall.
    record.mainEnsembleCore = 3.0f;
    record.macroDensity = 1.0f;
    record.ensembleSectionSize = 1.0f;
    record.performanceMode = 0;
    record.macroRelease = 1.0f;
    noteOn (*engine, record, 60);
    renderEngine (*engine, record, 20000);
    ASSERT_EQ (engine->getVoice (0).soundingPlayers, 8);
    noteOff (*engine, record, 60);

    std::vector<std::pair<float, int>> seen;  // level, players
    while (engine->getVoice (0).active)
    {
        // One sample at a time, so every level and player count of the release is seen; a player
        // count of 1 must hold below level 0.01, 2 below 0.04, 4 below 0.14, and 8 above that.
        renderEngine (*engine, record, 1);
        const auto& voice = engine->getVoice (0);
        // The last sample may end the voice; its state then belongs to no release and is skipped.
        if (voice.active)
            seen.emplace_back (voice.ampEnvelope.level, voice.soundingPlayers);
    }

    for (const auto& [level, players] : seen)
    {
        const auto expected = level < 0.01f ? 1 : level < 0.04f ? 2 : level < 0.14f ? 4 : 8;
        ASSERT_EQ (players, expected) << level;
    }
}

TEST (VoiceFilter, DampingFollowsModelAndResonance)
{
    // A sine at the cutoff through the 12 dB low pass comes out at 1/k.
    VorlaneVoice voice;

    // Feeds a 1 kHz sine at amplitude 0.001 through one stage set to 1 kHz, and reads the peak
    // over the second half of the one-second run, after the stage has settled. Divided by the
    // input amplitude, this gives the gain. Model 0 gives 1/2 with no resonance and 1/0.34 at full
    // resonance, and the models must rank 1 above 2 above 0.
    auto gainAtCutoff = [&voice] (int model, float resonance)
    {
        VoiceFilters::StateVariableFilter first, second;
        float peakLevel = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const auto x = std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
            const auto y = voice.filters.processStage ((float) x * 0.001f, first, second, 1000.0f, resonance, 0.0f, model, 0, 0, rate);
            if (i > 24000)
                peakLevel = std::max (peakLevel, std::abs (y));
        }
        return peakLevel / 0.001f;
    };

    EXPECT_NEAR (gainAtCutoff (0, 0.0f), 1.0f / 2.0f, 0.01f);
    EXPECT_NEAR (gainAtCutoff (0, 1.0f), 1.0f / 0.34f, 0.05f);
    EXPECT_GT (gainAtCutoff (1, 1.0f), 8.0f);  // ladder at full resonance: damping 0.08
    EXPECT_GT (gainAtCutoff (1, 1.0f), gainAtCutoff (2, 1.0f));
    EXPECT_GT (gainAtCutoff (2, 1.0f), gainAtCutoff (0, 1.0f));
}

TEST (VoiceFilter, CutoffStopsAtPointFourTwoOfTheSampleRate)
{
    VorlaneVoice voice;
    auto run = [&voice] (float cutoff, double sampleRate)
    {
        VoiceFilters::StateVariableFilter first, second;
        juce::Random random (5);
        std::vector<float> out;
        for (int i = 0; i < 512; ++i)
            out.push_back (voice.filters.processStage (random.nextFloat() * 2.0f - 1.0f, first, second, cutoff, 0.3f, 0.5f, 1, 0, 1,
                                                     sampleRate));
        return out;
    };

    // 0.42 · 44100 = 18522 Hz: 20 kHz and 1 MHz must give output identical to 18522 Hz, and 5 Hz
    // identical to 18 Hz, the lower stop. The fixed random seed gives both runs the same input.
    EXPECT_EQ (run (20000.0f, 44100.0), run (18522.0f, 44100.0));
    EXPECT_EQ (run (1.0e6f, 44100.0), run (18522.0f, 44100.0));
    EXPECT_EQ (run (5.0f, 44100.0), run (18.0f, 44100.0));
    // At a 1000 Hz rate the stage computes as if at 8000 Hz, so 5 kHz stops at 0.42 · 8000 = 3360
    // Hz.
    EXPECT_EQ (run (5000.0f, 1000.0), run (3360.0f, 8000.0));  // the kernel never runs below 8000 Hz
}

TEST (VoiceFilter, LowPassIntoHighPassGivesABand)
{
    VorlaneVoice voice;
    auto bandGain = [&voice] (double hz)
    {
        VoiceFilters::StateVariableFilter a1, a2, b1, b2;
        float peakLevel = 0.0f;
        for (int i = 0; i < 24000; ++i)
        {
            const auto x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
            const auto low = voice.filters.processStage (x, a1, a2, 2000.0f, 0.0f, 0.0f, 0, 0, 1, rate);
            // A low pass at 2 kHz followed by a mode 2 stage at 500 Hz: 1 kHz must pass above 0.3,
            // while 60 Hz and 16 kHz must stay below 0.02.
            const auto band = voice.filters.processStage (low, b1, b2, 500.0f, 0.0f, 0.0f, 0, 2, 1, rate);
            if (i > 12000)
                peakLevel = std::max (peakLevel, std::abs (band));
        }
        return peakLevel;
    };

    EXPECT_GT (bandGain (1000.0), 0.3f);
    EXPECT_LT (bandGain (60.0), 0.02f);
    EXPECT_LT (bandGain (16000.0), 0.02f);
}

TEST (VoiceFilter, SerialRoutingChainsTheFiltersAndParallelAddsThem)
{
    // Filter one a low pass at 300 Hz, filter two a high pass at 3 kHz: in
    // series almost nothing passes, side by side both bands do.
    auto render = [] (int routing, float balance)
    {
        auto engine = makeEngine (rate);
        VorlaneEngineParameters record;
        record.filter1Enabled = record.filter2Enabled = true;
        record.filterRouting = routing;
        record.filterBalance = balance;
        record.filter1Cutoff = 300.0f;
        record.filter1Slope = record.filter2Slope = 1;
        record.filter2Cutoff = 3000.0f;
        record.filter2Mode = 2;
        record.filter1KeyTrack = record.filter2KeyTrack = 0.0f;
        record.filter1Velocity = 0.0f;
        noteOn (*engine, record, 57);
        const auto audio = renderEngine (*engine, record, 24000);
        // The RMS is read over samples 12000 to 24000, after the note's onset. In series (routing
        // 0) it must stay under 5 % of the side-by-side sum (routing 1, balance 0.5).
        return audio.getRMSLevel (0, 12000, 12000);
    };

    const auto serial = render (0, 1.0f);
    const auto parallel = render (1, 0.5f);
    EXPECT_LT (serial, 0.05f * parallel);
    EXPECT_GT (parallel, 0.01f);
}

TEST (VoiceFilter, ANewModeRestartsTheFiltersAndFadesThemIn)
{
    VorlaneEngineParameters record;
    record.filter1Enabled = true;
    auto voice = startVoice (record);
    // The filter fade starts at 0 on every new note and aims at 1.
    EXPECT_EQ (voice.filters.enableGain[0], 0.0f);  // every note fades its filters in
    EXPECT_EQ (voice.filters.enableTarget[0], 1.0f);

    SineTable sine;
    juce::Random random (1);
    // Refilled for every chunk, but only passed on when the voice draws noise.
    float white[VorlaneVoice::maxChunk];
    for (int i = 0; i < 4800; i += VorlaneVoice::maxChunk)
    {
        // 4800 samples, 0.1 s, in chunks of at most maxChunk: enough for the fade to pass 0.99 and
        // for the filter state to hold signal.
        const auto count = voice.beginChunk (VorlaneVoice::maxChunk);
        for (auto& w : white)
            w = VorlaneVoice::drawUniform (random);
        voice.renderChunk (sine, count, voice.drawsNoise() ? white : nullptr);
    }
    ASSERT_GT (voice.filters.enableGain[0], 0.99f);
    ASSERT_NE (voice.filters.states[0].s2, 0.0f);

    voice.updateForBlock (record, rate, 0.0f);  // same configuration: nothing restarts
    EXPECT_GT (voice.filters.enableGain[0], 0.99f);

    record.filter1Mode = 3;
    // A new filter mode sets the fade back to 0 and empties the state of every stage, so no old
    // state is heard through the new mode.
    voice.updateForBlock (record, rate, 0.0f);
    EXPECT_EQ (voice.filters.enableGain[0], 0.0f);
    for (const auto& state : voice.filters.states)
        EXPECT_EQ (state.s1 + state.s2, 0.0f);
}

TEST (VoiceFilter, DisabledFiltersLeaveTheSoundUntouched)
{
    auto render = [] (bool enabled, float cutoff, int mode)
    {
        auto engine = makeEngine (rate);
        VorlaneEngineParameters record;
        record.filter1Enabled = record.filter2Enabled = enabled;
        record.filter1Cutoff = record.filter2Cutoff = cutoff;
        record.filter1Mode = record.filter2Mode = mode;
        record.filter1Slope = 1;
        record.filterLowFocus = 1.0f;
        record.filterAirDamping = 1.0f;
        noteOn (*engine, record, 60);
        return renderEngine (*engine, record, 4800);
    };

    // With the filters off, a 200 Hz mode 3 filter must give output identical, sample for sample,
    // to a 10 kHz mode 0 one: disabled settings never reach the signal.
    const auto reference = render (false, 10000.0f, 0);
    const auto otherSettings = render (false, 200.0f, 3);
    ASSERT_GT (peak (reference), 0.01f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
            ASSERT_EQ (reference.getSample (c, i), otherSettings.getSample (c, i)) << i;

    // Switched on, the same 200 Hz low pass darkens the voice audibly.
    const auto filtered = render (true, 200.0f, 0);
    EXPECT_LT (filtered.getRMSLevel (0, 2400, 2400), 0.5f * reference.getRMSLevel (0, 2400, 2400));
}

TEST (VoiceSound, StaysFiniteAndSoundingOverRandomSettings)
{
    // The fixed seed makes each of the 60 trials the same on every run.
    juce::Random random (2024);

    for (int trial = 0; trial < 60; ++trial)
    {
        VorlaneEngineParameters r;
        // Writes the record as an array of floats up to filter1Enabled; this holds only while
        // every member before that one is a float.
        auto* fields = reinterpret_cast<float*> (&r);
        const auto numFloats = (int) (offsetof (VorlaneEngineParameters, filter1Enabled) / sizeof (float));

        // Wild values, including out of range, in every float field of the
        // macro, ensemble, gesture, shape and envelope groups.
        for (int i = 0; i < numFloats; ++i)
            fields[i] = random.nextFloat() * 3.0f - 1.0f;

        // Cores from -1 to 7, and enum fields from -1 to one past their range, test how they are
        // clamped.
        r.mainEnsembleCore = (float) random.nextInt (9) - 1.0f;
        r.filter1Enabled = random.nextBool();
        r.filter2Enabled = random.nextBool();
        r.filterRouting = random.nextInt (5) - 1;
        r.filter1Model = random.nextInt (5) - 1;
        r.filter2Model = random.nextInt (5) - 1;
        r.filter1Mode = random.nextInt (6) - 1;
        r.filter2Mode = random.nextInt (6) - 1;
        r.filter1Slope = random.nextInt (3);
        r.filter2Slope = random.nextInt (3);
        r.filter1Cutoff = random.nextFloat() * 30000.0f;
        r.filter2Cutoff = random.nextFloat() * 30000.0f;
        r.filter1Resonance = random.nextFloat() * 1.5f;
        r.filter2Resonance = random.nextFloat() * 1.5f;
        r.filter1Drive = r.filter2Drive = random.nextFloat();
        r.filter1EnvAmount = random.nextFloat() * 2.0f - 1.0f;
        r.filterEnvAttack = random.nextFloat() * 10.0f;
        r.filterFormantShift = random.nextFloat() * 60.0f - 30.0f;
        r.filterLowFocus = random.nextFloat() * 2.0f - 1.0f;
        r.filterAirDamping = random.nextFloat();
        r.filterStereo = random.nextFloat();
        r.filterMotion = random.nextFloat();
        r.performanceMode = random.nextInt (4);

        // The rates take turns: 8000, 48000 and 192000 Hz.
        const auto sampleRate = trial % 3 == 0 ? 8000.0 : (trial % 3 == 1 ? 48000.0 : 192000.0);
        auto engine = makeEngine (sampleRate);
        // An output gain of 2.8184 is +9 dB, with every macro at full.
        engine->setSmoothedTargets (2.8184f, 1.0f, 1.0f, 1.0f, 1.0f);
        for (int n = 0; n < 6; ++n)
            noteOn (*engine, r, random.nextInt (128), 1, (juce::uint8) random.nextInt ({ 1, 128 }));
        engine->handleMidiMessage (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), r);

        auto audio = renderEngine (*engine, r, 4000);
        for (int n = 0; n < 128; ++n)
            noteOff (*engine, r, n);
        // The release's 4000 samples are added onto the first 4000 rather than appended, so a
        // non-finite value in either half shows in the sum.
        audio.addFrom (0, 0, renderEngine (*engine, r, 4000), 0, 0, 4000);

        ASSERT_TRUE (allFinite (audio)) << "trial " << trial;
        // Wild settings are clamped, never a reason to drop a voice: only a
        // voice whose output is no longer finite goes silent.
        ASSERT_GT (peak (audio), 1.0e-6f) << "trial " << trial;
    }
}

// The saturating stages' tanh (the players' and filters' drives, the master
// stage) against the library's, in double: a faster form that drifts from it
// shows here before it shows as a sound.
TEST (Saturation, FollowsTheLibraryTanhWithinItsBound)
{
    std::vector<float> inputs;
    // 480001 evenly spaced inputs, then tiny values growing by 1.37 per step in both signs, then a
    // few single points.
    for (int i = -240000; i <= 240000; ++i)
        inputs.push_back ((float) i * 5.0e-5f);                  // −12..12 in fine steps
    for (float x = 1.0e-30f; x < 1.0f; x *= 1.37f)
        inputs.insert (inputs.end(), { x, -x });                 // the quiet end, where precision matters
    inputs.insert (inputs.end(), { 0.3f, -0.3f, std::nextafter (0.3f, 0.0f), 9.0f, 1.0e6f, -1.0e6f });

    auto outputs = inputs;
    // The whole array, an odd count, goes through in one call.
    Saturation::tanhInPlace (outputs.data(), (int) outputs.size());

    double worstAbsolute = 0.0, worstRelative = 0.0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const auto exact = std::tanh ((double) inputs[i]);
        const auto error = std::abs ((double) outputs[i] - exact);
        worstAbsolute = std::max (worstAbsolute, error);
        // Input 0 has an exact result of 0, so it counts only towards the absolute error.
        if (exact != 0.0)
            worstRelative = std::max (worstRelative, error / std::abs (exact));
    }

    EXPECT_LT (worstAbsolute, 1.5e-7);
    EXPECT_LT (worstRelative, 4.0e-7);

    // Not-a-number gives 0, infinities ±1, and every count of values is covered.
    float odd[5] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), 0.5f, -0.5f };
    // Not-a-number must come out as 0, infinities as ±1, and ordinary values next to them must
    // stay exact.
    Saturation::tanhInPlace (odd, 5);
    EXPECT_EQ (odd[0], 0.0f);
    EXPECT_EQ (odd[1], 1.0f);
    EXPECT_EQ (odd[2], -1.0f);
    EXPECT_NEAR (odd[3], std::tanh (0.5f), 1.0e-7f);
    EXPECT_NEAR (odd[4], -std::tanh (0.5f), 1.0e-7f);
}
