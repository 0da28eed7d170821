// Real-time factor of the effects chain at 48 kHz in blocks of 512 samples.

#include <effects/DovikFxEngine.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "RealTimeFactor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace benchmark_support;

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

} // namespace

BENCHMARK (FxChainEveryEffect)->Unit (benchmark::kMillisecond);
