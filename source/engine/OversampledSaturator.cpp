/*
 * Saturates a block at twice the rate. A polyphase allpass halfband turns each input sample into
 * two, tanh runs over the doubled buffer, and a second halfband of the same structure decimates by
 * averaging its two branch outputs. Each channel keeps its own allpass states and one delayed odd
 * sample, so each block continues the filters of the last; isAtRest reports whether all of them
 * are exactly zero.
 */
#include "OversampledSaturator.h"

#include "Saturation.h"

namespace
{
// The four coefficients of the halfband (Valenzuela and Constantinides'
// elliptic design for a transition of 0.0464 of the doubled rate), the even
// branch taking the first and third, the odd branch the second and fourth.
constexpr float evenCoefficients[2] = { 0.1256583844f, 0.6750157438f };
constexpr float oddCoefficients[2] = { 0.4021809302f, 0.8959353973f };

float allpass (float x, float a, float& x1, float& y1) noexcept
{
    const auto y = a * (x - y1) + x1;
    x1 = x;
    y1 = y;
    return y;
}

template <typename Sections>
float runBranch (float x, Sections& sections, const float* coefficients) noexcept
{
    for (int k = 0; k < 2; ++k)
        x = allpass (x, coefficients[k], sections[k].x1, sections[k].y1);
    return x;
}

} // namespace

void OversampledSaturator::reset() noexcept
{
    channels[0] = channels[1] = {};
}

void OversampledSaturator::process (float* samples, int count, int channel) noexcept
{
    auto& state = channels[channel];
    // Stack buffer for the doubled samples, so count must not exceed maxBlock.
    float doubled[2 * maxBlock];

    for (int i = 0; i < count; ++i)
    {
        doubled[2 * i] = runBranch (samples[i], state.upsampler.evenBranch, evenCoefficients);
        doubled[2 * i + 1] = runBranch (samples[i], state.upsampler.oddBranch, oddCoefficients);
    }

    Saturation::tanhInPlace (doubled, 2 * count);

    for (int i = 0; i < count; ++i)
    {
        const auto even = runBranch (doubled[2 * i], state.downsampler.evenBranch, evenCoefficients);
        // The odd branch is fed the odd sample held over from the previous input sample, the
        // one-sample delay that lines the two polyphase branches up for decimation.
        const auto odd = runBranch (state.previousOdd, state.downsampler.oddBranch, oddCoefficients);
        state.previousOdd = doubled[2 * i + 1];
        // Both branches are allpass, so their sum has up to twice unity gain, and the 0.5 brings
        // the passband back to unity.
        samples[i] = 0.5f * (even + odd);
    }
}

bool OversampledSaturator::isAtRest() const noexcept
{
    // Only exact zeros count as rest; a state that decays toward zero without reaching it keeps
    // this false.
    const auto sectionAtRest = [] (const Section& section) { return section.x1 == 0.0f && section.y1 == 0.0f; };
    const auto halfbandAtRest = [&] (const Halfband& h)
    {
        return sectionAtRest (h.evenBranch[0]) && sectionAtRest (h.evenBranch[1]) && sectionAtRest (h.oddBranch[0])
               && sectionAtRest (h.oddBranch[1]);
    };

    for (const auto& channel : channels)
        if (! halfbandAtRest (channel.upsampler) || ! halfbandAtRest (channel.downsampler) || channel.previousOdd != 0.0f)
            return false;

    return true;
}
