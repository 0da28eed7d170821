#pragma once

#include "DovikFxParameters.h"
#include "FractionalDelayLine.h"
#include "FxEffect.h"
#include "ReverbNetwork.h"

#include <array>

namespace dovik
{
// A reverb of six types (Room, Chamber, Hall, Plate, Cathedral, Cloud): a
// pre-delay, an input band, and a feedback network of up to eight damped,
// saturated lines mixed Householder-style, each type a column of one table.
// The performance mode thins the network to six or four lines. Settings:
// amount, size, damp, wet.
class Reverb : public FxEffect<4, 3>
{
public:
    static constexpr int maxLines = ReverbNetwork::maxLines;

    void prepare (double sampleRate);
    void reset() noexcept;

    // Empties the lines and filter states (asleep, they hold nothing).
    void clearSignal() noexcept;

    // Moves the LFO phases on by `samples` samples at the current rates: one
    // per running sample, or a whole silent stretch at once while asleep.
    void advancePhases (double samples) noexcept;

    // Per block: the targets, type and performance mode from the parameters,
    // and whether the reverb is fed.
    void setUp (const DovikFxParameters& p, bool fed) noexcept;

    // Per block while the chain runs: the input band and damping coefficients.
    void beginBlock() noexcept;

    // Mixes the reverb of the running output into it.
    void process (const FxBlock& block) noexcept;

    // How long the reverb rings after its input stops, at the current type,
    // size, amount and line count.
    double tailSamples() const noexcept;

    // Feedback gain of the network, at most 0.935.
    static float feedbackGain (int reverbType, float amount, float size) noexcept;

    // Length of network line 0..7 of a type at a size, in seconds.
    static float lineSeconds (int reverbType, float size, int line) noexcept;

private:
    enum Setting { amount, size, damp, wet };
    static_assert (wet == firstWet);
    enum Coefficient { highPass, lowPass, damping };

    Stereo processSample (Stereo y) noexcept;

    FractionalDelayLine preDelayLeft, preDelayRight;
    ReverbNetwork network;
    Stereo highPassState, lowPassState;
    double phase = 0.0;

    // Block values of the type and performance mode.
    std::array<float, 12> row {};  // the type's column of the reverb table
    int type = 2;
    int lines = maxLines;
    float outputGain = 0.24f;
    bool networkModulated = false;
    bool preDelayModulated = true;
};
} // namespace dovik
