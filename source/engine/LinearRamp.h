#pragma once

#include <cmath>

// A value that moves linearly to a new target over a fixed number of samples
// and lands on it exactly.
class LinearRamp
{
public:
    void setRampLength (int samples) noexcept { rampLength = samples; }

    // Jump: current and target both become `value`, no ramp running.
    void reset (float value) noexcept
    {
        current = target = value;
        samplesLeft = 0;
        step = 0.0f;
    }

    // A target equal to the current one (within float precision) changes nothing.
    void setTarget (float newTarget) noexcept
    {
        const auto tolerance = 1.1920929e-07f * std::fmax (std::fabs (newTarget), std::fabs (target));

        if (newTarget == target || std::fabs (newTarget - target) <= tolerance)
            return;

        target = newTarget;

        if (rampLength <= 0)
        {
            current = target;
            samplesLeft = 0;
            return;
        }

        samplesLeft = rampLength;
        step = (target - current) / (float) rampLength;
    }

    float advance() noexcept
    {
        if (samplesLeft > 0)
        {
            --samplesLeft;
            current = samplesLeft == 0 ? target : current + step;
        }

        return current;
    }

    // `samples` calls of advance(), the same values, without a loop once the
    // ramp has landed.
    void skip (int samples) noexcept
    {
        for (; samples > 0 && samplesLeft > 0; --samples)
            advance();
    }

    float getCurrent() const noexcept { return current; }
    float getTarget() const noexcept { return target; }
    bool isRamping() const noexcept { return samplesLeft > 0; }

private:
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int samplesLeft = 0;
    int rampLength = 0;
};
