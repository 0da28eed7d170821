#pragma once

#include "DovikFxParameters.h"
#include "FractionalDelayLine.h"
#include "FxEffect.h"

namespace dovik
{
// Two lines swept by one LFO, a quarter-cycle apart, each also read by the
// other side, with a faint crossed feedback. Settings: amount, rate, depth, wet.
class Chorus : public FxEffect<4>
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    // Empties the lines and filter states (asleep, they hold nothing).
    void clearSignal() noexcept;

    // Moves the LFO phases on by `samples` samples at the current rates: one
    // per running sample, or a whole silent stretch at once while asleep.
    void advancePhases (double samples) noexcept;

    // Per block: the targets from the parameters, and whether the chorus is fed.
    void setUp (const DovikFxParameters& p, bool fed) noexcept;

    // Mixes the chorus of the block's feed into the running output.
    void process (const FxBlock& block) noexcept;

    // How long the chorus rings after its feed stops, at the current settings.
    double tailSamples() const noexcept;

private:
    enum Setting { amount, rate, depth, wet };
    static_assert (wet == firstWet);

    Stereo processSample (Stereo feed) noexcept;

    FractionalDelayLine lineLeft, lineRight;
    Stereo feedback;
    // LFO phases accumulate in double: at 0.01 Hz and 192 kHz a float phase
    // cannot hold the increment and its speed would wander.
    double phase = 0.0;
};
} // namespace dovik
