#pragma once

#include <engine/KernelBuild.h>
#include <processor/VorlaneMervaAudioProcessor.h>

#include <cmath>

namespace testing_support
{
// For tests that switch between the portable and AVX2 kernels: puts back the
// build that was in use when it goes out of scope.
class KernelBuildRestorer
{
public:
    ~KernelBuildRestorer() { KernelBuild::useAvx2 (avx2WasInUse); }

private:
    const bool avx2WasInUse = KernelBuild::avx2InUse();
};

// Checks that sweep every factory preset (or a table of long renders) take
// every n-th one under the sanitizers, which look for memory faults, not for
// a sound, and run ten times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t sanitizerSweepStride = 4;
#else
constexpr size_t sanitizerSweepStride = 1;
#endif

// Sets a parameter by plain value, as a host or the editor would.
inline void setParameter (VorlaneMervaAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Every parameter back to its default (the start sound differs from them).
inline void resetParametersToDefaults (VorlaneMervaAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

// The processor's host state, as a host saves it.
inline juce::MemoryBlock stateOf (VorlaneMervaAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline float getParameter (VorlaneMervaAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterState().getRawParameterValue (id)->load();
}

inline float peak (const juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;

    float result = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = std::max (result, buffer.getMagnitude (c, start, length));
    return result;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// A processor prepared like a host would, with fixed random draws.
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 48000.0, int blockSize = 512, int channels = 2)
        : rate (sampleRate), block (blockSize)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setEngineRandomSeed (1234);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Renders `numBlocks` blocks, with `midi` delivered in the first block.
    juce::AudioBuffer<float> render (int numBlocks, juce::MidiBuffer midi = {})
    {
        const auto channels = processor.getTotalNumOutputChannels();
        juce::AudioBuffer<float> all (channels, numBlocks * block);
        juce::AudioBuffer<float> buffer (channels, block);

        for (int b = 0; b < numBlocks; ++b)
        {
            renderBlockInto (all, b, buffer, midi);
            midi.clear();
        }

        return all;
    }

    // Renders `numBlocks` blocks of a phrase whose events are timed from the
    // start of the render; each block gets the events that fall in it.
    juce::AudioBuffer<float> renderPhrase (int numBlocks, const juce::MidiBuffer& phrase)
    {
        const auto channels = processor.getTotalNumOutputChannels();
        juce::AudioBuffer<float> all (channels, numBlocks * block);
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            midi.clear();
            midi.addEvents (phrase, b * block, block, -b * block);
            renderBlockInto (all, b, buffer, midi);
        }

        return all;
    }

    VorlaneMervaAudioProcessor processor;
    double rate;
    int block;

private:
    void renderBlockInto (juce::AudioBuffer<float>& all, int blockIndex, juce::AudioBuffer<float>& buffer,
                          juce::MidiBuffer& midi)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);

        for (int c = 0; c < all.getNumChannels(); ++c)
            all.copyFrom (c, blockIndex * block, buffer, c, 0, block);
    }
};
} // namespace testing_support
