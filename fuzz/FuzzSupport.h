#pragma once

#include <processor/VorlaneMervaAudioProcessor.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// What the fuzz targets share: JUCE started once for the whole run, and the
// checks that turn a broken promise into a crash that libFuzzer reports.
namespace fuzz_support
{
inline void startJuceOnce()
{
    // Never shut down: the fuzzer ends the process.
    static auto* runtime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (runtime);
}

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "broken promise: %s\n", what);
    std::abort();
}

// Every parameter holds a finite value within its normalised range.
inline void checkParameters (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            fail ("a parameter holds a non-finite or out-of-range value");
    }
}

// Every parameter back at its default, so that each input starts alike.
inline void resetParameters (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}
} // namespace fuzz_support
