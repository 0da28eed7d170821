/*
 * Maps a pointer around a ring control onto its seven steps. pointerDegrees turns an offset from
 * the centre into an angle, and isInBottomGap then tells which function applies: endInGap for
 * angles inside the gap, positionAlongRing for the rest.
 */
#include "SevenStepRing.h"

namespace
{
constexpr float deadZoneRadius = 12.0f;
constexpr float gapHysteresisDegrees = 8.0f;
} // namespace

float SevenStepRing::stepDegrees (int step) noexcept
{
    // For example, step 3 gives 124 + 292 × 3 / 6 = 270 (straight up); step 6 gives 416, which is
    // not wrapped below 360.
    return firstStepDegrees + spanDegrees * (float) step / (float) lastStep;
}

std::optional<float> SevenStepRing::pointerDegrees (juce::Point<float> offset) noexcept
{
    if (offset.getDistanceFromOrigin() < deadZoneRadius)
        return std::nullopt;

    const auto degrees = juce::radiansToDegrees (std::atan2 (offset.y, offset.x));
    // atan2 returns −180..180; negative angles are moved into 0..360.
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

bool SevenStepRing::isInBottomGap (float degrees) noexcept
{
    return degrees > lastStepDegrees && degrees < firstStepDegrees;
}

int SevenStepRing::endInGap (float degrees, int currentStep) noexcept
{
    const auto toLastEnd = degrees - lastStepDegrees;
    const auto toFirstEnd = firstStepDegrees - degrees;

    // The end the pointer is at wins ties within 8 degrees. For example, at 88 degrees, 32 from
    // the step 6 end and 36 from the step 0 end, a pointer at step 0 stays at 0, since 36 ≤ 32 +
    // 8.
    if (currentStep == 0 && toFirstEnd <= toLastEnd + gapHysteresisDegrees)
        return 0;

    if (currentStep == lastStep && toLastEnd <= toFirstEnd + gapHysteresisDegrees)
        return lastStep;

    return toLastEnd >= toFirstEnd ? 0 : lastStep;
}

float SevenStepRing::positionAlongRing (float degrees) noexcept
{
    // Angles below 124 get 360 added, so the ring runs without a break from 124 to 416. For
    // example, 30 becomes 390, giving (390 − 124) / 292 ≈ 0.91.
    const auto unwrapped = degrees < firstStepDegrees ? degrees + 360.0f : degrees;
    return juce::jlimit (0.0f, 1.0f, (unwrapped - firstStepDegrees) / spanDegrees);
}
