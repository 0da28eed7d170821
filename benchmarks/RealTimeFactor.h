#pragma once

#include <benchmark/benchmark.h>

// The audio benchmarks render at 48 kHz in blocks of 512 samples and report
// "realtime_factor": seconds of audio rendered per second of CPU time.
namespace benchmark_support
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

inline void setRealTimeFactor (benchmark::State& state)
{
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                            benchmark::Counter::kIsRate);
}
} // namespace benchmark_support
