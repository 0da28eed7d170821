// Real-time factors of the effects chain and of the whole processor at 48 kHz
// in blocks of 512 samples.

#include <effects/DovikFxEngine.h>
#include <processor/VorlaneMervaAudioProcessor.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void setRealTimeFactor (benchmark::State& state)
{
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                            benchmark::Counter::kIsRate);
}

// Every effect on, in "Full" mode, on a steady noise input.
void FxChainEveryEffect (benchmark::State& state)
{
    DovikFxEngine fx;
    fx.prepare (sampleRate, blockSize);

    DovikFxParameters p;
    p.performanceMode = 0;
    p.ensembleEnabled = p.dimensionEnabled = p.delayEnabled = true;
    p.ensembleAmount = p.dimensionAmount = 0.5f;
    p.delayType = 5;
    p.reverbType = 5;

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.3f);

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        fx.process (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize, p);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setRealTimeFactor (state);
}

// One note of the default sound through the whole processor: modulation,
// engine and effects chain.
void DefaultSoundThroughTheProcessor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi, none;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setRealTimeFactor (state);
}
} // namespace

BENCHMARK (FxChainEveryEffect)->Unit (benchmark::kMillisecond);
BENCHMARK (DefaultSoundThroughTheProcessor)->Unit (benchmark::kMillisecond);
