#pragma once

#include "DovikFxParameters.h"
#include "FractionalDelayLine.h"
#include "FxEffect.h"

#include <array>

namespace dovik
{
// A stereo delay of six types (Stereo, Tape, Ping Pong, Diffuse, Dub, Cloud):
// two lines with crossed, band-limited, saturated feedback and slow
// modulation, each type a column of one table. Settings: time, feedback, wet.
class Delay : public FxEffect<3, 2>
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    // Empties the lines and filter states (asleep, they hold nothing).
    void clearSignal() noexcept;

    // Moves the LFO phases on by `samples` samples at the current rates: one
    // per running sample, or a whole silent stretch at once while asleep.
    void advancePhases (double samples) noexcept;

    // Per block: the targets and type from the parameters, and whether the
    // delay is fed.
    void setUp (const DovikFxParameters& p, bool fed) noexcept;

    // Per block while the chain runs: the feedback band's coefficients.
    void beginBlock() noexcept;

    // Mixes the repeats of the running output into it.
    void process (const FxBlock& block) noexcept;

    // How long the repeats ring after the input stops, at the current time,
    // feedback and type.
    double tailSamples() const noexcept;

    // Feedback gain: the feedback scaled and capped by the type.
    static float feedbackGain (int delayType, float feedback) noexcept;

private:
    enum Setting { time, feedback, wet };
    static_assert (wet == firstWet);
    enum Coefficient { highPass, lowPass };

    Stereo processSample (Stereo y) noexcept;

    FractionalDelayLine line1, line2;
    Stereo highPassState, lowPassState;
    double phase = 0.0;

    // Block values of the type.
    std::array<float, 12> row {};  // the type's column of the delay table
    int type = 0;
    bool pingPong = false;
    float drive = 1.0f;
};
} // namespace dovik
