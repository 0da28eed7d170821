// vorlane-soak: plays the instrument for a long stretch as a busy session
// would - every factory preset and INSPIRE results in turn, dense chords,
// the pedal, bends, controllers, and silent tails between phrases - and
// checks that it never goes non-finite, never runs away in level and never
// grows in memory. It reports the cost of a block while playing and in the
// silent tails, where a denormal slow-down would show.
//   vorlane-soak [--minutes M] [--seed N]

#include <ToolSupport.h>
#include <processor/VorlaneMervaAudioProcessor.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float levelBound = 3.5f;  // the master stage's ceiling with the output at +9 dB
// Ten minutes go once through all 32 presets, each followed by an INSPIRE result.
constexpr double secondsPerSound = 9.0;
constexpr double playSeconds = 6.0;  // then a silent tail until the next sound

int fail (const juce::String& message, int exitCode = 1)
{
    std::cerr << "vorlane-soak: " << message << std::endl;
    return exitCode;
}

// The resident set of this process, in megabytes.
double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[(size_t) std::min ((double) values.size() - 1.0, fraction * (double) values.size())];
}

// One block's worth of random performance while a sound plays.
void addPerformance (juce::MidiBuffer& midi, juce::Random& random, std::vector<int>& held)
{
    const auto chance = [&random] (int inHundred) { return random.nextInt (100) < inHundred; };

    if (chance (4))
    {
        // A dense chord.
        const auto root = 36 + random.nextInt (36);
        for (auto count = 4 + random.nextInt (5); --count >= 0;)
        {
            const auto note = juce::jlimit (0, 127, root + random.nextInt (24));
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (40 + random.nextInt (88))), random.nextInt (blockSize));
            held.push_back (note);
        }
    }

    if (chance (3) && ! held.empty())
    {
        midi.addEvent (juce::MidiMessage::noteOff (1, held.front()), random.nextInt (blockSize));
        held.erase (held.begin());
    }

    if (chance (2))
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, chance (50) ? 127 : 0), random.nextInt (blockSize));
    if (chance (10))
        midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (blockSize));
    if (chance (10))
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), random.nextInt (blockSize));
    if (chance (6))
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), random.nextInt (blockSize));
}
} // namespace

int main (int argc, char* argv[])
{
    double minutes = 10.0, seed = 1.0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (argument == "--minutes" && hasValue && ToolSupport::parseNumber (argv[i + 1], 0.05, 600.0, minutes))
            ++i;
        else if (argument == "--seed" && hasValue && ToolSupport::parseNumber (argv[i + 1], 0.0, 1.0e9, seed))
            ++i;
        else
            return fail ("usage: vorlane-soak [--minutes 0.05..600] [--seed N]", 2);
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    processor.setEngineRandomSeed ((juce::int64) seed);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::Random random ((juce::int64) seed);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    std::vector<int> held;
    held.reserve (4096);

    const auto totalBlocks = (long) (minutes * 60.0 * sampleRate / blockSize);
    const auto blocksPerSound = (long) (secondsPerSound * sampleRate / blockSize);
    const auto playingBlocks = (long) (playSeconds * sampleRate / blockSize);
    const auto& bank = processor.getFactoryPresets();

    std::vector<double> playingMicroseconds, tailMicroseconds;
    playingMicroseconds.reserve ((size_t) totalBlocks);
    tailMicroseconds.reserve ((size_t) totalBlocks);

    double warmMemory = 0.0, peakLevel = 0.0;
    int sounds = 0;

    for (long block = 0; block < totalBlocks; ++block)
    {
        const auto inSound = block % blocksPerSound;
        midi.clear();

        if (inSound == 0)
        {
            // Every factory preset in turn, each followed by an INSPIRE result made from it.
            const auto& preset = bank[(size_t) (sounds / 2) % bank.size()];
            processor.applyPresetData (sounds % 2 == 0 ? preset : processor.createRandomVorlanePreset());
            ++sounds;
        }

        const auto playing = inSound < playingBlocks;
        if (playing)
        {
            addPerformance (midi, random, held);
        }
        else if (inSound == playingBlocks)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            held.clear();
        }

        buffer.clear();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto micros = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        (playing ? playingMicroseconds : tailMicroseconds).push_back (micros);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (c, i);
                if (! std::isfinite (sample))
                    return fail ("a non-finite sample after " + juce::String ((double) block * blockSize / sampleRate, 1) + " s");
                peakLevel = std::max (peakLevel, (double) std::abs (sample));
            }

        if (peakLevel > levelBound)
            return fail ("the level ran away to " + juce::String (peakLevel, 2) + " after "
                         + juce::String ((double) block * blockSize / sampleRate, 1) + " s");

        // Memory is measured once everything has been through once.
        if (block == std::min (totalBlocks - 1, blocksPerSound * 4))
            warmMemory = residentMegabytes();
    }

    const auto endMemory = residentMegabytes();
    const auto blockMicros = 1.0e6 * blockSize / sampleRate;

    std::cout << "played " << juce::String (minutes, 2) << " min, " << sounds << " sounds (" << bank.size()
              << " factory presets and INSPIRE results in turn)\n"
              << "peak level " << juce::String (juce::Decibels::gainToDecibels (peakLevel), 1) << " dBFS, every sample finite\n"
              << "memory " << juce::String (warmMemory, 1) << " MB after warming up, " << juce::String (endMemory, 1)
              << " MB at the end\n"
              << "block of " << blockSize << " (" << juce::roundToInt (blockMicros) << " us of audio): playing median "
              << juce::roundToInt (percentile (playingMicroseconds, 0.5)) << " us, 99th percentile "
              << juce::roundToInt (percentile (playingMicroseconds, 0.99)) << " us; silent tails median "
              << juce::roundToInt (percentile (tailMicroseconds, 0.5)) << " us, 99th percentile "
              << juce::roundToInt (percentile (tailMicroseconds, 0.99)) << " us" << std::endl;

    // Growth beyond a few megabytes after the first sounds would be a leak.
    if (endMemory > warmMemory + 16.0)
        return fail ("memory grew from " + juce::String (warmMemory, 1) + " MB to " + juce::String (endMemory, 1) + " MB");

    return 0;
}
