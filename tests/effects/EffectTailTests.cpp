/*
 * Each case builds one effect type with fixed settings and drives it alone through the chain's
 * per-block calls: setUp, beginBlock, process, endBlock. It first feeds noise without measuring,
 * then reads tailSamples() and renders silence while timing how long the output stays above the
 * silence level. The resulting Ring of reported, measured and rendered sample counts goes back to
 * the test, which bounds the measured tail on both sides by the reported one. Every case owns a
 * fresh effect, so no state carries from one case to the next.
 */
#include <effects/Chorus.h>
#include <effects/Delay.h>
#include <effects/Dimension.h>
#include <effects/Ensemble.h>
#include <effects/GlassGlow.h>
#include <effects/Reverb.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Each effect, driven on its own through the calls the chain makes, must fall
// silent within the tail it reports: once its input stops, what it adds to
// the output stays below the silence level (relative to the input's level)
// from tailSamples() on, while the reported tail stays close enough to the
// real one to be of use.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// Sets the noise amplitude, the reference for the silence level, and the level passed to endBlock
// while fed.
constexpr float inputLevel = 0.5f;

// All three counts are in samples at 48000 Hz, counted from the first block of silence.
struct Ring
{
    double reported = 0.0;  // tailSamples()
    double measured = 0.0;  // samples after the input stops until the last sample above silence
    double rendered = 0.0;  // samples rendered after the input stops
};

// Feeds the effect noise for half a second, then silence with its switch off,
// for twice its reported tail and at least a second.
template <typename Effect>
Ring ringOut (const DovikFxParameters& p)
{
    // Only the sample rate is prepared; the block size goes with each process call.
    Effect effect;
    effect.prepare (rate);

    std::vector<float> left (blockSize), right (blockSize), feedLeft (blockSize), feedRight (blockSize);
    juce::Random random (11);
    Ring ring;

    // fed picks noise or zeros for the block and doubles as the effect's switch; measure picks
    // whether the block counts toward the Ring.
    auto run = [&] (bool fed, int blocks, bool measure)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                left[(size_t) i] = fed ? (random.nextFloat() * 2.0f - 1.0f) * inputLevel : 0.0f;
                right[(size_t) i] = fed ? (random.nextFloat() * 2.0f - 1.0f) * inputLevel : 0.0f;
            }

            // The feed buffers take a copy of the block's input before process runs, because the
            // output is read back from left and right.
            feedLeft = left;
            feedRight = right;
            // Same order the chain uses: setUp with the switch, beginBlock, process, then endBlock
            // with the input's level, which is zero once silent.
            effect.setUp (p, fed);
            effect.beginBlock();
            effect.process ({ left.data(), right.data(), feedLeft.data(), feedRight.data(), blockSize });
            effect.endBlock (fed ? inputLevel : 0.0f);

            if (measure)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto level = std::max (std::abs (left[(size_t) i]), std::abs (right[(size_t) i]));
                    // The level is relative to the input: with inputLevel 0.5 the limit is half of
                    // dovik::tailThreshold.
                    if (level > dovik::tailThreshold * inputLevel)
                        ring.measured = ring.rendered + i + 1;
                }

                ring.rendered += blockSize;
            }
        }
    };

    // Here 24000 / 512 truncates to 46 blocks, so 23552 samples of noise fill the effect without
    // being measured.
    run (true, (int) (0.5 * rate) / blockSize, false);
    // The tail is read after the switch goes off, with the settings the silent run will use.
    effect.setUp (p, false);
    ring.reported = effect.tailSamples();
    // With a reported tail of 30000, max (60000, 48000) / 512 = 117, plus one block for the
    // truncation, giving 118 blocks or 60416 samples.
    run (false, (int) std::max (2.0 * ring.reported, rate) / blockSize + 1, true);
    return ring;
}

struct Case
{
    std::string name;
    std::function<Ring()> ringOut;
};

template <typename Effect>
Case caseOf (std::string name, std::function<void (DovikFxParameters&)> set)
{
    DovikFxParameters p;
    set (p);
    // Settings are captured by value, so each case's closure keeps its own copy of p.
    return { std::move (name), [p] { return ringOut<Effect> (p); } };
}

// Nine fixed cases, then two per type from the loop below, 21 in all.
std::vector<Case> cases()
{
    using P = DovikFxParameters;
    std::vector<Case> list {
        caseOf<dovik::Chorus> ("chorus, defaults", [] (P& p) { p.chorusMix = 1.0f; }),
        caseOf<dovik::Chorus> ("chorus, deepest", [] (P& p) { p.chorusMix = p.chorusAmount = p.chorusDepth = 1.0f; }),
        caseOf<dovik::Ensemble> ("ensemble, deepest", [] (P& p)
                                 { p.ensembleMix = p.ensembleAmount = p.ensembleDepth = p.ensembleSpread = 1.0f; }),
        caseOf<dovik::Dimension> ("dimension, narrowest", [] (P& p)
                                  {
                                      p.dimensionMix = p.dimensionAmount = p.dimensionDepth = 1.0f;
                                      p.dimensionSpread = 0.0f;
                                  }),
        caseOf<dovik::Dimension> ("dimension, widest", [] (P& p)
                                  {
                                      p.dimensionMix = p.dimensionAmount = p.dimensionDepth = 1.0f;
                                      p.dimensionSpread = 1.0f;
                                  }),
        caseOf<dovik::GlassGlow> ("glass, strongest", [] (P& p)
                                  {
                                      p.sparkleMix = p.sparkleAmount = p.sparkleColor = p.sparkleMotion = 1.0f;
                                      p.glowMix = 0.0f;
                                  }),
        caseOf<dovik::GlassGlow> ("glow, longest bloom", [] (P& p)
                                  {
                                      p.glowMix = p.glowAmount = p.glowBloom = 1.0f;
                                      p.glowWarmth = 0.0f;
                                      p.sparkleMix = 0.0f;
                                  }),
        caseOf<dovik::Delay> ("delay, longest time", [] (P& p)
                              {
                                  p.delayMix = 1.0f;
                                  p.delayTime = 1.2f;
                                  p.delayFeedback = 0.4f;
                              }),
        caseOf<dovik::Reverb> ("reverb, Ultra Saver", [] (P& p)
                               {
                                   p.performanceMode = 3;
                                   p.reverbMix = p.reverbAmount = 1.0f;
                                   p.reverbSize = 0.5f;
                               }),
    };

    // Types 0 to 5 each get a delay at feedback 0.9 and a reverb at full size with no damping.
    for (int type = 0; type < 6; ++type)
    {
        list.push_back (caseOf<dovik::Delay> ("delay type " + std::to_string (type) + ", most feedback", [type] (P& p)
                                              {
                                                  p.delayType = type;
                                                  p.delayMix = 1.0f;
                                                  p.delayTime = 0.25f;
                                                  p.delayFeedback = 0.9f;
                                              }));
        list.push_back (caseOf<dovik::Reverb> ("reverb type " + std::to_string (type) + ", largest", [type] (P& p)
                                               {
                                                   p.reverbType = type;
                                                   p.reverbMix = p.reverbAmount = p.reverbSize = 1.0f;
                                                   p.reverbDamp = 0.0f;
                                               }));
    }

    return list;
}
} // namespace

TEST (EffectTails, EveryEffectFallsSilentWithinItsReportedTail)
{
    for (const auto& c : cases())
    {
        // Each call renders a whole ring-out on a new effect, so cases are independent.
        const auto ring = c.ringOut();
        EXPECT_GT (ring.measured, 0.0) << c.name;                 // it did ring
        EXPECT_LE (ring.measured, ring.reported) << c.name;       // and fell silent in time
        EXPECT_LE (ring.reported, 4.0 * ring.measured) << c.name; // a tail far too long would keep it awake
    }
}
