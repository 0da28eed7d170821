#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Renders a timed MIDI sequence through an audio processor block by block,
// as a host would, and collects the output.
class OfflineRenderer
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        double tailSeconds = 3.0;
        bool mono = false;
        std::function<void (double fractionDone)> onProgress;  // after each block, when set
    };

    struct Result
    {
        juce::AudioBuffer<float> audio;
        double renderedSeconds = 0.0;
        double processingSeconds = 0.0;  // wall-clock time spent in the processor

        double realTimeFactor() const
        {
            return processingSeconds > 0.0 ? renderedSeconds / processingSeconds : 0.0;
        }
    };

    // A built-in phrase of about ten seconds: sustained chords under a melody.
    static juce::MidiMessageSequence makeDemoPhrase();

    // All tracks of a standard MIDI file merged into one sequence with
    // timestamps in seconds; false (and a reason) when the file is unusable.
    static bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error);

    // Prepares the processor for the settings and renders the sequence (in
    // seconds) plus the tail after its last event.
    static Result render (juce::AudioProcessor& processor, const juce::MidiMessageSequence& sequence,
                          const Settings& settings);
};
