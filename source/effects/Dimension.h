#pragma once

#include "DovikFxParameters.h"
#include "FractionalDelayLine.h"
#include "FxEffect.h"

namespace dovik
{
// Short modulated taps that cross the channels, band-passed between a low cut
// that follows the spread and a high cut that follows the tone; no feedback.
// Settings: amount, rate, depth, spread, tone, wet.
class Dimension : public FxEffect<6, 2>
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    // Empties the lines and filter states (asleep, they hold nothing).
    void clearSignal() noexcept;

    // Moves the LFO phases on by `samples` samples at the current rates: one
    // per running sample, or a whole silent stretch at once while asleep.
    void advancePhases (double samples) noexcept;

    // Per block: the targets from the parameters, and whether the dimension is fed.
    void setUp (const DovikFxParameters& p, bool fed) noexcept;

    // Per block while the chain runs: the band's coefficients.
    void beginBlock() noexcept;

    // Mixes the dimension of the block's feed into the running output.
    void process (const FxBlock& block) noexcept;

    // How long the dimension rings after its feed stops, at the current settings.
    double tailSamples() const noexcept;

private:
    enum Setting { amount, rate, depth, spread, tone, wet };
    static_assert (wet == firstWet);
    enum Coefficient { lowCut, highCut };

    Stereo processSample (Stereo feed) noexcept;

    // Each line is fed by one side; the main taps read the other.
    FractionalDelayLine leftFed, rightFed;
    Stereo low, band;
    double phaseA = 0.19, phaseB = 0.63;
};
} // namespace dovik
