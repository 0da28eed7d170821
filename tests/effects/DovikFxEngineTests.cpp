/*
 * Tests the effects engine and its building blocks: the sine and saturator shapes, cycle stepping
 * at high sample rates, delay-line read limits, the output limiter, and the whole chain. The chain
 * tests cover bypass, wet targets, ring-out, performance modes, delay and reverb timing and decay,
 * mono buses and non-finite input. FxEngineTest prepares one engine at 48 kHz with 512-sample
 * blocks. process() feeds a signal through in place, block by block, and settle() runs silence so
 * tails can die away. Tests that need a clean state in a loop either call prepare again or build a
 * new engine.
 */
#include <effects/DovikFxEngine.h>
#include <effects/FxPrimitives.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Every effect switched off.
DovikFxParameters allOff()
{
    // Only the chorus, reverb and glass/glow switches are turned off; every other field, delay
    // included, keeps its default, so tests that want the delay turn it on themselves.
    DovikFxParameters p;
    p.chorusEnabled = false;
    p.reverbEnabled = false;
    p.sparkleGlowEnabled = false;
    return p;
}

struct StereoSignal
{
    std::vector<float> left, right;

    // Both channels get the same length and constant level; with the default level of 0 the signal
    // is silence.
    explicit StereoSignal (int length, float level = 0.0f) : left ((size_t) length, level), right ((size_t) length, level) {}

    // Each sample is uniform in [-level, level), since nextFloat is in [0, 1). The two channels
    // are independent, and the seed makes every run produce the same noise.
    static StereoSignal noise (int length, int seed, float level = 0.3f)
    {
        StereoSignal s (length);
        juce::Random random (seed);
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            s.left[i] = (random.nextFloat() * 2.0f - 1.0f) * level;
            s.right[i] = (random.nextFloat() * 2.0f - 1.0f) * level;
        }
        return s;
    }

    // A single sample at index 0 on both channels, with zeros after it; the delay and reverb
    // timing tests look for the first answer after it.
    static StereoSignal impulse (int length, float level = 0.5f)
    {
        StereoSignal s (length);
        s.left[0] = s.right[0] = level;
        return s;
    }
};

class FxEngineTest : public ::testing::Test
{
protected:
    DovikFxEngine fx;

    // gtest calls SetUp before each test, so fx starts every test freshly prepared for 512-sample
    // blocks at 48 kHz.
    void SetUp() override { fx.prepare (rate, blockSize); }

    // Processes a whole signal in blocks, in place.
    void process (StereoSignal& signal, const DovikFxParameters& p)
    {
        for (size_t start = 0; start < signal.left.size(); start += blockSize)
        {
            // The last block may be short. For example, 48000 samples give 93 full blocks and one
            // of 384.
            const auto length = (int) std::min ((size_t) blockSize, signal.left.size() - start);
            fx.process (signal.left.data() + start, signal.right.data() + start, length, p);
        }
    }

    // Processes silence until every effect is quiet again.
    void settle (const DovikFxParameters& p)
    {
        // 2000 blocks of 512 samples is about 21.3 s of silence at 48 kHz.
        for (int block = 0; block < 2000; ++block)
        {
            StereoSignal silence (blockSize);
            process (silence, p);
        }
    }
};
} // namespace

TEST (FxPrimitives, FastSineAndSaturatorKeepTheirShape)
{
    // The phase is in cycles and the sign is opposite to sin: 0.25 gives -1 and 0.75 gives +1. The
    // period is 1, so 1.75 matches -0.25.
    EXPECT_NEAR (dovik::fastSine (0.0f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (dovik::fastSine (0.25f), -1.0f, 1.0e-6f);
    EXPECT_NEAR (dovik::fastSine (0.75f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (dovik::fastSine (1.75f), dovik::fastSine (-0.25f), 1.0e-6f);

    // Across one cycle in 0.01 steps, the shape stays within 0.0011 of -sin(2πp).
    for (float p = 0.0f; p < 1.0f; p += 0.01f)
        EXPECT_NEAR (dovik::fastSine (p), -std::sin (2.0 * juce::MathConstants<double>::pi * p), 0.0011f) << p;

    // saturate is odd, passes 0 unchanged, reaches exactly 1 at 3, and gives the same value at 100
    // as at 4.
    EXPECT_FLOAT_EQ (dovik::saturate (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (dovik::saturate (3.0f), 1.0f);
    EXPECT_FLOAT_EQ (dovik::saturate (100.0f), dovik::saturate (4.0f));
    EXPECT_FLOAT_EQ (dovik::saturate (-100.0f), -dovik::saturate (4.0f));
}

TEST (FxPrimitives, SlowCyclesKeepTheirRateAt192kHz)
{
    // The slowest LFO, 0.01 Hz at 192 kHz, steps by about 5e-8 of a cycle:
    // after 60 s it must have gone round 0.6 times to within a millionth.
    constexpr double highRate = 192000.0;
    // A float divided by a double yields a double increment. The expected value keeps 0.01f
    // because 0.01f is not exactly 0.01, and 60 s then comes to 0.6 cycles after wrapping.
    const auto increment = 0.01f / highRate;
    double phase = 0.0;
    // 192000 × 60 = 11,520,000 steps, so any per-step rounding would add up well past 1e-6.
    for (int i = 0; i < (int) highRate * 60; ++i)
        phase = dovik::advanceCycle (phase, increment);

    EXPECT_NEAR (phase, 0.6 * (double) 0.01f / 0.01, 1.0e-6);
}

TEST (FxPrimitives, DelayLineReadsNeverLeaveTheLine)
{
    // A line of size 100 written 250 times holds the newest values. Distance 1 is the last write
    // (249), distance 10 is 240, and 10.25 interpolates linearly to 239.75.
    FractionalDelayLine line;
    line.setSize (100);
    for (int i = 0; i < 250; ++i)
        line.write ((float) i);

    EXPECT_FLOAT_EQ (line.read (1.0), 249.0f);
    EXPECT_FLOAT_EQ (line.read (10.0), 240.0f);
    EXPECT_FLOAT_EQ (line.read (10.25), 239.75f);

    // Distances outside 1..size − 2 are limited to it.
    EXPECT_FLOAT_EQ (line.read (0.0), line.read (1.0));
    // Negative and NaN distances read as distance 1; huge or infinite ones read as 98, which is
    // size − 2.
    EXPECT_FLOAT_EQ (line.read (-1.0e9), line.read (1.0));
    EXPECT_FLOAT_EQ (line.read (std::nan ("")), line.read (1.0));
    EXPECT_FLOAT_EQ (line.read (1.0e12), line.read (98.0));
    EXPECT_FLOAT_EQ (line.read (std::numeric_limits<double>::infinity()), line.read (98.0));

    // A NaN written into the line reads back as 0.
    line.write (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (line.read (1.0), 0.0f);

    // With size 3 the allowed range is 1..1, and reading the sample just written returns 0.
    FractionalDelayLine tiny;
    tiny.setSize (3);
    tiny.write (1.0f);
    EXPECT_EQ (tiny.read (1.0), 0.0f);
}

TEST (FxLimiter, BendsPeaksAndRemovesNonFiniteSamples)
{
    // Values up to at least 0.98 pass unchanged, 1.5 bends to about 1.1725 with matching sign, any
    // finite input stays at or below 1.2, and NaN or infinity becomes 0.
    EXPECT_NEAR (DovikFxEngine::limit (1.5f), 1.1725f, 1.0e-4f);
    EXPECT_NEAR (DovikFxEngine::limit (-1.5f), -1.1725f, 1.0e-4f);
    EXPECT_EQ (DovikFxEngine::limit (0.98f), 0.98f);
    EXPECT_EQ (DovikFxEngine::limit (-0.3f), -0.3f);
    EXPECT_LE (DovikFxEngine::limit (1.0e9f), 1.2f);
    EXPECT_EQ (DovikFxEngine::limit (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (DovikFxEngine::limit (std::numeric_limits<float>::infinity()), 0.0f);
}

TEST_F (FxEngineTest, WithEverythingOffAndQuietTheBlockPassesBitExact)
{
    // With all effects off, the output must equal the input bit for bit, not just approximately.
    const auto input = StereoSignal::noise (blockSize * 4, 1);
    auto signal = input;
    process (signal, allOff());
    EXPECT_EQ (signal.left, input.left);
    EXPECT_EQ (signal.right, input.right);

    // After a reverb has rung out completely, the chain is transparent again.
    DovikFxParameters reverbOnly = allOff();
    reverbOnly.reverbEnabled = true;
    auto wet = StereoSignal::noise (blockSize * 8, 2);
    process (wet, reverbOnly);
    // settle() runs about 21 s of silence with everything off, enough for the reverb's wet target
    // to fall to exactly 0.
    settle (allOff());
    EXPECT_EQ (fx.getWetTarget (DovikFxEngine::reverb), 0.0f);

    signal = input;
    process (signal, allOff());
    EXPECT_EQ (signal.left, input.left);
    EXPECT_EQ (signal.right, input.right);
}

TEST_F (FxEngineTest, ChorusWetFollowsMixAndAmountAndScalesTheDry)
{
    DovikFxParameters chorusOnly = allOff();
    chorusOnly.chorusEnabled = true;  // defaults: amount 0.64, depth 0.44, mix 0.26

    StereoSignal signal (blockSize, 0.25f);
    process (signal, chorusOnly);
    // The chorus wet target derives from the default parameters; the test pins it without
    // reproducing the formula.
    EXPECT_NEAR (fx.getWetTarget (DovikFxEngine::chorus), 0.19448f, 1.0e-6f);

    // Before the 6.5 ms line delivers anything, only the scaled dry is heard.
    EXPECT_FLOAT_EQ (signal.left[10], 0.25f * (1.0f - 0.22f * 0.19448f));
    EXPECT_FLOAT_EQ (signal.right[100], 0.25f * (1.0f - 0.22f * 0.19448f));
}

TEST_F (FxEngineTest, ASwitchedOffEffectRingsOutBeforeItsWetFalls)
{
    DovikFxParameters chorusOnly = allOff();
    chorusOnly.chorusEnabled = true;
    auto signal = StereoSignal::noise (blockSize * 20, 3);
    process (signal, chorusOnly);

    // Switched off with the sound still going: the input is muted at once but
    // the wet stays while the tail rings.
    auto next = StereoSignal::noise (blockSize, 4);
    process (next, allOff());
    // Right after switching off, the wet target still holds its on value and the tail measure is
    // above 3e-5, showing the chorus is still ringing.
    EXPECT_NEAR (fx.getWetTarget (DovikFxEngine::chorus), 0.19448f, 1.0e-6f);
    EXPECT_GT (fx.getTail (DovikFxEngine::chorus), 0.00003f);

    // Feeds silent blocks until the wet target drops. The drop must take more than 5 blocks but
    // fewer than 5000, and the tail measure must then read exactly 0.
    int blocks = 0;
    while (fx.getWetTarget (DovikFxEngine::chorus) > 0.0f && blocks < 5000)
    {
        StereoSignal silence (blockSize);
        process (silence, allOff());
        ++blocks;
    }

    EXPECT_GT (blocks, 5);
    EXPECT_LT (blocks, 5000);
    EXPECT_EQ (fx.getTail (DovikFxEngine::chorus), 0.0f);

    // Then the smoothed wet glides toward 0 with its 30 ms time constant until
    // it is too small to matter and the chain stops.
    StereoSignal silence (blockSize);
    // One block is 512 / 48000 ≈ 10.7 ms; at a 30 ms time constant that leaves about e^(−0.356) ≈
    // 0.70 of the wet, under the 0.8 bound. Sixty more blocks (640 ms) bring it to 1e-6 or below.
    process (silence, allOff());
    EXPECT_LT (fx.getSmoothedWet (DovikFxEngine::chorus), 0.19448f * 0.8f);
    StereoSignal longSilence (blockSize * 60);
    process (longSilence, allOff());
    EXPECT_LE (fx.getSmoothedWet (DovikFxEngine::chorus), 0.000001f);
}

TEST_F (FxEngineTest, PerformanceModesThinTheChain)
{
    struct Case
    {
        int mode;
        float reverbWet;
        bool chorusFed;
    };

    // Modes 0 and 1 keep the full reverb wet (0.72) and feed the chorus; mode 2 cuts the reverb to
    // 0.48 and mode 3 to 0.3, and neither feeds the chorus.
    for (const auto& c : { Case { 0, 0.72f, true }, Case { 1, 0.72f, true }, Case { 2, 0.48f, false }, Case { 3, 0.3f, false } })
    {
        // Re-preparing clears the previous case's state, so each mode's wet target is read from a
        // fresh engine.
        fx.prepare (rate, blockSize);
        DovikFxParameters p;
        p.performanceMode = c.mode;
        p.reverbMix = 1.0f;
        p.reverbAmount = 1.0f;
        auto signal = StereoSignal::noise (blockSize * 4, 5);
        process (signal, p);
        EXPECT_FLOAT_EQ (fx.getWetTarget (DovikFxEngine::reverb), c.reverbWet) << c.mode;
        EXPECT_EQ (fx.getWetTarget (DovikFxEngine::chorus) > 0.0f, c.chorusFed) << c.mode;
    }
}

TEST_F (FxEngineTest, PingPongRepeatsAlternateBetweenTheSides)
{
    DovikFxParameters p = allOff();
    p.delayEnabled = true;
    p.delayType = 2;
    p.delayTime = 0.1f;
    p.delayFeedback = 0.5f;
    p.delayMix = 0.5f;

    auto signal = StereoSignal::impulse ((int) rate);
    process (signal, p);

    // Sums the squared samples from 50 before to 400 after a repeat's expected position, enough to
    // catch the repeat however the feedback filters spread it.
    auto energy = [] (const std::vector<float>& channel, int centre)
    {
        double sum = 0.0;
        for (int i = centre - 50; i < centre + 400; ++i)
            sum += (double) channel[(size_t) i] * channel[(size_t) i];
        return sum;
    };

    // 0.1 s is 4800 samples, so repeats are expected at 4800, 9600 and 14400, alternating left,
    // right, left; each side must carry at least 100 times the other's energy.
    const auto t = (int) (0.1 * rate);
    EXPECT_GT (energy (signal.left, t), 100.0 * energy (signal.right, t));
    EXPECT_GT (energy (signal.right, 2 * t), 100.0 * energy (signal.left, 2 * t));
    EXPECT_GT (energy (signal.left, 3 * t), 100.0 * energy (signal.right, 3 * t));
    EXPECT_GT (energy (signal.left, t), energy (signal.right, 2 * t));  // every repeat is quieter
}

TEST_F (FxEngineTest, DelayAndReverbFeedbackStayBelowTheirCaps)
{
    // Dub at feedback 0.9 is held to its 0.78 cap; Ping Pong at 0.5 stays below its cap and passes
    // unchanged; Stereo at 0.9 is held to 0.62.
    EXPECT_FLOAT_EQ (DovikFxEngine::delayFeedbackGain (4, 0.9f), 0.78f);          // Dub
    EXPECT_FLOAT_EQ (DovikFxEngine::delayFeedbackGain (2, 0.5f), 0.5f);           // Ping Pong
    EXPECT_FLOAT_EQ (DovikFxEngine::delayFeedbackGain (0, 0.9f), 0.62f);          // Stereo
    EXPECT_FLOAT_EQ (DovikFxEngine::reverbFeedbackGain (5, 1.0f, 1.0f), 0.935f);  // Cloud
    EXPECT_FLOAT_EQ (DovikFxEngine::reverbFeedbackGain (0, 0.0f, 0.0f), 0.7f);    // Room

    // Hall at size 0.78: network lines from about 50 ms to 150 ms.
    const auto scale = (0.62f + 0.78f * 0.36f) * 1.18f + 0.62f;
    EXPECT_NEAR (DovikFxEngine::reverbLineSeconds (2, 0.78f, 0), 0.0297f * scale, 1.0e-6f);
    EXPECT_NEAR (DovikFxEngine::reverbLineSeconds (2, 0.78f, 7), 0.0893f * scale, 1.0e-6f);
    EXPECT_NEAR (scale, 1.6829f, 1.0e-4f);
}

TEST_F (FxEngineTest, EveryDelayTypeRepeatsAtItsLongestTime)
{
    // Delay types: right-line time ratio and modulation depth (ms). At the
    // longest time, 1.2 s, both lines must hold the reading: the repeats land
    // at the time and at the time times the ratio, moved at most by the
    // modulation.
    constexpr float rightRatio[6] = { 0.97f, 0.995f, 1.0f, 0.82f, 0.75f, 0.93f };
    constexpr float depthMs[6] = { 0.0f, 2.2f, 0.0f, 1.3f, 0.6f, 6.5f };
    constexpr float time = 1.2f;

    for (int type = 0; type < 6; ++type)
    {
        DovikFxEngine engine;
        engine.prepare (rate, blockSize);
        DovikFxParameters p = allOff();
        p.delayEnabled = true;
        p.delayType = type;
        p.delayTime = time;
        // With no feedback and a fully wet mix, each line gives a single repeat, so any energy off
        // the two expected positions counts as stray.
        p.delayFeedback = 0.0f;
        p.delayMix = 1.0f;

        auto signal = StereoSignal::impulse ((int) (rate * 1.3));
        for (size_t start = 0; start < signal.left.size(); start += blockSize)
        {
            const auto length = (int) std::min ((size_t) blockSize, signal.left.size() - start);
            engine.process (signal.left.data() + start, signal.right.data() + start, length, p);
        }

        // The tolerance is the modulation depth in samples plus 3. For Cloud that is 312 + 3 = 315
        // samples around 57600 (1.2 s) and around 57600 × 0.93.
        const auto slack = depthMs[type] * 0.001 * rate + 3.0;
        const auto near = [slack] (size_t sample, double expected) { return std::abs ((double) sample - expected) <= slack; };
        double echo = 0.0, stray = 0.0;
        // The first 0.1 s is skipped so the dry impulse at sample 0 falls in neither sum.
        for (size_t i = (size_t) (0.1 * rate); i < signal.left.size(); ++i)
        {
            const auto energy = (double) signal.left[i] * signal.left[i] + (double) signal.right[i] * signal.right[i];
            (near (i, time * rate) || near (i, time * rightRatio[type] * rate) ? echo : stray) += energy;
        }

        EXPECT_GT (echo, 1.0e-3) << "type " << type;
        // Stray energy, counted from 0.1 s to the end, must stay under 1e-4 of the energy at the
        // two expected positions.
        EXPECT_LT (stray, 1.0e-4 * echo) << "type " << type;
    }
}

TEST_F (FxEngineTest, EveryReverbAnswersAfterItsPreDelayAndShortestLine)
{
    // Reverb types: pre-delay (ms) and the time scale at size 0 and 1. The
    // first line is 29.7 ms at scale 1.18·s + 0.62; nothing may come sooner.
    constexpr float preDelayMs[6] = { 3.5f, 11.0f, 26.0f, 7.0f, 44.0f, 58.0f };
    constexpr float scaleAtSize[2][6] = { { 0.18f, 0.38f, 0.62f, 0.52f, 0.82f, 0.74f },
                                          { 0.62f, 0.78f, 0.98f, 0.9f, 0.995f, 0.995f } };

    for (int type = 0; type < 6; ++type)
        for (int size = 0; size < 2; ++size)
        {
            DovikFxEngine engine;
            engine.prepare (rate, blockSize);
            DovikFxParameters p = allOff();
            p.reverbEnabled = true;
            p.reverbType = type;
            p.reverbSize = (float) size;
            p.reverbMix = 1.0f;
            // Performance mode 2 is used so the onset lands where the formula below predicts.
            p.performanceMode = 2;  // the pre-delay stays still

            auto signal = StereoSignal::impulse ((int) (rate * 0.2));
            const auto dry = signal;
            for (size_t start = 0; start < signal.left.size(); start += blockSize)
            {
                const auto length = (int) std::min ((size_t) blockSize, signal.left.size() - start);
                engine.process (signal.left.data() + start, signal.right.data() + start, length, p);
            }

            // For Room at size 0: 3.5 ms + 29.7 ms × (1.18 × 0.18 + 0.62) ≈ 3.5 + 24.7 = 28.2 ms,
            // about 1355 samples.
            const auto expected = (preDelayMs[type] * 0.001 + 0.0297 * (1.18 * scaleAtSize[size][type] + 0.62)) * rate;
            size_t onset = 0;
            // The onset is the first sample after index 0 that differs from the dry signal by more
            // than 1e-6. The impulse itself sits at 0, and the onset must land within 3 samples of
            // the prediction.
            for (size_t i = 1; i < signal.left.size() && onset == 0; ++i)
                if (std::abs (signal.left[i] - dry.left[i]) > 1.0e-6f || std::abs (signal.right[i] - dry.right[i]) > 1.0e-6f)
                    onset = i;

            EXPECT_NEAR ((double) onset, expected, 3.0) << "type " << type << ", size " << size;
        }
}

TEST_F (FxEngineTest, GlassAndGlowScaleTheDryByTheirCombinedWet)
{
    DovikFxParameters p = allOff();
    p.sparkleGlowEnabled = true;
    p.sparkleAmount = p.glowAmount = 1.0f;
    p.sparkleMix = p.glowMix = 0.4f;

    // With full amounts and both mixes at 0.4, both wet targets come out as 0.4 exactly.
    StereoSignal signal (blockSize, 0.2f);
    process (signal, p);
    EXPECT_FLOAT_EQ (fx.getWetTarget (DovikFxEngine::glass), 0.4f);
    EXPECT_FLOAT_EQ (fx.getWetTarget (DovikFxEngine::glow), 0.4f);

    // While the glass and glow lines are still empty, y = x / 1.16.
    EXPECT_NEAR (signal.left[5], 0.2f / 1.16f, 2.0e-4f);
}

TEST_F (FxEngineTest, EveryReverbTypeDecaysAtFullSizeAndAmount)
{
    for (int type = 0; type < 6; ++type)
    {
        // Re-preparing before each type clears the previous type's tail from the shared engine.
        fx.prepare (rate, blockSize);
        DovikFxParameters p = allOff();
        p.reverbEnabled = true;
        p.reverbType = type;
        p.reverbSize = 1.0f;
        p.reverbAmount = 1.0f;
        p.reverbMix = 1.0f;
        p.reverbDamp = 0.0f;

        auto signal = StereoSignal::impulse ((int) (rate * 30), 0.9f);
        process (signal, p);

        // Combined RMS of both channels over the one second starting at the given time.
        auto rms = [&signal] (double fromSeconds)
        {
            double sum = 0.0;
            const auto start = (size_t) (fromSeconds * rate);
            for (size_t i = start; i < start + (size_t) rate; ++i)
                sum += (double) signal.left[i] * signal.left[i] + (double) signal.right[i] * signal.right[i];
            return std::sqrt (sum / rate);
        };

        // Over 30 s at the largest size, full amount and no damping, every left sample must stay
        // finite and within the limiter's 1.2.
        for (size_t i = 0; i < signal.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (signal.left[i]) && std::abs (signal.left[i]) <= 1.2f) << type;

        // The level must fall below half of the first second's by 5 s, and below 1e-4 of it by 29
        // s.
        EXPECT_LT (rms (5.0), 0.5 * rms (0.0)) << type;
        EXPECT_LT (rms (29.0), 1.0e-4 * rms (0.0)) << type;
    }
}

TEST_F (FxEngineTest, AMonoBusGetsTheAverageOfBothProcessedSides)
{
    // Default parameters leave chorus, reverb, glass and glow on, so the mono check runs through
    // the fully active chain.
    DovikFxParameters p;  // chorus, reverb, glass and glow on
    const auto input = StereoSignal::noise (blockSize * 6, 7);

    // Both stereo sides get the same input, so the stereo engine sees what a mono bus would feed
    // it.
    auto stereo = input;
    stereo.right = stereo.left;
    process (stereo, p);

    // A second engine, prepared the same way, starts from the same state as fx, so the two outputs
    // can be compared sample for sample.
    DovikFxEngine monoEngine;
    monoEngine.prepare (rate, blockSize);
    auto mono = input.left;
    // A null right pointer marks a mono bus. The length is six full blocks, so every call passes
    // exactly blockSize samples.
    for (size_t start = 0; start < mono.size(); start += blockSize)
        monoEngine.process (mono.data() + start, nullptr, blockSize, p);

    for (size_t i = 0; i < mono.size(); ++i)
        ASSERT_FLOAT_EQ (mono[i], (stereo.left[i] + stereo.right[i]) * 0.5f) << i;

    // A mono block longer than prepared is left as it is.
    std::vector<float> tooLong ((size_t) blockSize * 2, 0.1f);
    monoEngine.process (tooLong.data(), nullptr, (int) tooLong.size(), p);
    EXPECT_EQ (tooLong, std::vector<float> ((size_t) blockSize * 2, 0.1f));
}

TEST_F (FxEngineTest, NonFiniteInputNeverReachesTheOutputOrTheLines)
{
    // Delay, ensemble and dimension are turned on on top of the defaults, so the bad samples reach
    // every line.
    DovikFxParameters p;
    p.delayEnabled = true;
    p.ensembleEnabled = p.dimensionEnabled = true;
    auto signal = StereoSignal::noise (blockSize * 8, 9);
    // A NaN, an infinity and a huge finite value are placed at three different points, on both
    // channels, across separate blocks.
    signal.left[100] = std::numeric_limits<float>::quiet_NaN();
    signal.right[900] = std::numeric_limits<float>::infinity();
    signal.left[2000] = 1.0e30f;
    process (signal, p);

    // Forty more blocks of noise after the bad samples must also stay finite and within 1.2, which
    // they would not if any bad value were still in a delay line.
    auto after = StereoSignal::noise (blockSize * 40, 10);
    process (after, p);

    for (const auto* channel : { &signal.left, &signal.right, &after.left, &after.right })
        for (const auto v : *channel)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 1.2f);
}
