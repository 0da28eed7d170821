#pragma once

// The master stage's soft saturation, tanh, run at twice the sample rate
// between two halfband filters, so that the harmonics it makes above Nyquist
// do not fold back into the audible band. Each halfband is a polyphase pair
// of allpass chains (an elliptic design: flat to 0.227 of the doubled rate,
// 52 dB down from 0.273 of it, which is where a 44.1 kHz output folds back
// below 20 kHz). The two filters delay the signal by about two samples.
class OversampledSaturator
{
public:
    static constexpr int maxBlock = 32;

    void reset() noexcept;

    // samples[i] ← tanh(samples[i]), band-limited, for one of the two channels.
    void process (float* samples, int count, int channel) noexcept;

    // Whether every filter state is exactly zero, so that silence in gives
    // exact silence out and the stage can be skipped.
    bool isAtRest() const noexcept;

private:
    // One first-order allpass section of a branch: y = a·(x − y[n−1]) + x[n−1].
    struct Section
    {
        float x1 = 0.0f, y1 = 0.0f;
    };

    // A branch's two sections, and one halfband's two branches.
    struct Halfband
    {
        Section evenBranch[2], oddBranch[2];
    };

    struct Channel
    {
        Halfband upsampler, downsampler;
        float previousOdd = 0.0f;  // the downsampler's odd branch reads one sample late
    };

    Channel channels[2];
};
