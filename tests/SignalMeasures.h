#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <vector>

// Measures of rendered audio shared by the sound tests: windows, a spectrum,
// DC as a share of RMS, the strongest line in a band and a band's power.
namespace testing_support
{
// Cosine-sum window coefficients, alternating in sign from the first on.
// The 4-term Blackman-Harris has side lobes at -92 dB beyond 4 bins either
// side of a line; the 7-term one (Albrecht) near -180 dB beyond 7 bins, so
// that a line's leakage never passes for content 120 dB below it.
constexpr std::initializer_list<double> blackmanHarris4 { 0.35875, 0.48829, 0.14128, 0.01168 };
constexpr std::initializer_list<double> blackmanHarris7 { 0.27105140069342, 0.43329793923448, 0.21812299954311,
                                                          0.06592544638803, 0.01081174209837, 0.00077658482522,
                                                          0.00001388721735 };
constexpr int blackmanHarris7HalfWidthBins = 7;

// A symmetric cosine-sum window of `length` samples.
inline std::vector<double> cosineSumWindow (int length, std::initializer_list<double> coefficients)
{
    std::vector<double> window ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = juce::MathConstants<double>::twoPi * i / (length - 1);
        double sign = 1.0, value = 0.0;
        int k = 0;
        for (const auto a : coefficients)
        {
            value += sign * a * std::cos (k++ * t);
            sign = -sign;
        }
        window[(size_t) i] = value;
    }
    return window;
}

// DC as a share of RMS over `audio` from `start` on, the larger of the
// channels. Both are weighted by a Blackman-Harris window, so that a part
// cycle at either end does not show as DC.
inline double dcShareOfRms (const juce::AudioBuffer<float>& audio, int start = 0)
{
    const auto count = audio.getNumSamples() - start;
    const auto weights = cosineSumWindow (count, blackmanHarris4);
    double weightSum = 0.0;
    for (const auto w : weights)
        weightSum += w;

    double worst = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        double sum = 0.0, squares = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const double x = audio.getSample (c, start + i);
            sum += weights[(size_t) i] * x;
            squares += weights[(size_t) i] * x * x;
        }

        const auto mean = sum / weightSum;
        const auto rms = std::sqrt (squares / weightSum);
        worst = std::max (worst, rms > 0.0 ? std::abs (mean) / rms : 0.0);
    }

    return worst;
}

// In-place radix-2 FFT in double, so that its rounding stays far below what
// the spectrum is read for. The size must be a power of two.
inline void fourierTransform (std::vector<std::complex<double>>& data)
{
    const auto n = data.size();
    jassert (n > 0 && (n & (n - 1)) == 0);

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Twiddles from the full-size table, each one exact to the last bit.
    std::vector<std::complex<double>> twiddles (n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        twiddles[k] = std::polar (1.0, -juce::MathConstants<double>::twoPi * (double) k / (double) n);

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto half = length / 2;
        const auto stride = n / length;
        for (size_t start = 0; start < n; start += length)
        {
            for (size_t k = 0; k < half; ++k)
            {
                const auto odd = data[start + k + half] * twiddles[k * stride];
                data[start + k + half] = data[start + k] - odd;
                data[start + k] += odd;
            }
        }
    }
}

// The power in each bin from 0 to Nyquist of `window.size()` samples of one
// channel from `start` on, weighted by the window (a power-of-two length).
inline std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& audio, int channel, int start,
                                          const std::vector<double>& window)
{
    std::vector<std::complex<double>> data (window.size());
    for (size_t i = 0; i < window.size(); ++i)
        data[i] = window[i] * (double) audio.getSample (channel, start + (int) i);

    fourierTransform (data);

    std::vector<double> power (window.size() / 2 + 1);
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = std::norm (data[k]);
    return power;
}

// The frequency in Hz of the strongest line between lowHz and highHz in
// `length` samples (a power of two) of one channel from `start` on: the peak
// bin of a Blackman-Harris spectrum, refined by a parabola through the log
// power of it and its neighbours (well inside a hundredth of a bin).
inline double peakFrequency (const juce::AudioBuffer<float>& audio, int channel, int start, int length,
                             double sampleRate, double lowHz, double highHz)
{
    const auto power = powerSpectrum (audio, channel, start, cosineSumWindow (length, blackmanHarris4));
    const auto binHz = sampleRate / length;
    const auto first = std::max<size_t> (1, (size_t) std::ceil (lowHz / binHz));
    const auto last = std::min (power.size() - 2, (size_t) std::floor (highHz / binHz));

    auto peak = first;
    for (auto k = first; k <= last; ++k)
        if (power[k] > power[peak])
            peak = k;

    const auto a = std::log (power[peak - 1] + 1.0e-300), b = std::log (power[peak] + 1.0e-300),
               c = std::log (power[peak + 1] + 1.0e-300);
    const auto denominator = a - 2.0 * b + c;
    const auto offset = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return ((double) peak + offset) * binHz;
}

// The power of one channel's spectrum between lowHz and highHz over
// `length` samples (a power of two) from `start` on.
inline double bandPower (const juce::AudioBuffer<float>& audio, int channel, int start, int length,
                         double sampleRate, double lowHz, double highHz)
{
    const auto power = powerSpectrum (audio, channel, start, cosineSumWindow (length, blackmanHarris4));
    const auto binHz = sampleRate / length;
    double sum = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
        if ((double) k * binHz >= lowHz && (double) k * binHz <= highHz)
            sum += power[k];
    return sum;
}
} // namespace testing_support
