#pragma once

#include "DovikFxParameters.h"
#include "FractionalDelayLine.h"
#include "FxEffect.h"

namespace dovik
{
// One stage of two loops that share the feed and the dry path: glass, a
// high-passed feed circling two crossed lines and driven into the saturator,
// and glow, a warm low-passed feed in a saturated two-line loop. Each has its
// own wet and tail. Settings: glass amount, color, motion; glow amount,
// warmth, bloom; glass wet, glow wet.
class GlassGlow : public FxEffect<8, 2, 2>
{
public:
    // The two parts, as wet and tail indices.
    enum Part { glass, glow };

    void prepare (double sampleRate);
    void reset() noexcept;

    // Empties the lines and filter states (asleep, they hold nothing).
    void clearSignal() noexcept;

    // Moves the LFO phases on by `samples` samples at the current rates: one
    // per running sample, or a whole silent stretch at once while asleep.
    void advancePhases (double samples) noexcept;

    // Per block: the targets from the parameters, and whether the stage is fed.
    void setUp (const DovikFxParameters& p, bool fed) noexcept;

    // Per block while the chain runs: the glass color and glow warmth coefficients.
    void beginBlock() noexcept;

    // Mixes glass and glow of the block's feed into the running output.
    void process (const FxBlock& block) noexcept;

    // How long the stage rings after its feed stops, at the current settings:
    // the longer of the two loops.
    double tailSamples() const noexcept;

private:
    enum Setting { glassAmount, glassColor, glassMotion, glowAmount, glowWarmth, glowBloom, glassWet, glowWet };
    static_assert (glassWet == firstWet + glass && glowWet == firstWet + glow);
    enum Coefficient { colorCut, warmthCut };

    void processSample (Stereo feed, float& left, float& right) noexcept;

    FractionalDelayLine glassA, glassB, glowA, glowB;
    Stereo colorLow, glowInput, glowFeedback;
    double glassPhase = 0.31;
};
} // namespace dovik
