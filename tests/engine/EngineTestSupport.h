#pragma once

#include <engine/VorlaneEngine.h>

#include <algorithm>
#include <memory>

namespace testing_support
{
// An engine prepared at 48 kHz stereo with fixed random draws.
inline std::unique_ptr<VorlaneEngine> makeEngine (double sampleRate = 48000.0, int channels = 2)
{
    auto engine = std::make_unique<VorlaneEngine>();
    engine->prepare (sampleRate, channels);
    engine->reset();
    engine->setRandomSeed (99);
    return engine;
}

// One player, no tremolo, no motion, no transient or noise: a steady note.
inline VorlaneEngineParameters steadyRecord()
{
    VorlaneEngineParameters r;
    r.mainEnsembleCore = 0.0f;
    r.mainGesture = 0.0f;
    r.mainField = 0.0f;
    r.gestureAttackTransient = 0.0f;
    r.gestureBowNoise = 0.0f;
    r.shapeBreath = 0.0f;
    return r;
}

inline void noteOn (VorlaneEngine& engine, const VorlaneEngineParameters& record, int note, int channel = 1,
                    juce::uint8 velocity = 100)
{
    engine.handleMidiMessage (juce::MidiMessage::noteOn (channel, note, velocity), record);
}

inline void noteOff (VorlaneEngine& engine, const VorlaneEngineParameters& record, int note, int channel = 1)
{
    engine.handleMidiMessage (juce::MidiMessage::noteOff (channel, note), record);
}

inline void controller (VorlaneEngine& engine, const VorlaneEngineParameters& record, int number, int value)
{
    engine.handleMidiMessage (juce::MidiMessage::controllerEvent (1, number, value), record);
}

// Renders in one range, or in blocks of `blockSize` as a host would (each
// block starts with the voices' block update).
inline juce::AudioBuffer<float> renderEngine (VorlaneEngine& engine, const VorlaneEngineParameters& record,
                                              int numSamples, int channels = 2, int blockSize = 0)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    buffer.clear();
    const auto step = blockSize > 0 ? blockSize : numSamples;
    for (int start = 0; start < numSamples; start += step)
        engine.renderRange (buffer, start, std::min (step, numSamples - start), record);
    return buffer;
}

inline int voiceIndexOf (const VorlaneEngine& engine, int note)
{
    for (int i = 0; i < VorlaneEngine::numVoices; ++i)
        if (engine.getVoice (i).active && engine.getVoice (i).note == note)
            return i;
    return -1;
}
} // namespace testing_support
