#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// Writes WAV files through a temporary file next to the target, so that a
// failed write never leaves a partial file behind as if it had worked.
class WavFileWriter
{
public:
    enum class SampleFormat
    {
        pcm16,
        pcm24,
        float32  // keeps samples beyond full scale, which the PCM formats clip
    };

    struct SampleFormatDetails
    {
        SampleFormat format;
        const char* name;         // on the command line
        const char* description;  // for people
        int bitsPerSample;        // JUCE's WAV writer stores 32-bit samples as floats
    };

    static constexpr SampleFormatDetails sampleFormats[] = {
        { SampleFormat::pcm16, "16", "16-bit PCM", 16 },
        { SampleFormat::pcm24, "24", "24-bit PCM", 24 },
        { SampleFormat::float32, "32f", "32-bit float", 32 },
    };

    static std::optional<SampleFormat> findSampleFormat (const juce::String& name);
    static const SampleFormatDetails& getDetails (SampleFormat format);
    static bool isFloatingPoint (SampleFormat format) noexcept { return format == SampleFormat::float32; }

    static bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, SampleFormat format,
                       juce::String& error);
};
