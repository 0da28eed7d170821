// What a musician hears in a clean voice: no DC from the restarting partials
// (and a sub octave that sounds at half the fundamental), releases that thin
// out without clicks, and times that hold at high sample rates.

#include "EngineTestSupport.h"
#include "SignalMeasures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// The level of `frequency` in `audio`, as the amplitude of a sine (Goertzel over whole cycles).
double levelAt (const juce::AudioBuffer<float>& audio, int channel, int start, double frequency, double sampleRate)
{
    const auto cycles = std::floor ((audio.getNumSamples() - start) * frequency / sampleRate);
    const auto length = (int) (cycles * sampleRate / frequency);
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto angle = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        re += audio.getSample (channel, start + i) * std::cos (angle);
        im += audio.getSample (channel, start + i) * std::sin (angle);
    }
    return 2.0 * std::sqrt (re * re + im * im) / length;
}
} // namespace

TEST (VoiceCleanliness, NoPartialRowCarriesDc)
{
    struct Case
    {
        const char* name;
        std::function<void (VorlaneEngineParameters&)> set;
    };

    const Case cases[] = {
        { "plain", [] (VorlaneEngineParameters&) {} },
        { "sub octave", [] (VorlaneEngineParameters& r) { r.ensembleOctaveDistribution = -1.0f; } },
        { "cavity", [] (VorlaneEngineParameters& r) { r.shapeCavity = 1.0f; r.shapeInharmonicity = 0.6f; } },
        { "wood", [] (VorlaneEngineParameters& r) { r.shapeWood = 1.0f; } },
        { "metal", [] (VorlaneEngineParameters& r) { r.shapeMetal = 1.0f; } },
        { "glass and crystal", [] (VorlaneEngineParameters& r) { r.shapeGlass = 1.0f; r.shapeCrystal = 1.0f; } },
        { "shimmer and frost", [] (VorlaneEngineParameters& r) { r.shapeShimmer = 1.0f; r.shapeFrost = 1.0f; } },
        { "bow, scrape and grain", [] (VorlaneEngineParameters& r) { r.gestureBowNoise = 1.0f; r.gestureScrape = 1.0f; r.gestureGrain = 1.0f; } },
        { "inharmonic and tense", [] (VorlaneEngineParameters& r) { r.shapeInharmonicity = 1.0f; r.macroTension = 1.0f; r.ensembleResonanceVariation = 1.0f; } },
        { "full ensemble", [] (VorlaneEngineParameters& r) { r.mainEnsembleCore = 3.0f; r.macroDensity = 1.0f; r.ensembleOctaveDistribution = -0.6f; r.shapeCavity = 0.8f; r.shapeWood = 0.7f; } },
    };

    for (const auto& c : cases)
    {
        auto record = steadyRecord();
        c.set (record);
        auto engine = makeEngine (48000.0);
        noteOn (*engine, record, 45);
        const auto audio = renderEngine (*engine, record, 48000);
        EXPECT_LT (dcShareOfRms (audio, 12000), 0.001) << c.name;
    }
}

TEST (VoiceCleanliness, TheSubOctaveSoundsAtHalfTheFundamental)
{
    auto record = steadyRecord();
    record.ensembleOctaveDistribution = -1.0f;  // sub octave gain 0.42
    auto engine = makeEngine (48000.0);
    noteOn (*engine, record, 57);               // A3, 220 Hz (a few cents off by the seat)
    const auto audio = renderEngine (*engine, record, 96000);
    const auto& voice = engine->getVoice (0);
    const auto f0 = (double) voice.players.phaseIncrement[0] * 48000.0;

    const auto fundamental = levelAt (audio, 0, 24000, f0, 48000.0);
    const auto sub = levelAt (audio, 0, 24000, f0 / 2.0, 48000.0);
    EXPECT_GT (fundamental, 0.01);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (sub / fundamental), juce::Decibels::gainToDecibels (0.42), 1.5);
}

TEST (VoiceCleanliness, NoFactoryPresetCarriesDcInAChord)
{
    const VorlaneMervaAudioProcessor source;
    const auto& bank = source.getFactoryPresets();

    for (size_t entry = 0; entry < bank.size(); entry += testing_support::sanitizerSweepStride)
    {
        PreparedProcessor host (48000.0, 512);
        host.processor.applyPresetData (bank[entry]);
        juce::MidiBuffer chord;
        for (const auto note : { 48, 52, 55, 60, 64 })
            chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        // Held for 5 s; the last 4 s measured, long enough that the slow
        // movements of a modulated sound do not pass for DC.
        const auto audio = host.render (470, chord);
        EXPECT_LT (dcShareOfRms (audio, 48000), 0.01) << bank[entry].name;
    }
}

TEST (VoiceCleanliness, AReleaseThinsOutWithoutClicks)
{
    // "Vorlane Grand Merva" with every effect off: the release tail is exposed.
    PreparedProcessor host (48000.0, 512);
    const auto& bank = host.processor.getFactoryPresets();
    const auto grand = std::find_if (bank.begin(), bank.end(), [] (const auto& p) { return p.name == "Vorlane Grand Merva"; });
    ASSERT_NE (grand, bank.end());
    host.processor.applyPresetData (*grand);
    for (const auto* id : { "chorus", "ensemble", "dimension", "reverb", "delayEnabled", "sparkleGlowEnabled" })
        setParameter (host.processor, id, 0.0f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
    host.render (100, midi);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
    const auto tail = host.render (1200, midi);  // 12.8 s of release

    // The second difference of a smooth tail stays near its surrounding level;
    // a player stopping mid-cycle makes it jump.
    const auto window = 480;  // 10 ms on each side
    double worst = 0.0;
    const auto& x = tail;
    std::vector<double> d2 ((size_t) x.getNumSamples(), 0.0);
    for (int i = 2; i < x.getNumSamples(); ++i)
        d2[(size_t) i] = std::abs ((double) x.getSample (0, i) - 2.0 * x.getSample (0, i - 1) + x.getSample (0, i - 2));

    for (int i = window + 2; i < x.getNumSamples() - window; ++i)
    {
        if (std::abs (x.getSample (0, i)) < 1.0e-6f)
            continue;

        double energy = 0.0;
        for (int k = i - window; k <= i + window; k += 8)
            energy += d2[(size_t) k] * d2[(size_t) k];
        const auto local = std::sqrt (energy / (2 * window / 8 + 1));
        if (local > 0.0)
            worst = std::max (worst, d2[(size_t) i] / local);
    }

    EXPECT_LT (worst, 12.0);
}

TEST (VoiceCleanliness, LongEnvelopeTimesHoldAtEverySampleRate)
{
    struct Case
    {
        const char* name;
        float macroAttack, macroRelease;
        int gesture;  // on the seven-step scale
        bool measureRelease;
        double seconds;
    };

    // A 30 s release (release macro 1.5, gesture "Swell") and a 4 s attack
    // (attack macro 1, full bloom, "Swell": 7.72 · 0.45 · 1.34 / 0.999 s, capped at 4).
    for (const auto& c : { Case { "release", 0.0f, 1.5f, 4, true, 30.0 }, Case { "attack", 1.0f, 0.5f, 4, false, 4.0 } })
    {
        for (const auto rate : { 48000.0, 192000.0 })
        {
            VorlaneEngineParameters record;
            record.mainGesture = (float) c.gesture / 6.0f;
            record.macroAttack = c.macroAttack;
            record.macroRelease = c.macroRelease;
            record.gestureBloomTime = 1.0f;
            auto engine = makeEngine (rate);
            noteOn (*engine, record, 60);

            const auto& voice = engine->getVoice (0);
            long samples = 0;

            if (c.measureRelease)
            {
                renderEngine (*engine, record, (int) rate);  // the attack is over
                noteOff (*engine, record, 60);
                while (voice.active)
                {
                    renderEngine (*engine, record, 64);
                    samples += 64;
                }
            }
            else
            {
                while (voice.ampEnvelope.level < 1.0)
                {
                    renderEngine (*engine, record, 64);
                    samples += 64;
                }
            }

            // Within one render block and 0.05 % of the time.
            EXPECT_NEAR ((double) samples / rate, c.seconds, c.seconds * 0.0005 + 64.0 / rate) << c.name << " at " << rate;
        }
    }
}
