#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The ring of seven positions shared by the macro orbs and the ensemble-core
// control. Step k sits at 124 + 292 k / 6 degrees (clockwise from the positive
// x axis, y down): step 0 lower left, step 3 at the top, step 6 lower right,
// leaving a 68-degree gap at the bottom.
struct SevenStepRing
{
    static constexpr int numSteps = 7;
    static constexpr int lastStep = numSteps - 1;
    static constexpr float firstStepDegrees = 124.0f;
    static constexpr float spanDegrees = 292.0f;
    static constexpr float lastStepDegrees = firstStepDegrees + spanDegrees - 360.0f;  // 56

    static float stepDegrees (int step) noexcept;

    // The pointer's angle, 0..360, for an offset from the ring's centre, or
    // nothing within 12 units of the centre, where a press changes nothing.
    static std::optional<float> pointerDegrees (juce::Point<float> offsetFromCentre) noexcept;

    static bool isInBottomGap (float degrees) noexcept;

    // In the bottom gap: the end (step 0 or 6) that the pointer snaps to. It
    // leaves the end it is at only when more than 8 degrees nearer the other.
    static int endInGap (float degrees, int currentStep) noexcept;

    // Outside the gap: where the pointer is along the ring, 0 at step 0 to 1 at step 6.
    static float positionAlongRing (float degrees) noexcept;
};
