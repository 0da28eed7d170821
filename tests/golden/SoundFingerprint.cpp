/*
 * Reduces a stereo buffer to per-frame levels, and compares, prints and parses them. fromAudio
 * splits the audio into whole 50 ms frames. It measures the mid signal's power in eight bands
 * through a windowed FFT and the side signal's power directly, storing both in decibels clamped at
 * floorDecibels. toText and fromText carry frames through a line-per-frame text form, and
 * compareWith checks each level against another fingerprint with a tolerance that widens for quiet
 * levels.
 */
#include "SoundFingerprint.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
// Band edges in hertz; the lowest band includes DC.
constexpr double bandEdges[SoundFingerprint::numBands + 1] = { 0.0, 80.0, 200.0, 500.0, 1250.0,
                                                               3000.0, 6000.0, 12000.0, 1.0e9 };
constexpr int fftOrder = 13;  // 8192 points: a 50 ms frame fits at every rate up to 96 kHz

float powerToDecibels (double meanPower)
{
    // Zero power, as from silence, and anything below -100 dB both give floorDecibels, so the log
    // never sees zero.
    return meanPower > 0.0 ? std::max (SoundFingerprint::floorDecibels, (float) (10.0 * std::log10 (meanPower)))
                           : SoundFingerprint::floorDecibels;
}
} // namespace

SoundFingerprint SoundFingerprint::fromAudio (const juce::AudioBuffer<float>& stereo, double sampleRate)
{
    jassert (stereo.getNumChannels() == 2);
    constexpr int fftSize = 1 << fftOrder;
    const auto frameLength = juce::roundToInt (frameSeconds * sampleRate);
    jassert (frameLength <= fftSize);

    juce::dsp::FFT fft (fftOrder);
    std::vector<float> window ((size_t) frameLength);
    double windowPower = 0.0;
    for (int i = 0; i < frameLength; ++i)
    {
        // A Hann window sampled at the centres of the samples, so no window value is exactly zero;
        // windowPower sums its squares for the scaling below.
        window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * ((float) i + 0.5f) / (float) frameLength);
        windowPower += (double) window[(size_t) i] * window[(size_t) i];
    }

    SoundFingerprint result;
    // Twice the FFT size, as the frequency-only transform needs. It is refilled with zeros each
    // frame, so the samples past frameLength pad the transform.
    std::vector<float> data ((size_t) fftSize * 2);
    const auto* left = stereo.getReadPointer (0);
    const auto* right = stereo.getReadPointer (1);

    // Only whole frames are measured; a trailing part shorter than a frame is dropped.
    for (int start = 0; start + frameLength <= stereo.getNumSamples(); start += frameLength)
    {
        Frame frame {};
        std::fill (data.begin(), data.end(), 0.0f);
        double sidePower = 0.0;

        for (int i = 0; i < frameLength; ++i)
        {
            const auto l = left[start + i], r = right[start + i];
            data[(size_t) i] = 0.5f * (l + r) * window[(size_t) i];
            // Mid is the windowed average of the channels, while side power sums ((l - r) / 2)
            // squared without the window.
            sidePower += 0.25 * (double) (l - r) * (l - r);
        }

        fft.performFrequencyOnlyForwardTransform (data.data(), true);

        // Parseval: the bins' power, scaled so that the bands add up to the
        // windowed frame's mean power.
        std::array<double, numBands> bandPower {};
        const auto binHz = sampleRate / fftSize;
        // With negative frequencies ignored, bins 0 to fftSize/2 hold the spectrum. At 48 kHz each
        // bin is about 5.86 Hz, so bin 75, near 439 Hz, falls in band 2 (200-500 Hz).
        for (int bin = 0; bin <= fftSize / 2; ++bin)
        {
            const auto hz = bin * binHz;
            auto band = 0;
            while (band < numBands - 1 && hz >= bandEdges[band + 1])
                ++band;
            // Every bin but DC and Nyquist also stands for its mirrored negative-frequency twin,
            // so it counts twice.
            const auto weight = (bin == 0 || bin == fftSize / 2) ? 1.0 : 2.0;
            bandPower[(size_t) band] += weight * (double) data[(size_t) bin] * data[(size_t) bin];
        }

        for (int band = 0; band < numBands; ++band)
            frame[(size_t) band] = powerToDecibels (bandPower[(size_t) band] / (fftSize * windowPower));

        frame[numBands] = powerToDecibels (sidePower / frameLength);
        result.frames.push_back (frame);
    }

    return result;
}

juce::String SoundFingerprint::columnName (int column)
{
    if (column == numBands)
        return "side";
    // Column 0 reads "mid 0-80 Hz" and the last band reads "mid 12000-top Hz".
    return "mid " + juce::String ((int) bandEdges[column]) + "-"
           + (column == numBands - 1 ? juce::String ("top") : juce::String ((int) bandEdges[column + 1])) + " Hz";
}

juce::String SoundFingerprint::toText (const juce::String& description) const
{
    juce::String text;
    text << "# " << description << "\n# time (s)";
    for (int column = 0; column < valuesPerFrame; ++column)
        text << " | " << columnName (column);
    text << " (dB)\n";

    for (size_t f = 0; f < frames.size(); ++f)
    {
        // Each line starts with the frame's start time, then the nine levels, all to two decimals.
        text << juce::String ((double) f * frameSeconds, 2);
        for (const auto value : frames[f])
            text << " " << juce::String (value, 2);
        text << "\n";
    }

    return text;
}

std::optional<SoundFingerprint> SoundFingerprint::fromText (const juce::String& text)
{
    SoundFingerprint result;
    juce::StringArray lines;
    lines.addLines (text);

    for (const auto& line : lines)
    {
        if (line.startsWith ("#") || line.trim().isEmpty())
            continue;

        juce::StringArray tokens;
        tokens.addTokens (line, " ", {});
        tokens.removeEmptyStrings();
        // A frame line needs its time plus one token per value; the time token itself is not
        // checked.
        if (tokens.size() != valuesPerFrame + 1)
            return std::nullopt;

        Frame frame {};
        for (int column = 0; column < valuesPerFrame; ++column)
        {
            const auto& token = tokens[column + 1];
            if (! token.containsOnly ("-0123456789."))
                return std::nullopt;
            frame[(size_t) column] = token.getFloatValue();
        }
        result.frames.push_back (frame);
    }

    // A text with no frame lines counts as unreadable.
    if (result.frames.empty())
        return std::nullopt;
    return result;
}

float SoundFingerprint::toleranceDecibels (float a, float b) noexcept
{
    // The lower of the two levels sets the width: at -60 dB or above it stays 0.1 dB, and at -100
    // dB it is 0.1 + 0.03 × 40 = 1.3 dB.
    return 0.1f + 0.03f * std::max (0.0f, -60.0f - std::min (a, b));
}

std::vector<SoundFingerprint::Difference> SoundFingerprint::compareWith (const SoundFingerprint& expected) const
{
    std::vector<Difference> differences;
    // Frames past the end of the shorter fingerprint are not compared.
    const auto common = std::min (frames.size(), expected.frames.size());

    for (size_t f = 0; f < common; ++f)
        for (int column = 0; column < valuesPerFrame; ++column)
        {
            const auto want = expected.frames[f][(size_t) column];
            const auto got = frames[f][(size_t) column];
            // Each Difference records the stored level as expected and this fingerprint's level as
            // actual.
            if (std::abs (got - want) > toleranceDecibels (want, got))
                differences.push_back ({ (int) f, column, want, got });
        }

    return differences;
}
