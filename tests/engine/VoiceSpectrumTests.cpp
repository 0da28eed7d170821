// What the spectrum of the sound shows: how far the content that is not a
// harmonic of a high note (aliases of partials folded back from above
// Nyquist) lies below its harmonics, and how little DC a busy phrase leaves
// in each factory preset.

#include "EngineTestSupport.h"
#include "SignalMeasures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Bins on either side of a harmonic's centre that count as the harmonic: the
// window's main lobe and three bins more for the fraction of a bin the centre
// falls between.
constexpr int harmonicHalfWidthBins = blackmanHarris7HalfWidthBins + 3;

// The power of everything between 20 Hz and 20 kHz that is not a harmonic of
// `fundamentalHz`, in dB below the power of the harmonics up to Nyquist, over
// the largest power-of-two stretch of `audio` from `start` on. Both channels count.
double nonHarmonicContentDb (const juce::AudioBuffer<float>& audio, int start, double fundamentalHz, double sampleRate)
{
    const auto length = (int) juce::nextPowerOfTwo (audio.getNumSamples() - start + 1) / 2;
    const auto window = cosineSumWindow (length, blackmanHarris7);
    const auto binWidth = sampleRate / length;

    std::vector<double> power ((size_t) length / 2 + 1, 0.0);
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto channelPower = powerSpectrum (audio, c, start, window);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += channelPower[k];
    }

    std::vector<bool> harmonic (power.size(), false);
    for (int h = 1; h * fundamentalHz <= sampleRate / 2; ++h)
    {
        const auto centre = (int) std::lround (h * fundamentalHz / binWidth);
        for (int k = centre - harmonicHalfWidthBins; k <= centre + harmonicHalfWidthBins; ++k)
            if (k >= 0 && k < (int) power.size())
                harmonic[(size_t) k] = true;
    }

    double harmonicPower = 0.0, otherPower = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
    {
        const auto frequency = (double) k * binWidth;
        if (harmonic[k])
            harmonicPower += power[k];
        else if (frequency >= 20.0 && frequency <= 20000.0)
            otherPower += power[k];
    }

    return 10.0 * std::log10 (harmonicPower / std::max (otherPower, 1.0e-300));
}

// A steady note with brightness and air all the way up: every partial the
// voice adds, the highest ones included.
VorlaneEngineParameters neutralBrightRecord()
{
    auto r = steadyRecord();
    r.macroBrightness = 1.0f;
    r.macroAir = 1.0f;
    return r;
}

// The non-harmonic content of one steady note of `record`, rendered in host
// blocks of 512, measured from 1 s on (past the attack) for 1.4 to 1.5 s.
double noteNonHarmonicContentDb (const VorlaneEngineParameters& record, int note, double sampleRate)
{
    // The master stage follows the record's macros, as the processor sets it.
    auto engine = makeEngine (sampleRate);
    engine->setSmoothedTargets (record.outputGain, record.macroBrightness, record.macroAir, record.macroDynamics,
                                record.macroTension);
    noteOn (*engine, record, note);

    const auto settle = (int) sampleRate;
    const auto length = juce::nextPowerOfTwo ((int) (1.2 * sampleRate));
    const auto audio = renderEngine (*engine, record, settle + length, 2, 512);

    // The seat detunes the player a little from the tempered pitch.
    const auto voice = voiceIndexOf (*engine, note);
    const auto fundamental = (double) engine->getVoice (voice).players.phaseIncrement[0] * sampleRate;
    return nonHarmonicContentDb (audio, settle, fundamental, sampleRate);
}

// 3.6 s of short notes (0.15 to 0.4 s, a new one every 90 ms, so three or
// four sound at once) leaping over C2..C7 at varied velocities. Longer
// phrases give much the same figures and cost more than a test can.
juce::MidiBuffer busyPhrase (double sampleRate)
{
    juce::MidiBuffer phrase;
    for (int i = 0; i < 36; ++i)
    {
        const auto note = 36 + (i * 23) % 61;
        const auto velocity = (juce::uint8) (30 + (i * 41) % 97);
        const auto start = (int) (i * 0.09 * sampleRate);
        const auto length = (int) ((0.15 + 0.05 * (i % 6)) * sampleRate);
        phrase.addEvent (juce::MidiMessage::noteOn (1, note, velocity), start);
        phrase.addEvent (juce::MidiMessage::noteOff (1, note), start + length);
    }
    return phrase;
}
} // namespace

TEST (VoiceSpectrum, TheNonHarmonicMeasureReadsKnownLines)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        double lineHz;       // a line that is not a harmonic; 0 for none
        double lineBelowDb;  // its power below the harmonics'
        bool counted;        // whether it lies between 20 Hz and 20 kHz
    };

    // Harmonics of 1046.5 Hz up to Nyquist at 1/k, and one more line.
    const Case cases[] = {
        { "harmonics only", 44100.0, 0.0, 0.0, false },
        { "a line between harmonics", 44100.0, 2617.0, 60.0, true },
        { "a line 15 Hz above a harmonic", 44100.0, 3 * 1046.5 + 15.0, 100.0, true },
        { "an alias of the 24th harmonic", 44100.0, 44100.0 - 24 * 1046.5, 120.0, true },
        { "a line above 20 kHz", 192000.0, 25000.0, 40.0, false },
    };

    const auto fundamental = 1046.5;
    const auto length = 65536;

    for (const auto& c : cases)
    {
        double harmonicPower = 0.0;
        for (int h = 1; h * fundamental <= c.sampleRate / 2; ++h)
            harmonicPower += 0.5 * (0.5 / h) * (0.5 / h);
        const auto lineAmplitude = std::sqrt (2.0 * harmonicPower * std::pow (10.0, -c.lineBelowDb / 10.0));

        juce::AudioBuffer<float> audio (2, length);
        for (int i = 0; i < length; ++i)
        {
            const auto t = i / c.sampleRate;
            double x = 0.0;
            for (int h = 1; h * fundamental <= c.sampleRate / 2; ++h)
                x += 0.5 / h * std::sin (juce::MathConstants<double>::twoPi * h * fundamental * t + h);
            if (c.lineHz > 0.0)
                x += lineAmplitude * std::sin (juce::MathConstants<double>::twoPi * c.lineHz * t);
            audio.setSample (0, i, (float) x);
            audio.setSample (1, i, (float) x);
        }

        const auto measured = nonHarmonicContentDb (audio, 0, fundamental, c.sampleRate);
        if (c.counted)
            EXPECT_NEAR (measured, c.lineBelowDb, 0.5) << c.name;
        else
            EXPECT_GT (measured, 130.0) << c.name;
    }
}

// What folds back from above Nyquist (the rows' restarts, the partials near
// Nyquist, the master saturation) stays 75 dB below the harmonics of the
// highest notes at 44.1 kHz.
TEST (VoiceSpectrum, HighNotesKeepAliasesFarBelowTheirHarmonics)
{
    struct Case
    {
        const char* name;
        int note;
    };

    for (const auto& c : { Case { "C6", 84 }, Case { "C7", 96 }, Case { "G7", 103 } })
        EXPECT_GE (noteNonHarmonicContentDb (neutralBrightRecord(), c.note, 44100.0), 75.0) << c.name;
}

// A busy phrase over the keyboard, releases included, leaves less than 0.5 %
// of its RMS as DC in every factory preset: the drives' DC is taken out as
// it is made, notes that come and go included.
TEST (VoiceSpectrum, NoFactoryPresetCarriesDcInABusyPhrase)
{
    const VorlaneMervaAudioProcessor source;
    const auto& bank = source.getFactoryPresets();

    for (size_t entry = 0; entry < bank.size(); entry += testing_support::sanitizerSweepStride)
    {
        const auto& preset = bank[entry];
        PreparedProcessor host (48000.0, 512);
        host.processor.applyPresetData (preset);

        // The phrase and about 1 s of its tails.
        const auto audio = host.renderPhrase (420, busyPhrase (host.rate));
        EXPECT_LT (dcShareOfRms (audio), 0.005) << preset.name;
    }
}
