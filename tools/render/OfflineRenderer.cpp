/*
 * Renders MIDI through an AudioProcessor without an audio device. makeDemoPhrase builds a fixed
 * chord and melody sequence, and readMidiFile merges a file's tracks into one sequence; both give
 * sorted, pair-matched events timed in seconds. render then sets the bus layout, prepares the
 * processor, feeds it block by block with the events falling in each block, and copies every block
 * into one buffer sized for the sequence plus a tail.
 */
#include "OfflineRenderer.h"

namespace
{
void addNote (juce::MidiMessageSequence& sequence, int note, double start, double length, float velocity)
{
    // Both events are on MIDI channel 1, and velocity is a float from 0 to 1.
    sequence.addEvent (juce::MidiMessage::noteOn (1, note, velocity), start);
    sequence.addEvent (juce::MidiMessage::noteOff (1, note), start + length);
}
} // namespace

juce::MidiMessageSequence OfflineRenderer::makeDemoPhrase()
{
    juce::MidiMessageSequence phrase;

    // Four sustained chords of 2.4 s each, slightly overlapping.
    struct Chord
    {
        int notes[4];
    };

    constexpr Chord chords[] = { { { 48, 55, 64, 71 } },   // Cmaj7
                                 { { 45, 52, 60, 67 } },   // Am7
                                 { { 41, 48, 57, 64 } },   // Fmaj7
                                 { { 43, 50, 59, 62 } } }; // G

    // Chord c starts at 0.2 + 2.4c seconds and lasts 2.55 s, overlapping the next chord by 0.15 s,
    // so the last chord runs from 7.4 s to 9.95 s.
    for (int c = 0; c < 4; ++c)
        for (auto note : chords[c].notes)
            addNote (phrase, note, 0.2 + 2.4 * c, 2.55, 0.62f);

    // A melody above, one phrase per chord.
    struct MelodyNote
    {
        int note;
        double start, length;
    };

    constexpr MelodyNote melody[] = {
        { 76, 0.4, 0.9 }, { 79, 1.3, 0.5 }, { 77, 1.8, 0.7 },
        { 76, 2.6, 1.1 }, { 72, 3.7, 0.5 }, { 74, 4.2, 0.8 },
        { 72, 5.0, 0.6 }, { 69, 5.6, 0.6 }, { 72, 6.2, 0.8 },
        { 74, 7.4, 0.6 }, { 71, 8.0, 0.5 }, { 79, 8.5, 1.5 }
    };

    for (const auto& n : melody)
        addNote (phrase, n.note, n.start, n.length, 0.8f);

    // sort orders the events by time, and updateMatchedPairs then links each note-on to its
    // note-off.
    phrase.sort();
    phrase.updateMatchedPairs();
    return phrase;
}

bool OfflineRenderer::readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "MIDI file '" + file.getFullPathName() + "' does not exist";
        return false;
    }

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
    {
        error = "cannot open MIDI file '" + file.getFullPathName() + "'";
        return false;
    }

    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream) || midiFile.getNumTracks() == 0)
    {
        error = "'" + file.getFullPathName() + "' is not a readable standard MIDI file";
        return false;
    }

    // Ticks become seconds before merging, so all tracks share one time base, and render can
    // multiply timestamps by the sample rate.
    midiFile.convertTimestampTicksToSeconds();
    sequence.clear();

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        sequence.addSequence (*midiFile.getTrack (track), 0.0);

    sequence.sort();
    sequence.updateMatchedPairs();
    return true;
}

OfflineRenderer::Result OfflineRenderer::render (juce::AudioProcessor& processor, const juce::MidiMessageSequence& sequence,
                                                 const Settings& settings)
{
    const auto channels = settings.mono ? 1 : 2;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (settings.mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor.prepareToPlay (settings.sampleRate, settings.blockSize);

    // An empty sequence renders only the tail, and a negative end time is raised to zero.
    const auto lastEventSeconds = sequence.getNumEvents() > 0 ? std::max (0.0, sequence.getEndTime()) : 0.0;
    // With the last event at 9.95 s, a 2 s tail and 48 kHz, this is ceil(11.95 × 48000) = 573600
    // samples.
    const auto totalSamples = (int) std::ceil ((lastEventSeconds + settings.tailSeconds) * settings.sampleRate);

    Result result;
    result.audio.setSize (channels, std::max (totalSamples, 0));
    result.audio.clear();

    juce::AudioBuffer<float> block (channels, settings.blockSize);
    juce::MidiBuffer midi;
    int nextEvent = 0;
    const auto startTicks = juce::Time::getHighResolutionTicks();

    for (int start = 0; start < totalSamples; start += settings.blockSize)
    {
        // Only the last block is shorter. For 573600 samples in 512-sample blocks, it holds 573600
        // − 1120 × 512 = 160 samples.
        const auto length = std::min (settings.blockSize, totalSamples - start);
        // avoidReallocating keeps the allocation when the last block shrinks.
        block.setSize (channels, length, false, false, true);
        midi.clear();

        while (nextEvent < sequence.getNumEvents())
        {
            const auto* event = sequence.getEventPointer (nextEvent);
            // An event at or past the block's end waits for a later block. An event timed before
            // zero goes to offset 0 of the first block.
            const auto position = (int) std::llround (event->message.getTimeStamp() * settings.sampleRate);

            if (position >= start + length)
                break;

            if (! event->message.isMetaEvent())
                midi.addEvent (event->message, std::max (0, position - start));

            ++nextEvent;
        }

        processor.processBlock (block, midi);

        for (int c = 0; c < channels; ++c)
            result.audio.copyFrom (c, start, block, c, 0, length);

        // The fraction of samples done, which reaches 1.0 after the last block.
        if (settings.onProgress)
            settings.onProgress ((double) (start + length) / (double) totalSamples);
    }

    // Times only the block loop, not the bus layout or prepareToPlay.
    result.processingSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    result.renderedSeconds = totalSamples / settings.sampleRate;
    processor.releaseResources();
    return result;
}
