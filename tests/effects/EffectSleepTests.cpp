// Effects that fall asleep in silence and wake on sound: against the same
// chain kept running, nothing audible may change, and a wake may not click.

#include "TestSupport.h"

#include <effects/DovikFxEngine.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Every effect on, the longest tails: the delay at its greatest feedback, the
// reverb at its largest and longest.
DovikFxParameters everyEffectAtItsLongest (int delayType, int reverbType, float delayTime = 1.2f)
{
    DovikFxParameters p;
    p.chorusEnabled = p.ensembleEnabled = p.dimensionEnabled = true;
    p.sparkleGlowEnabled = p.delayEnabled = p.reverbEnabled = true;
    p.delayType = delayType;
    p.delayTime = delayTime;
    p.delayFeedback = 0.9f;
    p.reverbType = reverbType;
    p.reverbAmount = 1.0f;
    p.reverbSize = 1.0f;
    p.reverbDamp = 0.0f;
    return p;
}

// A burst of noise at `start`, silence elsewhere.
std::vector<float> burstAt (int length, int start, int burstLength, int seed)
{
    std::vector<float> signal ((size_t) length, 0.0f);
    juce::Random random (seed);
    for (int i = start; i < std::min (length, start + burstLength); ++i)
        signal[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;
    return signal;
}

struct Run
{
    std::vector<float> left, right;
    std::vector<bool> everyStageAsleepAfterBlock;
};

Run runChain (bool sleeps, const DovikFxParameters& p, const std::vector<float>& input, int blockSize)
{
    DovikFxEngine chain;
    chain.prepare (rate, std::max (blockSize, 512));
    chain.setSleepsWhenSilent (sleeps);

    Run run { input, input, {} };
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const auto length = (int) std::min ((size_t) blockSize, input.size() - start);
        chain.process (run.left.data() + start, run.right.data() + start, length, p);

        auto allAsleep = true;
        for (auto effect : { DovikFxEngine::chorus, DovikFxEngine::ensemble, DovikFxEngine::dimension,
                             DovikFxEngine::glass, DovikFxEngine::delay, DovikFxEngine::reverb })
            allAsleep = allAsleep && chain.isAsleep (effect);
        run.everyStageAsleepAfterBlock.push_back (allAsleep);
    }
    return run;
}

float worstDifference (const Run& a, const Run& b, size_t from = 0, size_t to = ~(size_t) 0)
{
    float worst = 0.0f;
    for (size_t i = from; i < std::min (to, a.left.size()); ++i)
        worst = std::max ({ worst, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return worst;
}

constexpr float inaudible = 1.0e-6f;  // -120 dB of full scale
} // namespace

// A burst, a silence long enough for every effect to sleep, then a second
// burst: the sleeping chain stays within -120 dB of the running one
// throughout (no effect fell asleep early, none clicked on waking), and once
// asleep its output is exact silence.
TEST (EffectSleep, SleepingAndWakingChangeNothingAudibleAtAnyBlockSize)
{
    struct Case
    {
        int blockSize, delayType, reverbType;
        float delayTime, silenceSeconds;
    };
    const Case cases[] = { { 1, 0, 0, 0.1f, 30.0f }, { 64, 4, 2, 0.3f, 45.0f }, { 4096, 1, 4, 0.3f, 90.0f },
                           { 512, 5, 6, 1.2f, 150.0f }, { 512, 4, 5, 1.2f, 150.0f } };

    for (size_t k = 0; k < std::size (cases); k += testing_support::sanitizerSweepStride)
    {
        const auto& c = cases[k];
        const auto p = everyEffectAtItsLongest (c.delayType, c.reverbType, c.delayTime);
        const auto silence = (int) (rate * c.silenceSeconds);
        auto input = burstAt (silence + (int) rate, 0, 2400, 7);
        const auto second = burstAt ((int) rate, 100, 2400, 8);
        std::copy (second.begin(), second.end(), input.begin() + silence);

        const auto sleeping = runChain (true, p, input, c.blockSize);
        const auto running = runChain (false, p, input, c.blockSize);

        // Until the second burst, within -120 dB; after it, the LFO phases
        // that moved in one step while asleep, not in millions of rounded
        // ones, read the lines a hair apart: within -100 dB.
        EXPECT_LT (worstDifference (sleeping, running, 0, (size_t) silence), inaudible) << "blocks of " << c.blockSize;
        EXPECT_LT (worstDifference (sleeping, running, (size_t) silence, input.size()), 1.0e-5f) << "blocks of " << c.blockSize;

        const auto firstAsleep = std::find (sleeping.everyStageAsleepAfterBlock.begin(),
                                            sleeping.everyStageAsleepAfterBlock.end(), true);
        ASSERT_NE (firstAsleep, sleeping.everyStageAsleepAfterBlock.end()) << "never slept, blocks of " << c.blockSize;
        const auto asleepFrom = (size_t) (firstAsleep - sleeping.everyStageAsleepAfterBlock.begin() + 1) * (size_t) c.blockSize;
        EXPECT_LT (asleepFrom, (size_t) silence) << "blocks of " << c.blockSize;

        for (auto i = asleepFrom; i < (size_t) silence; ++i)
            ASSERT_TRUE (sleeping.left[i] == 0.0f && sleeping.right[i] == 0.0f) << "sample " << i;
    }
}

// Sound arriving in the very block after which the chain would have fallen
// asleep, at its first and at its last sample: heard as the running chain
// hears it.
TEST (EffectSleep, SoundInTheBlockOfFallingAsleepIsHeard)
{
    const auto p = everyEffectAtItsLongest (2, 3, 0.25f);
    constexpr int blockSize = 256;
    const auto length = (int) (rate * 45.0);
    const auto quiet = runChain (true, p, burstAt (length, 0, 2400, 3), blockSize);
    const auto firstAsleep = std::find (quiet.everyStageAsleepAfterBlock.begin(), quiet.everyStageAsleepAfterBlock.end(), true);
    ASSERT_NE (firstAsleep, quiet.everyStageAsleepAfterBlock.end());
    const auto sleepBlock = (int) (firstAsleep - quiet.everyStageAsleepAfterBlock.begin());

    for (const auto offset : { 0, blockSize - 1 })
    {
        auto input = burstAt (length, 0, 2400, 3);
        input[(size_t) (sleepBlock * blockSize + offset)] = 0.25f;
        EXPECT_LT (worstDifference (runChain (true, p, input, blockSize), runChain (false, p, input, blockSize)), inaudible)
            << "sample " << offset << " of the block";
    }
}
