/*
 * Checks how the processor's modulation matrix moves parameters: routes from LFO 1, the mod wheel
 * and aftertouch, how slot offsets add up and clamp, which slots count as empty, and that bypass
 * and a reset request clear the offsets. MatrixFixture builds a processor at defaults with LFO 1
 * held at +1 or -1, and route fills one of the twelve slots. At least one block must render before
 * readModulatedParameter or getDisplayedModulationOffset show the result. The final test listens
 * to the output instead, comparing level swings with and without a route.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// A processor at the parameter defaults whose LFO 1 holds still at +1 or -1:
// a 0.001 Hz sine started at its peak or its trough, unsmoothed, at full depth.
struct MatrixFixture : PreparedProcessor
{
    // At 0.001 Hz one cycle lasts 1000 s, so after 2 s of rendering the phase has moved only 0.002
    // cycles and LFO 1 stays within a hair of ±1.
    explicit MatrixFixture (float lfoPolarity = 1.0f)
    {
        resetParametersToDefaults (processor);
        setParameter (processor, "lfo1Rate", 0.001f);
        setParameter (processor, "lfo1Phase", lfoPolarity > 0.0f ? 0.25f : 0.75f);
        setParameter (processor, "lfo1Depth", 1.0f);
        setParameter (processor, "lfo1Smooth", 0.0f);
    }

    // Slot numbers run from 1 to 12; source and target are written as choice indices in real
    // units.
    void route (int slot, int source, int target, float amount, bool enabled = true)
    {
        const auto prefix = "matrix" + juce::String (slot);
        setParameter (processor, prefix + "Source", (float) source);
        setParameter (processor, prefix + "Target", (float) target);
        setParameter (processor, prefix + "Amount", amount);
        setParameter (processor, prefix + "Enabled", enabled ? 1.0f : 0.0f);
    }

    // Reads the value the processor uses after modulation, which can differ from the parameter's
    // stored value.
    float read (const char* id) { return processor.readModulatedParameter (id, -1.0f); }
};

// Indices into the source and target choice lists; 10 matches the "Mod Wheel" source and 127
// matches "Chorus Amount" in the parameter layout tests.
constexpr int lfo1 = 1, modWheel = 10, aftertouch = 11;
constexpr int chorusAmountTarget = 127, brightnessTarget = 5, filter1CutoffTarget = 103;
} // namespace

TEST (ModulationMatrix, AnLfoRouteMovesItsTargetByTheTargetsScale)
{
    for (const auto polarity : { 1.0f, -1.0f })
    {
        MatrixFixture host (polarity);
        // Amount 1 with LFO 1 at ±1 moves chorusAmount by its target scale of 0.25, so the default
        // 0.64 becomes 0.89 or 0.39.
        host.route (1, lfo1, chorusAmountTarget, 1.0f);
        host.render (1);
        EXPECT_NEAR (host.read ("chorusAmount"), polarity > 0.0f ? 0.89f : 0.39f, 1.0e-4f);
        EXPECT_NEAR (host.processor.getDisplayedModulationOffset (chorusAmountTarget), 0.25f * polarity, 1.0e-4f);

        // Other parameters read plain.
        EXPECT_FLOAT_EQ (host.read ("chorusMix"), 0.26f);
    }
}

TEST (ModulationMatrix, OffsetsWorkAlongTheParametersOwnCurve)
{
    // The offset works on the normalised position: the 10000 Hz default sits near 0.8525, so going
    // up reaches the 20000 Hz top while going down lands at 1111 Hz rather than an equal distance
    // in hertz.
    for (const auto& [polarity, expected] : { std::pair { -1.0f, 1111.0f }, std::pair { 1.0f, 20000.0f } })
    {
        MatrixFixture host (polarity);
        host.route (1, lfo1, filter1CutoffTarget, 1.0f);
        host.render (1);
        EXPECT_NEAR (host.read ("filter1Cutoff"), expected, expected * 0.01f) << polarity;
    }
}

TEST (ModulationMatrix, TheModWheelReachesNearlyThreeTimesFurther)
{
    MatrixFixture host;
    host.route (1, modWheel, brightnessTarget, 1.0f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    host.render (1, midi);

    // 15 ms time constant: 63 % after 15 ms worth of blocks (720 samples).
    PreparedProcessor smoothing (48000.0, 720);
    smoothing.render (1, midi);
    // One 720-sample block is one time constant, so the smoothed wheel reaches 1 − e^−1 ≈ 0.632.
    EXPECT_NEAR (smoothing.processor.getModWheel(), 0.632f, 0.01f);

    host.render (100);
    EXPECT_NEAR (host.processor.getModWheel(), 1.0f, 1.0e-4f);
    // The performance sources are scaled by 2.85, so brightness's scale of 0.25 gives an offset of
    // 0.7125.
    EXPECT_NEAR (host.processor.getDisplayedModulationOffset (brightnessTarget), 2.85f * 0.25f, 1.0e-3f);
    EXPECT_FLOAT_EQ (host.read ("mainBrightness"), 1.0f);  // 0.62 + 0.7125, clamped

    // All sound off drops both performance sources back toward 0.
    midi.clear();
    // Controller 120 is all sound off; only the mod wheel is checked after it.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 0);
    host.render (100, midi);
    EXPECT_LT (host.processor.getModWheel(), 1.0e-3f);
}

TEST (ModulationMatrix, AftertouchComesFromChannelOrKeyPressure)
{
    // Channel pressure, and polyphonic key pressure on note 60, each drive the aftertouch source
    // to 1.
    for (const auto& message : { juce::MidiMessage::channelPressureChange (1, 127),
                                 juce::MidiMessage::aftertouchChange (1, 60, 127) })
    {
        MatrixFixture host;
        // Target 1 is Dynamics, whose scale of 0.28 times 2.85 gives the expected offset of 0.798.
        host.route (1, aftertouch, 1, 1.0f);
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        host.render (100, midi);
        EXPECT_NEAR (host.processor.getAftertouch(), 1.0f, 1.0e-4f);
        EXPECT_NEAR (host.processor.getDisplayedModulationOffset (1), 2.85f * 0.28f, 1.0e-4f);
    }
}

TEST (ModulationMatrix, SlotsOnOneTargetAddUpAndAreClamped)
{
    MatrixFixture host;
    // Twelve slots each add 0.25, which makes 3.0 in all; the displayed offset clamps this to
    // 0.95, and chorusAmount then tops out at 1.
    for (int slot = 1; slot <= 12; ++slot)
        host.route (slot, lfo1, chorusAmountTarget, 1.0f);

    host.render (1);
    EXPECT_NEAR (host.processor.getDisplayedModulationOffset (chorusAmountTarget), 0.95f, 1.0e-6f);
    EXPECT_FLOAT_EQ (host.read ("chorusAmount"), 1.0f);

    // Three slots: 0.75, under the clamp.
    MatrixFixture three;
    for (int slot = 1; slot <= 3; ++slot)
        three.route (slot, lfo1, chorusAmountTarget, 1.0f);
    three.render (1);
    EXPECT_NEAR (three.processor.getDisplayedModulationOffset (chorusAmountTarget), 0.75f, 1.0e-4f);
}

TEST (ModulationMatrix, SlotsThatRouteNothingAreIgnored)
{
    struct Case
    {
        const char* what;
        int source, target;
        float amount;
        bool enabled;
    };

    // Each case must leave chorusAmount at its 0.64 default; the last case uses an amount of 5e-7,
    // small enough to count as zero.
    for (const auto& c : { Case { "switched off", lfo1, chorusAmountTarget, 1.0f, false },
                           Case { "no source", 0, chorusAmountTarget, 1.0f, true },
                           Case { "no target", lfo1, 0, 1.0f, true },
                           Case { "inside the dead zone", lfo1, chorusAmountTarget, 0.0000005f, true } })
    {
        MatrixFixture host;
        host.route (1, c.source, c.target, c.amount, c.enabled);
        host.render (1);
        EXPECT_FLOAT_EQ (host.read ("chorusAmount"), 0.64f) << c.what;
    }
}

TEST (ModulationMatrix, BypassReadsEveryParameterPlain)
{
    MatrixFixture host;
    host.route (1, lfo1, chorusAmountTarget, 1.0f);
    // With bypass on, the route stays set, but the parameter reads plain and shows an offset of
    // exactly 0.
    setParameter (host.processor, "modulationBypass", 1.0f);
    host.render (1);
    EXPECT_FLOAT_EQ (host.read ("chorusAmount"), 0.64f);
    EXPECT_EQ (host.processor.getDisplayedModulationOffset (chorusAmountTarget), 0.0f);
}

TEST (ModulationMatrix, AResetRequestClearsTheOffsets)
{
    MatrixFixture host;
    host.route (1, lfo1, chorusAmountTarget, 1.0f);
    host.render (1);
    ASSERT_NE (host.processor.getDisplayedModulationOffset (chorusAmountTarget), 0.0f);

    // engineResetPending is set directly as a request; the next render clears the offsets even
    // though LFO 1 is still at its peak.
    host.processor.engineResetPending = true;
    host.render (1);
    EXPECT_EQ (host.processor.getDisplayedModulationOffset (chorusAmountTarget), 0.0f);
    EXPECT_FLOAT_EQ (host.read ("chorusAmount"), 0.64f);
}

TEST (ModulationMatrix, AnLfoRouteAudiblyMovesTheSound)
{
    // A 4 Hz triangle LFO on the dynamics macro pumps the level of a steady
    // one-player note.
    auto levelSwing = [] (bool routed)
    {
        // 256-sample blocks at 48 kHz.
        PreparedProcessor host (48000.0, 256);
        resetParametersToDefaults (host.processor);
        // mainEnsembleCore at 0 leaves one player, and chorus, reverb and glow are off, so any
        // swing in level comes from the route.
        setParameter (host.processor, "mainEnsembleCore", 0.0f);
        setParameter (host.processor, "lfo1Rate", 4.0f);
        setParameter (host.processor, "lfo1Depth", 1.0f);
        setParameter (host.processor, "lfo1Shape", 1.0f);
        setParameter (host.processor, "chorus", 0.0f);
        setParameter (host.processor, "reverb", 0.0f);
        setParameter (host.processor, "sparkleGlowEnabled", 0.0f);
        if (routed)
        {
            // matrix1Amount keeps its default of 1.
            setParameter (host.processor, "matrix1Source", 1.0f);
            setParameter (host.processor, "matrix1Target", 1.0f);  // "Dynamics"
            setParameter (host.processor, "matrix1Enabled", 1.0f);
        }

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        // 400 blocks of 256 samples make 102400 samples, about 2.1 s.
        const auto audio = host.render (400, midi);

        float quietest = 1.0f, loudest = 0.0f;
        // The first second is skipped so the note's attack does not count; the 2400-sample windows
        // are 50 ms, a fifth of the 250 ms LFO cycle, which gives 22 windows.
        for (int start = 48000; start + 2400 <= audio.getNumSamples(); start += 2400)
        {
            const auto level = audio.getRMSLevel (0, start, 2400);
            quietest = std::min (quietest, level);
            loudest = std::max (loudest, level);
        }
        // Ratio of the loudest to the quietest window, near 1 when nothing pumps the level.
        return loudest / quietest;
    };

    // Unrouted, the level must stay within 5 %; routed, it must swing by more than 15 %.
    EXPECT_LT (levelSwing (false), 1.05f);
    EXPECT_GT (levelSwing (true), 1.15f);
}
