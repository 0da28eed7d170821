#include "WavFileWriter.h"

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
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

    juce::TemporaryFile temporary (file);

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

        if (! stream->openedOk())
        {
            error = "cannot write to '" + file.getFullPathName() + "'";
            return false;
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));

        if (writer == nullptr)
        {
            error = "cannot create a WAV writer for '" + file.getFullPathName() + "'";
            return false;
        }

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
