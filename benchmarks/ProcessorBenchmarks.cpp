// Real-time factors of the whole processor (modulation, voices, effects) at
// 48 kHz in blocks of 512 samples, as a host drives it, and the cost of
// starting notes.

#include <processor/VorlaneMervaAudioProcessor.h>

#include "RealTimeFactor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using namespace benchmark_support;

const juce::String startSound;  // no preset loaded: the sound a new instance plays
const juce::String grandMerva { "Vorlane Grand Merva" };

// Loads the named factory preset as the window's preset browser does. Marks
// the benchmark failed, and returns false, unless the preset is then playing:
// its name current and the parameters no longer all at the start sound's values.
bool loadFactoryPreset (benchmark::State& state, VorlaneMervaAudioProcessor& processor, const juce::String& name)
{
    const auto& bank = processor.getFactoryPresets();
    const auto entry = std::find_if (bank.begin(), bank.end(), [&] (const auto& preset) { return preset.name == name; });
    if (entry == bank.end())
    {
        state.SkipWithError (("no factory preset is named " + name).toRawUTF8());
        return false;
    }

    std::vector<float> startValues;
    for (const auto* parameter : processor.getParameters())
        startValues.push_back (parameter->getValue());

    processor.applyPresetData (*entry);
    processor.setCurrentPresetIsFactory (true);

    bool anyValueMoved = false;
    for (size_t i = 0; i < startValues.size(); ++i)
        anyValueMoved = anyValueMoved || processor.getParameters()[(int) i]->getValue() != startValues[i];

    if (processor.getCurrentPresetName() != name || ! anyValueMoved)
    {
        state.SkipWithError (("the factory preset " + name + " is not playing after loading it").toRawUTF8());
        return false;
    }

    return true;
}

// Prepares the processor as a host does and loads `preset` (none when empty).
bool prepareWithPreset (benchmark::State& state, VorlaneMervaAudioProcessor& processor, const juce::String& preset)
{
    processor.setEngineRandomSeed (1);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return preset.isEmpty() || loadFactoryPreset (state, processor, preset);
}

// The host's copy of a block's events, which processBlock may change. The
// raw bytes are copied into the kept capacity: neither an allocation nor
// MidiBuffer::addEvents' sorted insertion (quadratic in the event count)
// lands in the timed loop.
void deliver (juce::MidiBuffer& hostMidi, const juce::MidiBuffer& events)
{
    hostMidi.data.clearQuick();
    hostMidi.data.addArray (events.data);
}

// Plays `notes` in `preset`, past the attack, then measures blocks with
// `perBlockMidi` in each of them.
void renderThroughTheProcessor (benchmark::State& state, const juce::String& preset, std::initializer_list<int> notes,
                                const juce::MidiBuffer& perBlockMidi)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    if (! prepareWithPreset (state, processor, preset))
        return;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize ((size_t) perBlockMidi.data.size() + 1024);
    for (const auto note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    processor.processBlock (buffer, midi);

    for (int i = 0; i < 40; ++i)
    {
        deliver (midi, perBlockMidi);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        deliver (midi, perBlockMidi);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setRealTimeFactor (state);
}

// The mod wheel and channel pressure moving on every sample, as a controller
// stream from a keyboard or an automation lane can.
juce::MidiBuffer controllerStream()
{
    juce::MidiBuffer midi;
    for (int i = 0; i < blockSize; ++i)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (i * 7) % 128), i);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, (i * 5) % 128), i);
    }
    return midi;
}

const std::initializer_list<int> eightNoteChord { 48, 52, 55, 59, 62, 64, 67, 71 };

void DefaultSoundThroughTheProcessor (benchmark::State& state)
{
    renderThroughTheProcessor (state, startSound, { 60 }, {});
}

void GrandMervaChordThroughTheProcessor (benchmark::State& state)
{
    renderThroughTheProcessor (state, grandMerva, eightNoteChord, {});
}

void GrandMervaChordWithAControllerStream (benchmark::State& state)
{
    renderThroughTheProcessor (state, grandMerva, eightNoteChord, controllerStream());
}

//==============================================================================
// A fast passage: 16 notes a second, each held 1/4 s (four sound at once and
// more ring in their releases), up C major from C2 to G6 and down again. The
// walk takes 64 notes, 4 s: a whole number of blocks, so the schedule loops.
std::vector<juce::MidiBuffer> busyPassageBlocks()
{
    constexpr int notesPerWalk = 64;
    constexpr int noteSpacing = (int) sampleRate / 16;
    constexpr int noteLength = (int) sampleRate / 4;
    constexpr int walkLength = notesPerWalk * noteSpacing;
    static_assert (walkLength % blockSize == 0, "the walk fills whole blocks");
    constexpr int majorScale[] = { 0, 2, 4, 5, 7, 9, 11 };

    std::vector<juce::MidiBuffer> blocks ((size_t) (walkLength / blockSize));
    const auto addAt = [&] (int position, const juce::MidiMessage& message)
    {
        const auto wrapped = position % walkLength;
        blocks[(size_t) (wrapped / blockSize)].addEvent (message, wrapped % blockSize);
    };

    const auto noteAt = [&] (int i)
    {
        const auto degree = i <= notesPerWalk / 2 ? i : notesPerWalk - i;
        return 36 + 12 * (degree / 7) + majorScale[degree % 7];
    };

    // The note-offs first: where a note ends as the same pitch starts again
    // (at the turns), the new note must come after the old one's end.
    for (int i = 0; i < notesPerWalk; ++i)
        addAt (i * noteSpacing + noteLength, juce::MidiMessage::noteOff (1, noteAt (i)));
    for (int i = 0; i < notesPerWalk; ++i)
        addAt (i * noteSpacing, juce::MidiMessage::noteOn (1, noteAt (i), (juce::uint8) 100));

    return blocks;
}

void busyPassageThroughTheProcessor (benchmark::State& state, const juce::String& preset)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    if (! prepareWithPreset (state, processor, preset))
        return;

    const auto schedule = busyPassageBlocks();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    // One walk first, so that the releases overlap as they do all along.
    size_t next = 0;
    for (; next < schedule.size(); ++next)
    {
        deliver (midi, schedule[next]);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        deliver (midi, schedule[next++ % schedule.size()]);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setRealTimeFactor (state);
}

void BusyPassageDefaultSoundThroughTheProcessor (benchmark::State& state)
{
    busyPassageThroughTheProcessor (state, startSound);
}

void BusyPassageGrandMervaThroughTheProcessor (benchmark::State& state)
{
    busyPassageThroughTheProcessor (state, grandMerva);
}

//==============================================================================
// Note-ons at random pitches, as raw messages built before timing.
std::vector<juce::MidiMessage> randomNoteOns (int count)
{
    juce::Random random (7);
    std::vector<juce::MidiMessage> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (juce::MidiMessage::noteOn (1, 24 + random.nextInt (85), (juce::uint8) (40 + random.nextInt (88))));
    return notes;
}

// One note start in the engine with the preset's record: every voice is
// already sounding, so each note-on steals one, as in a dense passage.
void noteStartInTheEngine (benchmark::State& state, const juce::String& preset)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    if (! prepareWithPreset (state, processor, preset))
        return;

    const auto record = processor.makeEngineParameters();
    VorlaneEngine engine;
    engine.prepare (sampleRate, 2);
    engine.reset();
    engine.setRandomSeed (1);

    const auto notes = randomNoteOns (256);
    size_t next = 0;
    for (; next < (size_t) VorlaneEngine::numVoices; ++next)
        engine.handleMidiMessage (notes[next], record);

    for (auto _ : state)
    {
        const auto& note = notes[next++ % notes.size()];
        engine.handleMidiMessage (note.getRawData(), note.getRawDataSize(), record);
    }

    benchmark::DoNotOptimize (engine.getNoteCounter());
}

void NoteStartInTheEngineDefaultSound (benchmark::State& state)
{
    noteStartInTheEngine (state, startSound);
}

void NoteStartInTheEngineGrandMerva (benchmark::State& state)
{
    noteStartInTheEngine (state, grandMerva);
}

// One block of 512 samples that carries 20,000 note-ons at random pitches,
// spread over its samples (a flood of the kind a faulty controller or a
// sequencer's stuck loop sends), through the processor in the start sound.
void BlockOf20000NoteOnsThroughTheProcessor (benchmark::State& state)
{
    constexpr int noteOnsPerBlock = 20000;

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    if (! prepareWithPreset (state, processor, startSound))
        return;

    juce::MidiBuffer flood;
    const auto notes = randomNoteOns (noteOnsPerBlock);
    for (int i = 0; i < noteOnsPerBlock; ++i)
        flood.addEvent (notes[(size_t) i], (int) ((juce::int64) i * blockSize / noteOnsPerBlock));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize ((size_t) flood.data.size());

    // Every voice sounding from the first timed block on.
    deliver (midi, flood);
    processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        deliver (midi, flood);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
} // namespace

//==============================================================================
// Idle cost: a 0.5 s note, then its tail rendered until 40 s have passed
// (untimed), then blocks of silence. Beside the one held note of the same
// sound, the ratio says what a silent second costs.
void playOneNoteAndItsTail (VorlaneMervaAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto blocksPerSecond = (int) (sampleRate / blockSize);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int block = 0; block < 40 * blocksPerSecond; ++block)
    {
        if (block == blocksPerSecond / 2)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
    }
}

void idleAfterOneNote (benchmark::State& state, const juce::String& preset)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    if (! prepareWithPreset (state, processor, preset))
        return;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    playOneNoteAndItsTail (processor, buffer, midi);

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setRealTimeFactor (state);
}

void OneHeldNoteDefaultSound (benchmark::State& state)
{
    renderThroughTheProcessor (state, startSound, { 60 }, {});
}

void OneHeldNoteGrandMerva (benchmark::State& state)
{
    renderThroughTheProcessor (state, grandMerva, { 60 }, {});
}

void IdleAfterOneNoteDefaultSound (benchmark::State& state)
{
    idleAfterOneNote (state, startSound);
}

void IdleAfterOneNoteGrandMerva (benchmark::State& state)
{
    idleAfterOneNote (state, grandMerva);
}

// A session's silent instances: sixteen, each after one note and its tail,
// every one of them asked for a block in turn. The real-time factor is per
// block of all sixteen.
void SixteenIdleInstances (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    std::vector<std::unique_ptr<VorlaneMervaAudioProcessor>> instances;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 16; ++i)
    {
        instances.push_back (std::make_unique<VorlaneMervaAudioProcessor>());
        if (! prepareWithPreset (state, *instances.back(), i % 2 == 0 ? startSound : grandMerva))
            return;
        playOneNoteAndItsTail (*instances.back(), buffer, midi);
    }

    for (auto _ : state)
    {
        for (auto& instance : instances)
        {
            midi.clear();
            instance->processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setRealTimeFactor (state);
}

BENCHMARK (DefaultSoundThroughTheProcessor)->Unit (benchmark::kMillisecond);
BENCHMARK (OneHeldNoteDefaultSound)->Unit (benchmark::kMillisecond);
BENCHMARK (OneHeldNoteGrandMerva)->Unit (benchmark::kMillisecond);
BENCHMARK (IdleAfterOneNoteDefaultSound)->Unit (benchmark::kMicrosecond);
BENCHMARK (IdleAfterOneNoteGrandMerva)->Unit (benchmark::kMicrosecond);
BENCHMARK (SixteenIdleInstances)->Unit (benchmark::kMicrosecond);
BENCHMARK (GrandMervaChordThroughTheProcessor)->Unit (benchmark::kMillisecond);
BENCHMARK (GrandMervaChordWithAControllerStream)->Unit (benchmark::kMillisecond);
BENCHMARK (BusyPassageDefaultSoundThroughTheProcessor)->Unit (benchmark::kMillisecond);
BENCHMARK (BusyPassageGrandMervaThroughTheProcessor)->Unit (benchmark::kMillisecond);
BENCHMARK (NoteStartInTheEngineDefaultSound)->Unit (benchmark::kMicrosecond);
BENCHMARK (NoteStartInTheEngineGrandMerva)->Unit (benchmark::kMicrosecond);
BENCHMARK (BlockOf20000NoteOnsThroughTheProcessor)->Unit (benchmark::kMillisecond);
