#pragma once

#include "DovikFxParameters.h"
#include "FractionalDelayLine.h"
#include "FxEffect.h"

namespace dovik
{
// Four voices from two lines under two slow LFOs, widened in mid/side and
// gently saturated; no feedback. Settings: amount, rate, depth, spread, wet.
class Ensemble : public FxEffect<5>
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    // Empties the lines and filter states (asleep, they hold nothing).
    void clearSignal() noexcept;

    // Moves the LFO phases on by `samples` samples at the current rates: one
    // per running sample, or a whole silent stretch at once while asleep.
    void advancePhases (double samples) noexcept;

    // Per block: the targets from the parameters, and whether the ensemble is fed.
    void setUp (const DovikFxParameters& p, bool fed) noexcept;

    // Mixes the ensemble of the block's feed into the running output.
    void process (const FxBlock& block) noexcept;

    // How long the ensemble rings after its feed stops, at the current settings.
    double tailSamples() const noexcept;

private:
    enum Setting { amount, rate, depth, spread, wet };
    static_assert (wet == firstWet);

    Stereo processSample (Stereo feed) noexcept;

    FractionalDelayLine lineLeft, lineRight;
    Stereo output;
    double phaseA = 0.0, phaseB = 0.37;
};
} // namespace dovik
