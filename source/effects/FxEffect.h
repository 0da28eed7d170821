#pragma once

#include "FxPrimitives.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace dovik
{
// What every effect of the chain keeps and does alike: its rate; its settings
// gliding per sample toward their block targets, the wets last, one for each
// tail; its filter coefficients gliding toward their block values; and the
// block loop that steps them every sample and lets the effect run wherever a
// wet or a tail calls for it. An effect adds prepare, reset, setUp, process
// and tailSamples, and beginBlock when it has coefficients.
template <std::size_t numSettings, std::size_t numCoefficients = 0, std::size_t numWets = 1>
class FxEffect
{
public:
    // Per block while the chain runs, before process: coefficients, if any.
    void beginBlock() noexcept {}

    // The tail rule at the end of a block that ran.
    void endBlock (float inputPeak) noexcept
    {
        for (auto& tail : tails)
            tail.endBlock (inputPeak);
    }

    const FxTail& tail (std::size_t wetIndex = 0) const noexcept { return tails[wetIndex]; }
    float smoothedWet (std::size_t wetIndex = 0) const noexcept { return settings[firstWet + wetIndex]; }

    // Nothing to mix and nothing ringing: the chain may skip the block.
    bool isQuiet() const noexcept { return ! runs(); }

    //==========================================================================
    // Sleep. An effect whose input has been silent, and whose output has
    // stayed below sleepLevel, for a whole tail has nothing left to say: it
    // clears its lines and stops computing, until input comes again.
    static constexpr float sleepLevel = 1.0e-6f;  // -120 dB of full scale

    bool isAsleep() const noexcept { return asleep; }

    // Per block, in the chain's order: whether the stage hears silence (the
    // chain's input is silent and every stage before passed it on). A
    // sleeping stage that hears sound wakes, its lines empty, as from
    // silence. Returns whether it passes silence on: it sleeps, or does not
    // run at all.
    bool passesSilenceOn (bool hearsSilence) noexcept
    {
        blockHearsSilence = hearsSilence;
        blockRuns = runs();
        asleep = asleep && hearsSilence;
        return hearsSilence && (asleep || ! blockRuns);
    }

    // At the end of a block the stage ran through: whether its input was
    // silent and its output quiet for long enough, at most `tailSamples` of
    // the current settings, to fall asleep. The owner then clears the
    // stage's signal.
    bool fallsAsleepAfter (int numSamples, double tailSamples) noexcept
    {
        if (asleep || ! blockRuns)
            return false;

        auto outputPeak = 0.0f;
        for (const auto& tail : tails)
            outputPeak = std::max (outputPeak, tail.outputPeak);

        if (! blockHearsSilence || ! (outputPeak < sleepLevel))
        {
            quietSamples = 0.0;
            return false;
        }

        quietSamples += numSamples;
        asleep = quietSamples >= tailSamples;
        return asleep;
    }

    // Asleep, over a silent block: the settings glide and the phases move as
    // they would have while running, in one step once nothing glides.
    template <typename AdvancePhases>
    void skipSilence (int numSamples, AdvancePhases&& advancePhases) noexcept
    {
        auto i = 0;
        for (; i < numSamples && ! (settings.settled() && coefficients.settled()); ++i)
        {
            settings.step (smoothing);
            coefficients.step();
            if (runs())
                advancePhases (1.0);
        }

        if (i < numSamples && runs())
            advancePhases ((double) (numSamples - i));
    }

protected:
    static constexpr std::size_t firstWet = numSettings - numWets;

    void setRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        smoothing = settingSmoothing (sampleRate);
    }

    void resetSettingsAndTails() noexcept
    {
        asleep = false;
        quietSamples = 0.0;
        settings.reset();
        coefficients.primed = false;
        for (auto& tail : tails)
            tail.reset();
    }

    // After the block's other targets: whether the effect is fed and its wets
    // while it is; the first block after a reset starts on every target.
    void setWets (bool fed, const std::array<float, numWets>& wetsWhileFed) noexcept
    {
        for (std::size_t w = 0; w < numWets; ++w)
        {
            tails[w].setUp (fed, wetsWhileFed[w]);
            settings.target[firstWet + w] = tails[w].wetTarget;
        }

        settings.primeOnce();
    }

    bool isFed() const noexcept { return tails[0].fed; }

    bool runs() const noexcept
    {
        for (std::size_t w = 0; w < numWets; ++w)
            if (tails[w].runs (settings[firstWet + w]))
                return true;

        return false;
    }

    // Steps the settings and coefficients through a block and calls run (i)
    // at each sample where the effect must run.
    template <typename Run>
    void forEachRunningSample (int numSamples, Run&& run) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            settings.step (smoothing);
            coefficients.step();
            if (runs())
                run (i);
        }
    }

    // What an effect listens to: the shaped feed, or the running output.
    enum class Input { feed, runningOutput };

    // As forEachRunningSample, for an effect with one wet: mixes what
    // processSample (input) makes of its input into the running output, the
    // dry scaled by 1 - dryScale · wet.
    template <typename ProcessSample>
    void mixEachRunningSample (const FxBlock& block, Input from, float dryScale, ProcessSample&& processSample) noexcept
    {
        forEachRunningSample (block.numSamples, [&] (int i)
        {
            const auto input = from == Input::feed ? Stereo { block.feedLeft[i], block.feedRight[i] }
                                                   : Stereo { block.left[i], block.right[i] };
            mixWet (block.left[i], block.right[i], processSample (input), settings[firstWet], dryScale);
        });
    }

    double sampleRate = 44100.0;
    float smoothing = 0.0f;
    SmoothedSettings<numSettings> settings;
    GlidingCoefficients<numCoefficients> coefficients;
    std::array<FxTail, numWets> tails;
    bool asleep = false;
    double quietSamples = 0.0;  // silent in and quiet out, so far
    bool blockHearsSilence = false, blockRuns = false;
};
} // namespace dovik
