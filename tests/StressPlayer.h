#pragma once

#include "AllocationCounter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Plays a processor as a host's audio thread does, for the stress tests of
// the processor and of the hosted plug-in.
namespace stress_testing
{
// With an effect running the limiter bounds the output at 1.2; fully dry the
// master saturator does, at 3.44 with the output at +9 dB.
constexpr float outputBound = 3.5f;
constexpr int maxBlock = 4096;

constexpr double sampleRates[] = { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };

// Block sizes, each schedule cycled: fixed sizes, then sizes that change every block.
inline const std::vector<std::vector<int>>& blockSchedules()
{
    static const std::vector<std::vector<int>> schedules { { 1 }, { 7 }, { 64 }, { 512 }, { 4096 }, { 1, 4096, 7, 300, 64, 2048, 3 } };
    return schedules;
}

// Tiny blocks cost a call each: they play a shorter stretch.
inline int samplesToPlay (double sampleRate, const std::vector<int>& blocks)
{
    return (int) (sampleRate * (blocks.front() < 64 && blocks.size() == 1 ? 0.1 : 0.4));
}

// What one stretch of playing saw.
struct PlayResult
{
    bool finite = true;
    float peak = 0.0f;
    int allocations = 0;
    int locks = 0;
};

// Plays `numSamples` in blocks from `blockSizes` (cycled), with a chord, the
// mod wheel, pitch bend, pressure and the pedal along the way.
inline PlayResult play (juce::AudioProcessor& plugin, int channels, int numSamples, const std::vector<int>& blockSizes)
{
    PlayResult result;
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    int position = 0, blockIndex = 0, event = 0;
    bool counting = false;

    while (position < numSamples)
    {
        const auto size = std::min (blockSizes[(size_t) blockIndex++ % blockSizes.size()], numSamples - position);
        midi.clear();

        // An event every 2,000 samples or so, at its place in the block.
        while (event * 2000 < position + size)
        {
            const auto offset = std::max (0, event * 2000 - position);
            const auto note = 48 + (event * 7) % 24;
            switch (event % 6)
            {
                case 0: midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), offset); break;
                case 1: midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (event * 13) % 128), offset); break;
                case 2: midi.addEvent (juce::MidiMessage::pitchWheel (1, (event * 997) % 16384), offset); break;
                case 3: midi.addEvent (juce::MidiMessage::channelPressureChange (1, (event * 31) % 128), offset); break;
                case 4: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, event % 12 < 6 ? 127 : 0), offset); break;
                default: midi.addEvent (juce::MidiMessage::noteOff (1, note - 7), offset); break;
            }
            ++event;
        }

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, size);
        block.clear();

        // The first block may set things up; from the second on, nothing is allocated or locked.
        if (! counting && position > 0)
        {
            allocation_counter::start();
            counting = true;
        }

        plugin.processBlock (block, midi);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < size; ++i)
            {
                const auto sample = block.getSample (c, i);
                result.finite = result.finite && std::isfinite (sample);
                result.peak = std::max (result.peak, std::abs (sample));
            }

        position += size;
    }

    if (counting)
    {
        result.allocations = allocation_counter::stop();
        result.locks = allocation_counter::locks();
    }

    return result;
}
} // namespace stress_testing
