/*
 * Runs the effects in a fixed order (chorus, ensemble, dimension, glass and glow, delay, reverb),
 * then the output limiter. For each block, process measures the input and sets every stage up with
 * whether it is fed. Sleeping stages skip the block. Unless the chain would emit only silence, the
 * input feed and every awake stage then run in chunks of at most maxBlockSize. Afterwards, stages
 * that were silent for their whole tail fall asleep and are cleared, and each stage closes the
 * block with the input peak.
 */
#include "DovikFxEngine.h"

#include "OutputLimiter.h"

#include <algorithm>
#include <cmath>

using namespace dovik;

DovikFxEngine::DovikFxEngine()
{
    // This default preparation sizes the scratch buffers, so process works even before the host
    // calls prepare.
    prepare (44100.0, 512);
}

template <typename Visit>
void DovikFxEngine::forEachStage (Visit&& visit)
{
    // This is the signal order. The delay reads the running output, so it repeats what the stages
    // before it have added.
    visit (chorusStage);
    visit (ensembleStage);
    visit (dimensionStage);
    visit (glassGlowStage);
    visit (delayStage);
    visit (reverbStage);
}

void DovikFxEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    // Rates below 8000 Hz, including zero, negative and NaN, become 8000 Hz.
    sampleRate = newSampleRate >= 8000.0 ? newSampleRate : 8000.0;
    maxBlockSize = std::max (maximumBlockSize, 1);

    inputFeed.prepare (sampleRate);
    forEachStage ([this] (auto& stage) { stage.prepare (sampleRate); });

    // The buffers are allocated here so that process never allocates.
    feedLeft.assign ((size_t) maxBlockSize, 0.0f);
    feedRight.assign ((size_t) maxBlockSize, 0.0f);
    monoScratch.assign ((size_t) maxBlockSize, 0.0f);
    reset();
}

void DovikFxEngine::reset() noexcept
{
    inputFeed.reset();
    forEachStage ([] (auto& stage) { stage.reset(); });
}

const FxTail& DovikFxEngine::tailOf (Effect effect) const noexcept
{
    switch (effect)
    {
        case chorus: return chorusStage.tail();
        case ensemble: return ensembleStage.tail();
        case dimension: return dimensionStage.tail();
        case glass: return glassGlowStage.tail (GlassGlow::glass);
        case glow: return glassGlowStage.tail (GlassGlow::glow);
        case delay: return delayStage.tail();
        case reverb:
        // The reverb and the out-of-range numEffects both fall through to the reverb stage.
        case numEffects: break;
    }

    return reverbStage.tail();
}

bool DovikFxEngine::isAsleep (Effect effect) const noexcept
{
    switch (effect)
    {
        case chorus: return chorusStage.isAsleep();
        case ensemble: return ensembleStage.isAsleep();
        case dimension: return dimensionStage.isAsleep();
        case glass:
        // Glass and glow share one stage, so both report that stage's sleep state.
        case glow: return glassGlowStage.isAsleep();
        case delay: return delayStage.isAsleep();
        case reverb:
        case numEffects: break;
    }

    return reverbStage.isAsleep();
}

float DovikFxEngine::getSmoothedWet (Effect effect) const noexcept
{
    switch (effect)
    {
        case chorus: return chorusStage.smoothedWet();
        case ensemble: return ensembleStage.smoothedWet();
        case dimension: return dimensionStage.smoothedWet();
        case glass: return glassGlowStage.smoothedWet (GlassGlow::glass);
        case glow: return glassGlowStage.smoothedWet (GlassGlow::glow);
        case delay: return delayStage.smoothedWet();
        case reverb:
        case numEffects: break;
    }

    return reverbStage.smoothedWet();
}

float DovikFxEngine::limit (float sample) noexcept
{
    return OutputLimiter::limit (sample);
}

float DovikFxEngine::delayFeedbackGain (int delayType, float feedback) noexcept
{
    return Delay::feedbackGain (delayType, feedback);
}

float DovikFxEngine::reverbFeedbackGain (int reverbType, float amount, float size) noexcept
{
    return Reverb::feedbackGain (reverbType, amount, size);
}

float DovikFxEngine::reverbLineSeconds (int reverbType, float size, int line) noexcept
{
    return Reverb::lineSeconds (reverbType, size, line);
}

//==============================================================================
void DovikFxEngine::process (float* left, float* right, int numSamples, const DovikFxParameters& p) noexcept
{
    if (numSamples <= 0 || left == nullptr || sampleRate <= 0.0)
        return;

    const auto mono = right == nullptr || right == left;
    if (mono)
    {
        // A mono block longer than the scratch buffer is returned unprocessed.
        if (numSamples > (int) monoScratch.size())
            return;

        // The copy serves as the right channel, so the stages always see two channels.
        std::copy (left, left + numSamples, monoScratch.begin());
        right = monoScratch.data();
    }

    float inputPeak = 0.0f;
    auto inputSilent = true;
    for (int i = 0; i < numSamples; ++i)
    {
        inputPeak = std::max ({ inputPeak, std::abs (finiteOrZero (left[i])), std::abs (finiteOrZero (right[i])) });
        // Silence requires every sample to be exactly zero; any tiny value counts as sound.
        inputSilent = inputSilent && left[i] == 0.0f && right[i] == 0.0f;
    }

    // "CPU Saver" and "Ultra Saver" feed only the reverb.
    const auto light = p.performanceMode < 2;
    // An unfed stage only loses its input; its tail still rings out through the chain.
    chorusStage.setUp (p, p.chorusEnabled && light);
    ensembleStage.setUp (p, p.ensembleEnabled && light);
    dimensionStage.setUp (p, p.dimensionEnabled && light);
    glassGlowStage.setUp (p, p.sparkleGlowEnabled && light);
    delayStage.setUp (p, p.delayEnabled && light);
    reverbStage.setUp (p, p.reverbEnabled);

    auto quiet = true;
    forEachStage ([&quiet] (auto& stage) { quiet = quiet && stage.isQuiet(); });
    // When every stage is quiet, the block returns untouched, before any phase advance or
    // endBlock.
    if (quiet)
        return;

    // Silence passes down the chain through stages that sleep or do not run;
    // a sleeping stage that hears it skips the block.
    auto silentOut = inputSilent;
    forEachStage ([&silentOut] (auto& stage) { silentOut = stage.passesSilenceOn (silentOut); });
    forEachStage ([numSamples] (auto& stage)
    {
        // Sleeping stages move their LFOs on by the whole block at once, so they wake in phase.
        if (stage.isAsleep())
            stage.skipSilence (numSamples, [&stage] (double samples) { stage.advancePhases (samples); });
    });

    if (silentOut)
    {
        // Nothing runs: the output is the silent input. The feed's filters
        // have long settled to nothing; they start again from rest.
        inputFeed.reset();
    }
    else
    {
        forEachStage ([] (auto& stage) { stage.beginBlock(); });

        // The feed scratch holds maxBlockSize samples; a longer stereo block runs
        // in chunks, which changes nothing since every effect works sample by sample.
        for (int start = 0; start < numSamples; start += maxBlockSize)
        {
            // For example, 1200 samples with a limit of 512 run as chunks of 512, 512 and 176.
            const auto length = std::min (maxBlockSize, numSamples - start);
            const FxBlock block { left + start, right + start, feedLeft.data(), feedRight.data(), length };
            // The feed scratch is filled from this chunk's input before any stage reads it.
            inputFeed.process (block.left, block.right, feedLeft.data(), feedRight.data(), length);
            forEachStage ([&block] (auto& stage)
            {
                if (! stage.isAsleep())
                    stage.process (block);
            });
            OutputLimiter::process (block.left, block.right, length);
        }

        if (sleepsWhenSilent)
            forEachStage ([numSamples] (auto& stage)
            {
                // A stage that has been silent for its whole current tail falls asleep, and its
                // lines and filters are emptied.
                if (stage.fallsAsleepAfter (numSamples, stage.tailSamples()))
                    stage.clearSignal();
            });
    }

    // Every stage closes the block with the input peak, even when the chain output was silent.
    forEachStage ([inputPeak] (auto& stage) { stage.endBlock (inputPeak); });

    if (mono)
        for (int i = 0; i < numSamples; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
}
