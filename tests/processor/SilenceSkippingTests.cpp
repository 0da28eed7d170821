// Inaudible release tails ending early and silent effects sleeping, through
// the whole processor: nothing audible changes, and a long silence leaves no
// trace on the next note.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace testing_support;

namespace
{
float worstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

// A chord and a short melody, then their tails, then a note again.
juce::MidiBuffer phraseWithLongTails (double rate)
{
    juce::MidiBuffer phrase;
    const auto at = [rate] (double seconds) { return (int) (seconds * rate); };
    for (const auto note : { 48, 55, 64 })
    {
        phrase.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), at (0.0));
        phrase.addEvent (juce::MidiMessage::noteOff (1, note), at (0.8));
    }
    for (int k = 0; k < 4; ++k)
    {
        phrase.addEvent (juce::MidiMessage::noteOn (1, 72 + 2 * k, (juce::uint8) 90), at (1.0 + 0.2 * k));
        phrase.addEvent (juce::MidiMessage::noteOff (1, 72 + 2 * k), at (1.15 + 0.2 * k));
    }
    phrase.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), at (9.0));
    phrase.addEvent (juce::MidiMessage::noteOff (1, 60), at (9.5));
    return phrase;
}
} // namespace

// Every factory preset: the phrase rendered with the skipping on and off
// agrees within -120 dB of full scale, sample for sample.
TEST (SilenceSkipping, ChangesNothingAudibleInAnyFactoryPreset)
{
    const VorlaneMervaAudioProcessor source;
    const auto& bank = source.getFactoryPresets();

    for (size_t entry = 0; entry < bank.size(); entry += sanitizerSweepStride)
    {
        PreparedProcessor skipping, running;
        running.processor.setSkipsSilence (false);
        for (auto* host : { &skipping, &running })
            host->processor.applyPresetData (bank[entry]);

        const auto phrase = phraseWithLongTails (skipping.rate);
        const auto blocks = (int) (11.0 * skipping.rate / skipping.block);
        EXPECT_LT (worstDifference (skipping.renderPhrase (blocks, phrase), running.renderPhrase (blocks, phrase)), 1.0e-6f)
            << bank[entry].name;
    }
}

// An hour of silence after a note, then a note: it sounds as the same note
// after a minute's pause. The effects' LFOs ran on meanwhile, so the two
// agree in level, not sample for sample; the wake itself is continuous with
// the silence before it.
TEST (SilenceSkipping, AnHourOfSilenceLeavesNoTrace)
{
    PreparedProcessor afterAnHour, afterAMinute;
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    note.addEvent (juce::MidiMessage::noteOff (1, 60), 24000);

    const auto blocksPerMinute = (int) (60.0 * afterAnHour.rate / afterAnHour.block);
    afterAnHour.renderPhrase (blocksPerMinute, note);
    afterAMinute.renderPhrase (blocksPerMinute, note);
    EXPECT_EQ (peak (afterAnHour.render (59 * blocksPerMinute)), 0.0f);

    const auto blocks = (int) (afterAnHour.rate / afterAnHour.block);
    const auto late = afterAnHour.renderPhrase (blocks, note);
    const auto soon = afterAMinute.renderPhrase (blocks, note);
    EXPECT_GT (peak (late), 0.01f);
    EXPECT_LT (std::abs (late.getRMSLevel (0, 0, late.getNumSamples()) / soon.getRMSLevel (0, 0, soon.getNumSamples()) - 1.0f), 1.0e-3f);
    EXPECT_LT (std::abs (late.getSample (0, 0)), 1.0e-3f);
}
