// MIDI streams and parameter changes into the audio callback, at any sample
// rate, block size and layout a host may use: the output stays finite and
// bounded. With an effect running the limiter holds it within 1.2; fully dry
// the master saturator does, at most 3.44 with the output at +9 dB.

#include "FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{
// The rate is picked from this table by an index that the input supplies.
constexpr double sampleRates[] = { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
// This is both the block size each processor is prepared with and the scratch buffer's length, and
// no block drawn below is longer.
constexpr int maxBlock = 4096;
// Checked before each block, so one input can render up to 8191 + 4096 = 12287 samples.
constexpr int maxSamplesPerInput = 8192;
// Just above the dry worst case, so that either stage's ceiling passes.
constexpr float outputBound = 3.5f;

// Kept across all inputs: one processor per output layout, each with the rate it was last prepared
// at.
struct Host
{
    Host()
    {
        for (auto channels : { 1, 2 })
        {
            auto& processor = processors[channels - 1];
            processor = std::make_unique<VorlaneMervaAudioProcessor>();
            juce::AudioProcessor::BusesLayout layout;
            layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            // The layout is set once, before any prepare.
            processor->setBusesLayout (layout);
        }
    }

    std::unique_ptr<VorlaneMervaAudioProcessor> processors[2];
    // Zero means never prepared; no rate in the table is zero, so a processor's first use always
    // prepares it.
    double preparedRates[2] {};
    juce::AudioBuffer<float> buffer { 2, maxBlock };
    juce::MidiBuffer midi;
};

// Both data bytes are masked to 7 bits, so every typed message carries valid data bytes.
juce::MidiMessage makeMessage (FuzzedDataProvider& input)
{
    const auto channel = input.ConsumeIntegralInRange (1, 16);
    const auto a = input.ConsumeIntegral<juce::uint8>() & 0x7f;
    const auto b = input.ConsumeIntegral<juce::uint8>() & 0x7f;

    switch (input.ConsumeIntegralInRange (0, 8))
    {
        case 0: return juce::MidiMessage::noteOn (channel, a, (juce::uint8) b);
        case 1: return juce::MidiMessage::noteOff (channel, a, (juce::uint8) b);
        case 2: return juce::MidiMessage::controllerEvent (channel, a, b);
        // Joins the two 7-bit values into the full 14-bit range; for example, a = 0 and b = 64
        // give 8192, the centre.
        case 3: return juce::MidiMessage::pitchWheel (channel, a | (b << 7));
        case 4: return juce::MidiMessage::channelPressureChange (channel, a);
        case 5: return juce::MidiMessage::aftertouchChange (channel, a, b);
        case 6: return juce::MidiMessage::controllerEvent (channel, 64, b);  // sustain pedal
        // Controllers 120 to 123, the MIDI channel mode messages that silence sounds, reset
        // controllers, switch local control or end all notes.
        case 7: return juce::MidiMessage::controllerEvent (channel, 120 + a % 4, 0);
        default:
        {
            // Raw bytes: running-status fragments, system messages.
            const juce::uint8 raw[3] = { (juce::uint8) (input.ConsumeIntegral<juce::uint8>() | 0x80), (juce::uint8) a, (juce::uint8) b };
            // The status byte has its top bit forced on; a length of 1 or 2 can cut off data bytes
            // that the status expects.
            return juce::MidiMessage (raw, input.ConsumeIntegralInRange (1, 3));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::startJuceOnce();
    static auto* host = new Host();
    FuzzedDataProvider input (data, size);

    const auto rate = sampleRates[input.ConsumeIntegralInRange<size_t> (0, std::size (sampleRates) - 1)];
    const auto channels = input.ConsumeIntegralInRange (1, 2);
    auto& processor = *host->processors[channels - 1];

    fuzz_support::resetParameters (processor);

    // Preparing sizes the effect lines; between inputs at one rate a reset does.
    if (host->preparedRates[channels - 1] != rate)
    {
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
        host->preparedRates[channels - 1] = rate;
    }
    else
    {
        processor.releaseResources();
    }

    auto& parameters = processor.getParameters();
    int rendered = 0;

    while (input.remaining_bytes() > 0 && rendered < maxSamplesPerInput)
    {
        // Short blocks of 1 to 64 samples get their own branch, so they are drawn far more often
        // than a uniform pick up to 4096 would give.
        const auto blockSize = input.ConsumeBool() ? input.ConsumeIntegralInRange (1, 64) : input.ConsumeIntegralInRange (1, maxBlock);

        // Parameter changes as a host sends them, extremes included.
        for (auto changes = input.ConsumeIntegralInRange (0, 6); --changes >= 0;)
        {
            auto* parameter = parameters[input.ConsumeIntegralInRange (0, parameters.size() - 1)];
            const auto kind = input.ConsumeIntegralInRange (0, 3);
            // Kinds 0 and 1 give the extremes 0 and 1; kinds 2 and 3 give any value in [0, 1].
            const auto value = kind == 0 ? 0.0f : (kind == 1 ? 1.0f : input.ConsumeProbability<float>());
            parameter->setValueNotifyingHost (value);
        }

        host->midi.clear();
        for (auto events = input.ConsumeIntegralInRange (0, 12); --events >= 0;)
            host->midi.addEvent (makeMessage (input), input.ConsumeIntegralInRange (0, blockSize - 1));

        // About one block in 64 asks for an engine reset in the middle of the stream.
        if (input.ConsumeIntegralInRange (0, 63) == 0)
            processor.engineResetPending = true;

        // A view onto the shared buffer's first channels and samples, so no block allocates.
        juce::AudioBuffer<float> block (host->buffer.getArrayOfWritePointers(), channels, blockSize);
        block.clear();
        processor.processBlock (block, host->midi);
        rendered += blockSize;

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = block.getSample (c, i);
                // Finiteness is checked first, because a NaN compares false against the bound and
                // would pass the second test.
                if (! std::isfinite (sample))
                    fuzz_support::fail ("the output is not finite");
                if (std::abs (sample) > outputBound)
                    fuzz_support::fail ("the output is out of bounds");
            }
    }

    return 0;
}
