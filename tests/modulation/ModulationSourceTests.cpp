#include <modulation/VorlaneModulationEngine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr double rate = 48000.0;

// All sources off except the ones a test switches on.
VorlaneModulationParameters quietSettings()
{
    VorlaneModulationParameters s;
    for (auto& lfo : s.lfos)
        lfo.enabled = false;
    for (auto& random : s.randoms)
        random.enabled = false;
    for (auto& envelope : s.motionEnvelopes)
        envelope.enabled = false;
    return s;
}

VorlaneModulationParameters::LfoSettings plainLfo (int shape, float rateHz)
{
    VorlaneModulationParameters::LfoSettings lfo;
    lfo.rate = rateHz;
    lfo.depth = 1.0f;
    lfo.smooth = 0.0f;
    lfo.shape = shape;
    return lfo;
}

juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;
    for (const auto& m : messages)
        buffer.addEvent (m, 0);
    return buffer;
}

class ModulationEngineTest : public ::testing::Test
{
protected:
    VorlaneModulationEngine engine;
    VorlaneModulationParameters settings = quietSettings();

    void SetUp() override { engine.prepare (rate); }

    // One value per sample of the first LFO, for `numSamples` samples.
    std::vector<float> traceLfo (int numSamples)
    {
        std::vector<float> values;
        for (int i = 0; i < numSamples; ++i)
        {
            engine.processBlock (1, settings, {});
            values.push_back (engine.getOutputs().lfoValues[0]);
        }
        return values;
    }

    void run (int numSamples, const juce::MidiBuffer& midi = {}) { engine.processBlock (numSamples, settings, midi); }

    const VorlaneModulationEngine::Outputs& out() const { return engine.getOutputs(); }
};
} // namespace

TEST_F (ModulationEngineTest, SawLfoSweepsFromMinusOneToOneOncePerSecond)
{
    settings.lfos[0] = plainLfo (2, 1.0f);
    const auto values = traceLfo ((int) rate * 2);

    int wraps = 0;
    for (size_t i = 1; i < values.size(); ++i)
        wraps += values[i] < values[i - 1] - 1.0f ? 1 : 0;

    EXPECT_EQ (wraps, 2);
    EXPECT_NEAR (*std::min_element (values.begin(), values.end()), -1.0f, 1.0e-3f);
    EXPECT_NEAR (*std::max_element (values.begin(), values.end()), 1.0f, 1.0e-3f);
}

TEST_F (ModulationEngineTest, ShapesBendBiasAndDepthFormTheOutput)
{
    // Stepped: sixteen steps per cycle, two cycles a second.
    settings.lfos[0] = plainLfo (3, 2.0f);
    const auto stepped = traceLfo ((int) rate);
    int steps = 0;
    for (size_t i = 1; i < stepped.size(); ++i)
        steps += stepped[i] != stepped[i - 1] ? 1 : 0;
    EXPECT_NEAR (steps, 32, 1);

    // Depth 0: silent whatever the shape.
    for (int shape = 0; shape < 4; ++shape)
    {
        settings.lfos[0] = plainLfo (shape, 5.0f);
        settings.lfos[0].depth = 0.0f;
        for (const auto v : traceLfo (2000))
            ASSERT_EQ (v, 0.0f) << shape;
    }

    // Full bias pushes a triangle up by 0.6 and the clamp holds it at 1.
    settings.lfos[0] = plainLfo (1, 1.0f);
    settings.lfos[0].bias = 1.0f;
    const auto biased = traceLfo ((int) rate);
    EXPECT_NEAR (*std::min_element (biased.begin(), biased.end()), -0.4f, 1.0e-3f);
    EXPECT_EQ (*std::max_element (biased.begin(), biased.end()), 1.0f);

    // Bend toward 1 keeps a sine mostly low (u^5).
    settings.lfos[0] = plainLfo (0, 1.0f);
    settings.lfos[0].bend = 1.0f;
    const auto bent = traceLfo ((int) rate);
    const auto mean = std::accumulate (bent.begin(), bent.end(), 0.0) / (double) bent.size();
    EXPECT_LT (mean, -0.4);
}

// The smoothing's time constant is smooth² · 0.35 s. A "Stepped" LFO held on
// its top step (phase 0.25 at the slowest rate) gives the smoother a unit
// step from rest, so the output is 1 − e^(−t/τ): 63 % at one τ, 95 % at
// three. A time constant 5 % off moves these readings by more than the
// tolerance.
TEST_F (ModulationEngineTest, LfoSmoothingFollowsAStepWithItsTimeConstant)
{
    struct Case
    {
        float smooth;
        double seconds;  // the time constant it stands for
    };

    for (const auto c : { Case { 1.0f, 0.35 }, Case { 0.5f, 0.0875 } })
    {
        for (const auto constants : { 0.5, 1.0, 3.0 })
        {
            VorlaneModulationEngine lfoEngine;
            lfoEngine.prepare (rate);
            auto s = quietSettings();
            auto& lfo = s.lfos[0];
            lfo = plainLfo (3, 0.001f);
            lfo.enabled = true;
            lfo.phase = 0.25f;
            lfo.smooth = c.smooth;

            lfoEngine.processBlock ((int) std::lround (constants * c.seconds * rate), s, {});

            const auto expected = 1.0 - std::exp (-constants);
            EXPECT_NEAR (lfoEngine.getOutputs().lfoValues[0], expected, 0.01 * expected)
                << "smooth " << c.smooth << " after " << constants << " time constants";
        }
    }
}

TEST_F (ModulationEngineTest, RandomSourceStepsOncePerPeriodAndGlidesWhenSmoothed)
{
    settings.randoms[0].enabled = true;
    settings.randoms[0].rate = 1.0f;
    settings.randoms[0].depth = 1.0f;
    settings.randoms[0].smooth = 0.0f;

    // The first value comes from the fixed seed.
    EXPECT_NEAR (VorlaneModulationEngine::randomTarget (0xc87df0efu), -0.0160847f, 1.0e-6f);
    EXPECT_NEAR (VorlaneModulationEngine::randomTarget (0x9cdf71a0u), 0.7456552f, 1.0e-6f);

    std::vector<float> values;
    for (int block = 0; block < 7 * 24; ++block)  // 3.5 s
    {
        run ((int) rate / 48);
        values.push_back (out().randomValues[0]);
    }

    int changes = 0;
    for (size_t i = 1; i < values.size(); ++i)
        changes += values[i] != values[i - 1] ? 1 : 0;
    EXPECT_EQ (changes, 3);

    // Smooth 1: a time constant of 2.4015 s toward each new step.
    VorlaneModulationEngine smooth;
    smooth.prepare (rate);
    settings.randoms[0].smooth = 1.0f;
    smooth.processBlock ((int) rate, settings, {});  // the first step lands at 1 s
    const auto start = smooth.getOutputs().randomValues[0];
    const auto target = VorlaneModulationEngine::randomTarget (VorlaneModulationEngine::nextRandomState (0xc87df0efu));
    smooth.processBlock ((int) (rate * 0.9), settings, {});
    const auto progress = (smooth.getOutputs().randomValues[0] - start) / (target - start);
    EXPECT_NEAR (progress, 1.0 - std::exp (-0.9 / 2.4015), 0.02);
}

TEST_F (ModulationEngineTest, EnvelopesRetriggerFromTheirLevelAndReleaseWithTheLastNote)
{
    auto& envelope = settings.motionEnvelopes[0];
    envelope.enabled = true;
    envelope.attack = 0.1f;
    envelope.decay = 0.1f;
    envelope.sustain = 0.5f;
    envelope.release = 0.5f;
    envelope.velocity = 0.0f;

    run (2400, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    EXPECT_EQ (out().envelopeStages[0], VorlaneModulationEngine::attack);
    EXPECT_NEAR (out().envelopeValues[0], 0.5f, 0.01f);

    // A second note retriggers the attack from where the level is.
    run (2300, midiOf ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) }));
    EXPECT_EQ (out().envelopeStages[0], VorlaneModulationEngine::attack);
    EXPECT_NEAR (out().envelopeValues[0], 0.979f, 0.01f);

    run (24000);
    EXPECT_EQ (out().envelopeStages[0], VorlaneModulationEngine::sustain);
    EXPECT_FLOAT_EQ (out().envelopeValues[0], 0.5f);

    run (100, midiOf ({ juce::MidiMessage::noteOff (1, 60) }));
    EXPECT_EQ (out().envelopeStages[0], VorlaneModulationEngine::sustain);
    run (100, midiOf ({ juce::MidiMessage::noteOff (1, 64) }));
    EXPECT_EQ (out().envelopeStages[0], VorlaneModulationEngine::release);

    // Down by a factor of 100000 over the release time: from 0.5 to the
    // end level of 0.00001 in 0.5 · ln(2e-5) / ln(1e-5) s, then idle.
    run (22400 - 100);
    EXPECT_EQ (out().envelopeStages[0], VorlaneModulationEngine::release);
    run (400);
    EXPECT_EQ (out().envelopeStages[0], VorlaneModulationEngine::idle);
    EXPECT_EQ (out().envelopeValues[0], 0.0f);
}

TEST_F (ModulationEngineTest, ThePedalHoldsEnvelopesUntilItIsLifted)
{
    settings.motionEnvelopes[0].enabled = true;
    const auto pedal = [] (int value) { return juce::MidiMessage::controllerEvent (1, 64, value); };

    run (4800, midiOf ({ pedal (127), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    run (4800, midiOf ({ juce::MidiMessage::noteOff (1, 60) }));
    EXPECT_NE (out().envelopeStages[0], VorlaneModulationEngine::release);
    EXPECT_TRUE (engine.isSustainPedalDown());

    run (10, midiOf ({ pedal (0) }));
    EXPECT_EQ (out().envelopeStages[0], VorlaneModulationEngine::release);
}

TEST_F (ModulationEngineTest, AllSoundOffSilencesAndAllNotesOffReleases)
{
    settings.motionEnvelopes[1].enabled = true;
    run (4800, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) }));
    run (10, midiOf ({ juce::MidiMessage::controllerEvent (1, 123, 0) }));
    EXPECT_EQ (out().envelopeStages[1], VorlaneModulationEngine::release);
    EXPECT_EQ (engine.getHeldNoteCount(), 0);

    run (4800, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    run (10, midiOf ({ juce::MidiMessage::controllerEvent (1, 120, 0) }));
    EXPECT_EQ (out().envelopeStages[1], VorlaneModulationEngine::idle);
    EXPECT_EQ (out().envelopeValues[1], 0.0f);
}

TEST_F (ModulationEngineTest, VelocityScalesTheEnvelope)
{
    struct Case
    {
        juce::uint8 velocity;
        float scale;
    };

    auto& envelope = settings.motionEnvelopes[2];
    envelope.enabled = true;
    envelope.attack = 0.001f;
    envelope.sustain = 1.0f;  // straight from attack to sustain
    envelope.velocity = 1.0f;

    for (const auto& c : { Case { 127, 1.0f }, Case { 1, 0.05f }, Case { 64, 64.0f / 127.0f } })
    {
        engine.prepare (rate);
        run (4800, midiOf ({ juce::MidiMessage::noteOn (1, 60, c.velocity) }));
        EXPECT_EQ (out().envelopeStages[2], VorlaneModulationEngine::sustain);
        EXPECT_NEAR (out().envelopeValues[2], c.scale, 1.0e-5f) << (int) c.velocity;
    }
}

TEST_F (ModulationEngineTest, BypassSilencesEverySourceAndKeepsEnvelopesIdle)
{
    settings = {};
    settings.lfos[0].depth = 1.0f;
    settings.randoms[0].depth = 1.0f;
    settings.bypass = true;
    run (4800, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (out().lfoValues[(size_t) i], 0.0f);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (out().randomValues[(size_t) i], 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (out().envelopeStages[(size_t) i], VorlaneModulationEngine::idle);
    EXPECT_EQ (engine.getHeldNoteCount(), 1);  // notes are still tracked
}

TEST_F (ModulationEngineTest, AnEmptyBlockChangesNothing)
{
    settings.lfos[0] = plainLfo (2, 3.0f);
    run (1000);
    const auto before = out().lfoValues[0];
    run (0, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    EXPECT_EQ (out().lfoValues[0], before);
    EXPECT_EQ (engine.getHeldNoteCount(), 0);
}

TEST (ModulationEngineTimes, LongMotionEnvelopeTimesHoldAt192kHz)
{
    constexpr double highRate = 192000.0;
    VorlaneModulationEngine engine;
    engine.prepare (highRate);
    auto settings = quietSettings();
    auto& envelope = settings.motionEnvelopes[0];
    envelope.enabled = true;
    envelope.attack = 30.0f;
    envelope.decay = 1.0f;
    envelope.sustain = 1.0f;
    envelope.release = 45.0f;
    envelope.velocity = 0.0f;

    // The attack reaches the top in 30 s.
    long samples = 0;
    engine.processBlock (1, settings, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    while (engine.getOutputs().envelopeStages[0] == VorlaneModulationEngine::attack)
    {
        engine.processBlock (256, settings, {});
        samples += 256;
    }
    EXPECT_NEAR ((double) samples / highRate, 30.0, 0.015);

    // The release falls by a factor of 100000 in 45 s: from 1 to the end level 1e-5.
    samples = 0;
    engine.processBlock (1, settings, midiOf ({ juce::MidiMessage::noteOff (1, 60) }));
    while (engine.getOutputs().envelopeStages[0] == VorlaneModulationEngine::release)
    {
        engine.processBlock (256, settings, {});
        samples += 256;
    }
    EXPECT_NEAR ((double) samples / highRate, 45.0, 0.0225);
}

// The LFOs' sine is a polynomial in double; it must round to the same float as
// the library's sine but for the odd value sitting on a rounding boundary.
// (Where the sine crosses 0, the library's sine of the rounded 2π·x is itself
// 1e-16 off; the polynomial folds the turn exactly.)
TEST (ModulationEngineSine, RoundsAsTheLibrarySineDoes)
{
    constexpr int steps = 1 << 22;
    int differing = 0;
    for (int k = 0; k < steps; ++k)
    {
        const auto x = (float) k / (float) steps;
        const auto expected = (float) std::sin (6.283185307179586 * (double) x);
        const auto got = VorlaneModulationEngine::sineOfCycles (x);
        if (got != expected)
        {
            ++differing;
            const auto unitInTheLastPlace = std::nextafter (std::abs (expected), 2.0f) - std::abs (expected);
            ASSERT_LE (std::abs (got - expected), std::max (unitInTheLastPlace, 5.0e-16f)) << "x = " << x;
        }
    }
    EXPECT_LE (differing, steps / 1000000) << differing << " of " << steps << " differ by one unit in the last place";
}

// Each LFO shape, smoothed, bent and biased, against the plain formulas run
// one sample at a time; and rendered in one long block as in single samples.
TEST (ModulationEngineLfo, EveryShapeFollowsThePlainFormulasAtAnyBlockSize)
{
    struct Case
    {
        int shape;
        float smooth, bend, bias, phase;
    };
    const Case cases[] = {
        { 0, 0.0f, 0.5f, 0.5f, 0.0f }, { 0, 0.6f, 0.8f, 0.4f, 0.3f }, { 1, 0.4f, 0.2f, 0.7f, 0.9f },
        { 2, 0.9f, 0.5f, 0.5f, 0.5f }, { 3, 0.3f, 0.65f, 0.55f, 0.1f }, { 3, 0.0f, 0.1f, 0.2f, 0.75f },
    };

    for (const auto& c : cases)
    {
        auto settings = quietSettings();
        auto& lfo = settings.lfos[0] = plainLfo (c.shape, 3.7f);
        lfo.enabled = true;
        lfo.smooth = c.smooth;
        lfo.bend = c.bend;
        lfo.bias = c.bias;
        lfo.phase = c.phase;
        lfo.depth = 0.8f;

        VorlaneModulationEngine sampleBySample, oneBlock;
        sampleBySample.prepare (rate);
        oneBlock.prepare (rate);

        // The plain formulas: phase, wave, bend, bias, one-pole smoothing, depth.
        const auto seconds = c.smooth * c.smooth * 0.35f;
        const auto smoothing = seconds > 0.000001f ? 1.0 - std::exp (-1.0 / (rate * seconds)) : 1.0;
        const auto bend = (c.bend - 0.5) * 2.0;
        double phase = 0.0, smoothed = 0.0;

        constexpr int length = 30000;
        for (int i = 0; i < length; ++i)
        {
            sampleBySample.processBlock (1, settings, {});

            phase = std::fmod (phase + 3.7 / rate, 1.0);
            const auto x = std::fmod (c.phase + phase, 1.0);
            const double waves[] = { std::sin (6.283185307179586 * x), 1.0 - 4.0 * std::abs (x - 0.5), 2.0 * x - 1.0,
                                     std::sin (6.283185307179586 * std::floor (16.0 * x) / 16.0) };
            auto u = std::clamp (0.5 * waves[c.shape] + 0.5, 0.0, 1.0);
            if (bend > 0.001)
                u = std::pow (u, 4.0 * bend + 1.0);
            else if (bend < -0.001)
                u = 1.0 - std::pow (1.0 - u, 1.0 - 4.0 * bend);
            const auto y = std::clamp (2.0 * u - 1.0 + (c.bias - 0.5) * 1.2, -1.0, 1.0);
            smoothed += (y - smoothed) * smoothing;

            ASSERT_NEAR (sampleBySample.getOutputs().lfoValues[0], std::clamp (smoothed * 0.8, -1.0, 1.0), 2.0e-5)
                << "shape " << c.shape << ", smooth " << c.smooth << ", sample " << i;
        }

        oneBlock.processBlock (length, settings, {});
        EXPECT_EQ (oneBlock.getOutputs().lfoValues[0], sampleBySample.getOutputs().lfoValues[0]) << "shape " << c.shape;
        EXPECT_EQ (oneBlock.getOutputs().lfoPhases[0], sampleBySample.getOutputs().lfoPhases[0]) << "shape " << c.shape;
    }
}
