// Real-time factors of the whole processor (modulation, voices, effects) at
// 48 kHz in blocks of 512 samples, as a host drives it.

#include <processor/VorlaneMervaAudioProcessor.h>

#include "RealTimeFactor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace benchmark_support;

void selectProgram (VorlaneMervaAudioProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i) == name)
            processor.setCurrentProgram (i);
}

// Plays `notes` in the named program (the default sound when empty), past the
// attack, then measures blocks with `perBlockMidi` in each of them.
void renderThroughTheProcessor (benchmark::State& state, const juce::String& program, std::initializer_list<int> notes,
                                const juce::MidiBuffer& perBlockMidi)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    if (program.isNotEmpty())
        selectProgram (processor, program);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (const auto note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    processor.processBlock (buffer, midi);

    for (int i = 0; i < 40; ++i)
    {
        midi = perBlockMidi;
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        midi = perBlockMidi;
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setRealTimeFactor (state);
}

// The mod wheel and channel pressure moving on every sample, as a controller
// stream from a keyboard or an automation lane can.
juce::MidiBuffer controllerStream()
{
    juce::MidiBuffer midi;
    for (int i = 0; i < blockSize; ++i)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (i * 7) % 128), i);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, (i * 5) % 128), i);
    }
    return midi;
}

const std::initializer_list<int> eightNoteChord { 48, 52, 55, 59, 62, 64, 67, 71 };

void DefaultSoundThroughTheProcessor (benchmark::State& state)
{
    renderThroughTheProcessor (state, {}, { 60 }, {});
}

void GrandMervaChordThroughTheProcessor (benchmark::State& state)
{
    renderThroughTheProcessor (state, "Vorlane Grand Merva", eightNoteChord, {});
}

void GrandMervaChordWithAControllerStream (benchmark::State& state)
{
    renderThroughTheProcessor (state, "Vorlane Grand Merva", eightNoteChord, controllerStream());
}
} // namespace

BENCHMARK (DefaultSoundThroughTheProcessor)->Unit (benchmark::kMillisecond);
BENCHMARK (GrandMervaChordThroughTheProcessor)->Unit (benchmark::kMillisecond);
BENCHMARK (GrandMervaChordWithAControllerStream)->Unit (benchmark::kMillisecond);
