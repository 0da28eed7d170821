// The delay's repeats at full feedback: each repeat that stays on the left
// line comes back scaled by the type's feedback cap, by the share the line
// keeps for itself, and once more through the feedback band filter.

#include <effects/DovikFxEngine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double pi = 3.141592653589793;

// A short 1 kHz burst stands in for the impulse: a bare impulse would be
// smeared by the feedback low-pass on every pass and its peaks would fall
// faster than the feedback.
constexpr double burstHz = 1000.0;
constexpr int burstLength = 96;      // 2 ms, Hann-windowed
constexpr float burstLevel = 0.01f;  // small enough for the feedback saturator to stay linear
constexpr int period = 48;           // one cycle of the burst

struct DelayType
{
    const char* name;
    int type;
    float cap;          // the feedback gain at full feedback: min (scale · 0.9, cap) = cap for every type
    float kept;         // the share of a repeat fed back to its own line: 1 − cross-feedback
    double highPassHz;  // the feedback band filter
    double lowPassHz;
    double rightRatio;  // the right line's time as a share of the left's
    double depthMs;     // modulation depth
    int echoes;         // generations of repeats that stay apart from the next one at 1.2 s
};

// Ping Pong's lines are equally long and cross completely: its one repeat per
// generation is the crossed one and keeps everything.
const DelayType delayTypes[] = {
    { "Stereo", 0, 0.62f, 1.0f, 20.0, 20000.0, 0.97, 0.0, 4 },
    { "Tape", 1, 0.7f, 0.96f, 55.0, 7200.0, 0.995, 2.2, 4 },
    { "Ping Pong", 2, 0.68f, 1.0f, 30.0, 16000.0, 1.0, 0.0, 4 },
    { "Diffuse", 3, 0.7f, 0.64f, 70.0, 8500.0, 0.82, 1.3, 4 },
    { "Dub", 4, 0.78f, 0.78f, 140.0, 4200.0, 0.75, 0.6, 2 },
    { "Cloud", 5, 0.76f, 0.54f, 80.0, 12500.0, 0.93, 6.5, 4 },
};

// The gain at burstHz of the feedback band: a one-pole low-pass of the signal
// minus its one-pole low-pass at the high-pass cutoff.
double bandGain (double highPassHz, double lowPassHz)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * burstHz / rate);  // z^-1
    const auto onePole = [z1] (double hz)
    {
        const auto c = 1.0 - std::exp (-2.0 * pi * std::min (hz, 0.45 * rate) / rate);
        return c / (1.0 - (1.0 - c) * z1);
    };
    return std::abs (onePole (lowPassHz) * (1.0 - onePole (highPassHz)));
}

// The burst's envelope over [from, to): its 1 kHz part averaged over one cycle.
std::vector<double> envelope (const std::vector<float>& signal, size_t from, size_t to)
{
    std::vector<std::complex<double>> running (to - from + 1);
    for (size_t k = from; k < to; ++k)
        running[k - from + 1] =
            running[k - from] + (double) signal[k] * std::polar (1.0, -2.0 * pi * burstHz * (double) k / rate);

    std::vector<double> result;
    for (size_t i = 0; i + period <= to - from; ++i)
        result.push_back (std::abs (running[i + period] - running[i]) * 2.0 / period);
    return result;
}

// The level of the last repeat in a stretch, the one that took the longer,
// left line on every pass: its 1 kHz content, summed over the repeat alone, so
// that it changes by exactly the band's gain at 1 kHz however the filter
// reshapes the burst.
double lastEchoLevel (const std::vector<float>& signal, size_t from, size_t to)
{
    const auto e = envelope (signal, from, to);
    const auto loudest = *std::max_element (e.begin(), e.end());
    auto end = e.size();
    while (end > 0 && e[end - 1] < 0.1 * loudest)
        --end;

    const auto start = end > (size_t) (burstLength + period) ? end - (size_t) (burstLength + period) : 0;
    const auto peak = (size_t) (std::max_element (e.begin() + (long) start, e.begin() + (long) end) - e.begin());

    // From just before the repeat (an earlier one may end 1 ms before its
    // middle) to well after it.
    const auto centre = from + peak + period / 2;
    std::complex<double> sum;
    for (auto k = centre - (size_t) (0.0011 * rate); k < std::min (to, centre + (size_t) (0.004 * rate)); ++k)
        sum += (double) signal[k] * std::polar (1.0, -2.0 * pi * burstHz * (double) k / rate);
    return std::abs (sum);
}
}  // namespace

TEST (DelayEchoes, EachRepeatFallsByTheTypesFeedbackCap)
{
    constexpr double time = 1.2;  // the longest time keeps the two lines' repeats apart

    for (const auto& d : delayTypes)
    {
        DovikFxParameters p;
        p.chorusEnabled = p.reverbEnabled = p.sparkleGlowEnabled = false;
        p.delayEnabled = true;
        p.delayType = d.type;
        p.delayTime = (float) time;
        p.delayFeedback = 0.9f;
        p.delayMix = 0.5f;

        const auto length = (size_t) ((d.echoes * time + 0.1) * rate);
        std::vector<float> left (length, 0.0f), right (length, 0.0f);
        for (int i = 0; i < burstLength; ++i)
        {
            const auto window = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / burstLength);
            left[(size_t) i] = right[(size_t) i] =
                burstLevel * (float) (window * std::sin (2.0 * pi * burstHz * i / rate));
        }

        DovikFxEngine fx;
        fx.prepare (rate, blockSize);
        for (size_t start = 0; start < length; start += blockSize)
            fx.process (left.data() + start, right.data() + start, (int) std::min ((size_t) blockSize, length - start),
                        p);

        std::vector<float> both (length);
        for (size_t i = 0; i < length; ++i)
            both[i] = left[i] + right[i];

        // Generation g's repeats lie between g times the right line's time and g
        // times the left line's, moved at most g times the modulation depth.
        std::vector<double> levels;
        for (int g = 1; g <= d.echoes; ++g)
        {
            const auto spread = g * (d.depthMs * 0.001 + 0.002);
            const auto from = (size_t) ((g * time * d.rightRatio - spread) * rate);
            const auto to = std::min (length, (size_t) ((g * time + spread) * rate) + burstLength);
            levels.push_back (lastEchoLevel (both, from, to));
        }

        const auto expected = d.cap * d.kept * bandGain (d.highPassHz, d.lowPassHz);
        for (size_t g = 1; g < levels.size(); ++g)
        {
            const auto ratio = levels[g] / levels[g - 1];
            std::printf ("[ %-9s ] echo %zu to %zu: %.4f; cap %.2f, kept %.2f, band %.4f: %.4f\n", d.name, g, g + 1,
                         ratio, (double) d.cap, (double) d.kept, expected / (d.cap * d.kept), expected);
            EXPECT_NEAR (ratio, expected, 0.01 * expected) << d.name << ", echo " << g << " to " << g + 1;
        }
    }
}
