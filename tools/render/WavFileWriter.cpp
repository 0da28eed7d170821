/*
 * Writes a float buffer as a WAV file in one of the formats in the sampleFormats table. Data goes
 * into a temporary file beside the target, which replaces the target only after every sample has
 * been written and flushed.
 */
#include "WavFileWriter.h"

std::optional<WavFileWriter::SampleFormat> WavFileWriter::findSampleFormat (const juce::String& name)
{
    for (const auto& entry : sampleFormats)
        if (name == entry.name)
            return entry.format;

    return std::nullopt;
}

const WavFileWriter::SampleFormatDetails& WavFileWriter::getDetails (SampleFormat format)
{
    for (const auto& entry : sampleFormats)
        if (entry.format == format)
            return entry;

    // A format missing from the table asserts in debug builds and falls back to the first row.
    jassertfalse;
    return sampleFormats[0];
}

bool WavFileWriter::write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, SampleFormat format,
                           juce::String& error)
{
    if (file.isDirectory())
    {
        error = "'" + file.getFullPathName() + "' is a folder";
        return false;
    }

    if (! file.getParentDirectory().isDirectory())
    {
        error = "folder '" + file.getParentDirectory().getFullPathName() + "' does not exist";
        return false;
    }

    // The TemporaryFile deletes its file when it goes out of scope, so each early return below
    // leaves any existing target as it was.
    juce::TemporaryFile temporary (file);

    {
        // This inner scope ends the writer's life, closing the stream, before the temporary is
        // moved over the target.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

        if (! stream->openedOk())
        {
            error = "cannot write to '" + file.getFullPathName() + "'";
            return false;
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), getDetails (format).bitsPerSample, {}, 0));

        if (writer == nullptr)
        {
            error = "cannot create a WAV writer for '" + file.getFullPathName() + "'";
            return false;
        }

        // Released only after the writer was created, so that if creation fails, the unique_ptr
        // still deletes the stream.
        stream.release();  // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
        {
            error = "writing '" + file.getFullPathName() + "' failed";
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace '" + file.getFullPathName() + "'";
        return false;
    }

    return true;
}
