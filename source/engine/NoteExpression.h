#pragma once

#include <cmath>

// One note's own expression from its MPE channel: pitch bend (semitones),
// pressure (0..1) and slide (-1..1, 0 at the controller's centre). At rest
// every value is neutral and the voice sounds exactly as without it.
//
// Bend and slide move the voice's block coefficients, so they glide once per
// chunk toward their targets; pressure scales the voice's output and glides
// per sample. A jump of either kind would be heard as a zipper.
class NoteExpression
{
public:
    struct Values
    {
        float bend = 0.0f;
        float pressure = 0.0f;
        float slide = 0.0f;
    };

    // How far pressure and slide reach: full pressure lifts the note by
    // +6 dB; a full slide moves its brightness by half the macro's range.
    static constexpr float pressureLevelDepth = 1.0f;
    static constexpr float slideBrightnessDepth = 0.5f;

    // Neutral, with nothing gliding.
    void reset() noexcept { snapTo ({}); }

    // Current values and targets both become `values` (a note's start).
    void snapTo (const Values& values) noexcept
    {
        target = current = values;
        pressureGain = pressureGainFor (values.pressure);
        moving = false;
    }

    void setBend (float semitones) noexcept { setTarget (target.bend, semitones); }
    void setPressure (float pressure) noexcept { setTarget (target.pressure, pressure); }
    void setSlide (float slide) noexcept { setTarget (target.slide, slide); }

    // Whether anything still glides toward its target.
    bool isMoving() const noexcept { return moving; }

    // Moves bend and slide one chunk toward their targets (`coefficient` is a
    // chunk's one-pole step); true when they changed, so that the voice's
    // coefficients must follow. Pressure moves in applyPressure.
    bool advanceChunk (float coefficient) noexcept
    {
        const auto before = current;
        glide (current.bend, target.bend, coefficient, 1.0e-4f);
        glide (current.slide, target.slide, coefficient, 1.0e-4f);
        current.pressure = target.pressure;
        moving = pressureGain != pressureGainFor (target.pressure) || current.bend != target.bend
                 || current.slide != target.slide;
        return current.bend != before.bend || current.slide != before.slide;
    }

    // Scales `count` samples of the voice's output by the pressure's level,
    // which glides per sample (`coefficient` is a sample's one-pole step).
    void applyPressure (float* left, float* right, int count, float coefficient) noexcept
    {
        const auto gainTarget = pressureGainFor (target.pressure);
        if (pressureGain == 1.0f && gainTarget == 1.0f)
            return;

        for (int s = 0; s < count; ++s)
        {
            if (pressureGain != gainTarget)
            {
                pressureGain += (gainTarget - pressureGain) * coefficient;
                if (std::abs (gainTarget - pressureGain) < 1.0e-5f)
                    pressureGain = gainTarget;
            }

            left[s] *= pressureGain;
            right[s] *= pressureGain;
        }
    }

    float getBend() const noexcept { return current.bend; }
    float getBrightnessOffset() const noexcept { return current.slide * slideBrightnessDepth; }
    float getPressureGain() const noexcept { return pressureGain; }
    const Values& getTarget() const noexcept { return target; }

private:
    static float pressureGainFor (float pressure) noexcept { return 1.0f + pressureLevelDepth * pressure; }

    void setTarget (float& value, float newValue) noexcept
    {
        value = newValue;
        moving = true;
    }

    static void glide (float& value, float goal, float coefficient, float snap) noexcept
    {
        value += (goal - value) * coefficient;
        if (std::abs (goal - value) < snap)
            value = goal;
    }

    Values target, current;
    float pressureGain = 1.0f;
    bool moving = false;
};
