/*
 * Checks the engine's rendering and its math helpers: output that does not depend on where blocks
 * are cut, which MIDI messages count as changing the voices, the mono downmix, level across sample
 * rates, reset, parameter ramps, and the sine table, power, tanh and rounding helpers against the
 * standard library. renderPhraseInBlocks is the shared driver. It plays one fixed phrase through
 * renderRange in blocks of a given size, rendering up to each event's sample before passing the
 * event to handleMidiMessage. Two renders of the phrase therefore differ only in where the blocks
 * were cut.
 */
#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <engine/VorlaneDspMath.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Renders 9600 samples of the phrase. `rendered` is the write position carried across blocks: an
// event inside [start, end) first renders from `rendered` up to its own sample, so it takes effect
// at that sample whatever the block size. With blockSize 333 the note-off at 4800 falls in block
// [4662, 4995): the engine renders 4662 to 4800, takes the note-off, then renders 4800 to 4995.
juce::AudioBuffer<float> renderPhraseInBlocks (int blockSize, int channels = 2)
{
    // makeEngine seeds the random draws the same way on each call, so every render of the phrase
    // starts from the same state.
    auto engine = makeEngine (48000.0, channels);
    VorlaneEngineParameters record;
    juce::AudioBuffer<float> out (channels, 9600);
    out.clear();

    // Two notes at the start, one released in the middle.
    const std::pair<int, juce::MidiMessage> events[] = { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                                         { 0, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90) },
                                                         { 4800, juce::MidiMessage::noteOff (1, 60) } };
    int rendered = 0;

    for (int start = 0; start < out.getNumSamples(); start += blockSize)
    {
        // The last block is clipped to the buffer end: 9600 = 28 × 333 + 276 leaves a final block
        // of 276 samples.
        const auto end = std::min (start + blockSize, out.getNumSamples());

        for (const auto& [position, message] : events)
        {
            if (position >= start && position < end)
            {
                // For the two note-ons at sample 0 this renders zero samples, so both notes start
                // before any audio.
                engine->renderRange (out, rendered, position - rendered, record);
                rendered = position;
                engine->handleMidiMessage (message, record);
            }
        }

        // Finishes the block after its last event; a block with no event is rendered whole here.
        engine->renderRange (out, rendered, end - rendered, record);
        rendered = end;
    }

    return out;
}
} // namespace

// The partial rows turn a rotation eight samples at a time, so a block cut
// in the middle of such a step rounds the float lanes differently; anything
// more than rounding (a lost sample, a restart counted twice) shows far above
// the bound.
TEST (EngineRender, OutputDoesNotDependOnHowTheBlockIsCut)
{
    const auto reference = renderPhraseInBlocks (512);
    const auto referencePeak = peak (reference);
    // A silent phrase would make every comparison below pass trivially.
    ASSERT_GT (referencePeak, 0.01f);

    // Sizes 1, 7 and 333 cut inside the eight-sample steps; 4096 spans the note-off at 4800 and
    // leaves a short last block of 1408 samples.
    for (const auto blockSize : { 1, 7, 64, 333, 4096 })
    {
        const auto other = renderPhraseInBlocks (blockSize);
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < reference.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (other.getSample (c, i) - reference.getSample (c, i)));

        // The worst difference is taken relative to the reference peak in dB; a difference of
        // exactly zero maps to the -200 dB floor and passes.
        EXPECT_LT (juce::Decibels::gainToDecibels (worst / referencePeak, -200.0f), -120.0f) << "block " << blockSize;
    }
}

TEST (EngineRender, OnlyMessagesTheVoicesReadCutTheBlock)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        bool changesVoices;
    };

    const Case cases[] = {
        { "note on", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), true },
        { "note off", juce::MidiMessage::noteOff (3, 60), true },
        { "note on at velocity 0", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), true },
        { "pitch bend", juce::MidiMessage::pitchWheel (1, 9000), true },
        { "pedal up", juce::MidiMessage::controllerEvent (1, 64, 0), true },
        { "pedal down", juce::MidiMessage::controllerEvent (1, 64, 127), false },
        { "all sound off", juce::MidiMessage::allSoundOff (2), true },
        { "all notes off", juce::MidiMessage::allNotesOff (1), true },
        { "mod wheel", juce::MidiMessage::controllerEvent (1, 1, 64), false },
        { "channel pressure", juce::MidiMessage::channelPressureChange (1, 90), false },
        { "poly pressure", juce::MidiMessage::aftertouchChange (1, 60, 90), false },
        { "program change", juce::MidiMessage::programChange (1, 4), false },
        { "clock", juce::MidiMessage::midiClock(), false },
    };

    // changesVoices is static and reads raw bytes, so each message is classified without an
    // engine; per the table, pedal down and the pressure, mod wheel, program and clock messages do
    // not cut the block, while pedal up does.
    for (const auto& c : cases)
        EXPECT_EQ (VorlaneEngine::changesVoices (c.message.getRawData(), c.message.getRawDataSize()), c.changesVoices) << c.name;

    // An empty message and a controller missing its value byte both answer false, even for
    // controller 64, whose value decides the pedal cases above.
    EXPECT_FALSE (VorlaneEngine::changesVoices (nullptr, 0));
    const uint8_t truncatedController[] = { 0xb0, 64 };
    EXPECT_FALSE (VorlaneEngine::changesVoices (truncatedController, 2));
}

TEST (EngineRender, OneChannelReceivesTheAverageOfLeftAndRight)
{
    // Both renders share seed and phrase, so the one-channel output must equal the mean of the
    // stereo pair at every sample, within ASSERT_FLOAT_EQ's few units in the last place.
    const auto stereo = renderPhraseInBlocks (512, 2);
    const auto mono = renderPhraseInBlocks (512, 1);

    for (int i = 0; i < stereo.getNumSamples(); ++i)
        ASSERT_FLOAT_EQ (mono.getSample (0, i), (stereo.getSample (0, i) + stereo.getSample (1, i)) * 0.5f) << i;
}

TEST (EngineRender, SoundsAtTheSameLevelAtEverySampleRate)
{
    // A chord in the middle of the keyboard keeps its level from 8 to 192 kHz:
    // times, increments and coefficients all follow the rate. The extremes of
    // the keyboard stay finite and audible too.
    const auto chordLevel = [] (double rate, std::initializer_list<int> notes, bool& finite) {
        auto engine = makeEngine (rate);
        VorlaneEngineParameters record;
        for (const auto note : notes)
            noteOn (*engine, record, note);

        // Half a second at the given rate; only its second half is measured, so the note starts
        // are left out of the level.
        const auto out = renderEngine (*engine, record, (int) (rate * 0.5));
        // `finite` is overwritten on each call, so each EXPECT_TRUE below checks only the call
        // just before it.
        finite = allFinite (out);
        const auto half = out.getNumSamples() / 2;
        // Combines the two channels' RMS as sqrt(L² + R²) before converting to dB.
        return juce::Decibels::gainToDecibels (std::hypot (out.getRMSLevel (0, half, half), out.getRMSLevel (1, half, half)));
    };

    bool finite = true;
    const auto level48k = chordLevel (48000.0, { 48, 55, 60, 64 }, finite);

    for (const auto rate : { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        // Within 0.1 dB of the 48 kHz level at every rate, 48 kHz itself included.
        EXPECT_NEAR (chordLevel (rate, { 48, 55, 60, 64 }, finite), level48k, 0.1f) << rate;
        EXPECT_TRUE (finite) << rate;
        // Notes 21, 108 and 127 need only stay finite and above -60 dB.
        EXPECT_GT (chordLevel (rate, { 21, 108, 127 }, finite), -60.0f) << rate;
        EXPECT_TRUE (finite) << rate;
    }
}

TEST (EngineRender, ResetSilencesEveryVoiceAndRestsTheSmoothedValues)
{
    auto engine = makeEngine();
    VorlaneEngineParameters record;
    // Targets away from the rest values, so reset has something to undo.
    engine->setSmoothedTargets (2.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    noteOn (*engine, record, 60);
    renderEngine (*engine, record, 100);
    // 0x3000 is above the wheel centre 0x2000, so the engine holds a nonzero bend before the
    // reset.
    engine->handleMidiMessage (juce::MidiMessage::pitchWheel (1, 0x3000), record);

    engine->reset();
    EXPECT_EQ (engine->getNumActiveVoices(), 0);
    EXPECT_EQ (engine->getNoteCounter(), 0u);
    EXPECT_EQ (engine->getPitchBend(), 0.0f);
    // Reset puts the output gain at 1 with no ramp and brightness at 0.5, not at the targets set
    // above.
    EXPECT_EQ (engine->getOutputGain().getCurrent(), 1.0f);
    EXPECT_FALSE (engine->getOutputGain().isRamping());
    EXPECT_EQ (engine->getBrightness().getCurrent(), 0.5f);
    // Exactly silent afterwards, not merely quiet.
    EXPECT_EQ (peak (renderEngine (*engine, record, 512)), 0.0f);
}

TEST (EngineRender, SmoothedValuesRampOverTheirLengths)
{
    auto engine = makeEngine (48000.0);
    VorlaneEngineParameters record;
    engine->setSmoothedTargets (2.0f, 0.9f, 0.5f, 0.5f, 0.5f);

    // Output gain over 25 ms (1200 samples), brightness over 35 ms (1680).
    renderEngine (*engine, record, 1199);
    // After 1199 samples the gain is still one step short of its target.
    EXPECT_TRUE (engine->getOutputGain().isRamping());
    EXPECT_LT (engine->getOutputGain().getCurrent(), 2.0f);
    // The 1200th sample lands exactly on the target, not merely near it.
    renderEngine (*engine, record, 1);
    EXPECT_EQ (engine->getOutputGain().getCurrent(), 2.0f);
    // Brightness, with the longer ramp, is still moving at 1200 samples; 480 more make its 1680.
    EXPECT_TRUE (engine->getBrightness().isRamping());
    renderEngine (*engine, record, 480);
    EXPECT_EQ (engine->getBrightness().getCurrent(), 0.9f);

    // Re-sending the same target does not restart a ramp.
    engine->setSmoothedTargets (2.0f, 0.9f, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE (engine->getOutputGain().isRamping());
}

TEST (EngineRender, SineTableHoldsOneCycleAndReadsBetweenEntries)
{
    const SineTable table;
    // entry(1024) = 1 puts a quarter cycle at 1024 entries, so entry 4096 lies one full cycle past
    // entry 0 and must be readable.
    EXPECT_EQ (table.entry (0), 0.0f);
    EXPECT_FLOAT_EQ (table.entry (1024), 1.0f);
    EXPECT_FLOAT_EQ (table.entry (4096), 1.7484555e-07f);

    // lookup takes a phase in cycles and wraps it, as the x - floor(x) in the expectation does:
    // -0.25 reads at 0.75 and 17.6 at 0.6.
    for (const auto x : { 0.0f, 0.1f, 0.25f, 0.3333f, 0.5f, 0.77f, 0.999999f, 1.25f, -0.25f, 17.6f })
        EXPECT_NEAR (table.lookup (x), std::sin (2.0 * juce::MathConstants<double>::pi * (x - std::floor (x))), 2.0e-6) << x;
}

// The envelope curves' power (an envelope level 0..1 to the curve's exponent
// 0.5..2) against the library's, in double, over the levels an envelope goes
// through, down to where a release ends.
TEST (EngineMath, EnvelopePowerFollowsTheLibrary)
{
    // Each exponent is swept from level 1 down past 1e-6 by a factor of 0.9993, about 19,700
    // levels; the error is relative, so the smallest levels weigh as much as the largest.
    for (const auto exponent : { 0.5f, 0.7071f, 0.97f, 1.0f, 1.4142f, 2.0f })
    {
        double worst = 0.0;
        for (auto x = 1.0f; x > 1.0e-6f; x *= 0.9993f)
        {
            const auto exact = std::pow ((double) x, (double) exponent);
            worst = std::max (worst, std::abs ((double) vorlane::powUnit (x, exponent) - exact) / exact);
        }

        EXPECT_LT (worst, 3.0e-7) << exponent;
    }

    // Edge cases: zero and NaN give 0, and 1 gives exactly 1.
    EXPECT_EQ (vorlane::powUnit (0.0f, 0.5f), 0.0f);
    EXPECT_EQ (vorlane::powUnit (std::numeric_limits<float>::quiet_NaN(), 2.0f), 0.0f);
    EXPECT_EQ (vorlane::powUnit (1.0f, 2.0f), 1.0f);
}

TEST (EngineMath, FastTanhMatchesTheLibraryAndRoundingGoesToEven)
{
    // The step 2^-9 is exact in float, so the sweep lands on every multiple of it from -12 to 12,
    // 12,289 points, with no drift.
    for (float x = -12.0f; x <= 12.0f; x += 0.001953125f)
        ASSERT_NEAR (vorlane::tanhFast (x), std::tanh (x), 2.0e-7f) << x;

    // NaN gives 0 and -infinity gives -1 instead of passing through.
    EXPECT_EQ (vorlane::tanhFast (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (vorlane::tanhFast (-std::numeric_limits<float>::infinity()), -1.0f);

    struct Case
    {
        float x;
        int rounded;
    };

    // Ties go to the even integer (2.5 to 2, -1.5 to -2), a value just below a tie rounds down as
    // usual, and NaN gives 0.
    for (const auto& c : { Case { 0.5f, 0 }, Case { 1.5f, 2 }, Case { 2.5f, 2 }, Case { -0.5f, 0 }, Case { -1.5f, -2 },
                           Case { 2.4999f, 2 }, Case { 3.0f, 3 }, Case { std::numeric_limits<float>::quiet_NaN(), 0 } })
        EXPECT_EQ (vorlane::roundHalfEven (c.x), c.rounded) << c.x;
}
