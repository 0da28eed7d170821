// The players' kernel and its lane helpers, included twice by PlayerBank.cpp:
// once for any x86-64 CPU and once inside an AVX2 target region.
// VORLANE_KERNEL_NAMESPACE and VORLANE_KERNEL_FUNCTION choose the build.

namespace
{
namespace VORLANE_KERNEL_NAMESPACE
{
#include "LaneMath.inl"

// z ← z · (c, s), in double.
VORLANE_LANES void turn (double& zc, double& zs, double c, double s) noexcept
{
    const auto nc = zc * c - zs * s;
    zs = zs * c + zc * s;
    zc = nc;
}

// One player's restarts within a step of eight samples, for the rows that
// restart with every cycle (one) and those that restart every second one
// (two): how many restarts each lane lies after, and the weights of the
// band-limited corrections, per unit of step (BLEP) and of slope change
// (BLAMP), on the samples either side of each restart.
// Every lane is written for every step, so none of it needs clearing first.
struct Restarts
{
    alignas (32) float countOne[PlayerBank::group];
    alignas (32) float countTwo[PlayerBank::group];
    alignas (32) float stepOne[PlayerBank::group];
    alignas (32) float rampOne[PlayerBank::group];
    alignas (32) float stepTwo[PlayerBank::group];
    alignas (32) float rampTwo[PlayerBank::group];
    bool one = false, two = false;      // corrections fall into this step
    int totalOne = 0, totalTwo = 0;     // restarts within it
};

// The band-limited step and kink: a restart smoothed by the cubic B-spline
// (four samples wide), less the plain jump. `distance` is how far a sample
// lies from the restart, 0..2 samples, on either side. The step's residual is
// odd (+tail before the restart, −tail after it), the kink's even.
VORLANE_LANES float stepResidualTail (float distance) noexcept
{
    if (distance >= 1.0f)
    {
        const auto rest = 2.0f - distance;
        const auto rest2 = rest * rest;
        return rest2 * rest2 * (1.0f / 24.0f);
    }

    const auto d = distance, d2 = d * d;
    return 1.0f / 24.0f + (2.75f - 4.0f * d + 2.0f * d2 * d - 0.75f * d2 * d2) * (1.0f / 6.0f);
}

VORLANE_LANES float kinkResidual (float distance) noexcept
{
    if (distance >= 1.0f)
    {
        const auto rest = 2.0f - distance;
        const auto rest2 = rest * rest;
        return rest2 * rest2 * rest * (1.0f / 120.0f);
    }

    const auto d = distance, d2 = d * d;
    return 1.0f / 120.0f + (5.4f - 12.0f * d + 8.0f * d2 - 2.0f * d2 * d2 + 0.6f * d2 * d2 * d) * (1.0f / 24.0f);
}

// A restart `distance` samples after this sample, or one `distance` samples before it.
VORLANE_LANES void addRestartAhead (float distance, float& step, float& ramp) noexcept
{
    step += stepResidualTail (distance);
    ramp += kinkResidual (distance);
}

VORLANE_LANES void addRestartBehind (float distance, float& step, float& ramp) noexcept
{
    step -= stepResidualTail (distance);
    ramp += kinkResidual (distance);
}

} // namespace VORLANE_KERNEL_NAMESPACE
} // namespace

void PlayerBankKernel::VORLANE_KERNEL_FUNCTION (PlayerBank& bank, const PlayerBank::ChunkInputs& in, float* left,
                                                float* right) noexcept
{
    using namespace VORLANE_KERNEL_NAMESPACE;
    constexpr int group = PlayerBank::group;
    constexpr int chunk = PlayerBank::maxChunk;
    Floats one, zero {}, laneFraction;
    splat (1.0f, one);
    for (int j = 0; j < group; ++j)
        laneFraction[j] = (float) (j + 1) / (float) group;

    const auto driveOn = bank.driveGain > 0.0f;

    for (int start = 0; start < in.count; start += group)
    {
        const auto valid = std::min (group, in.count - start);

        Floats envelope, inverseEnvelope, panOffset, motion, swayMean, sumLeft, sumRight;
        load (envelope, in.envelope + start);
        load (inverseEnvelope, in.inverseEnvelope + start);
        load (panOffset, in.panOffset + start);
        load (motion, in.motionPhaseFloat + start);
        load (swayMean, in.swayMean + start);
        load (sumLeft, left + start);
        load (sumRight, right + start);

        const auto firstSounding = in.soundingPlayers[start];
        bool soundingSteady = true, motionWraps = false;
        for (int j = 0; j < valid; ++j)
        {
            soundingSteady = soundingSteady && in.soundingPlayers[start + j] == firstSounding;
            motionWraps = motionWraps || in.motionWrapped[start + j];
        }

        // Pan gains without pan motion, worked out for all players at once
        // when the sounding count or its centring changes.
        const auto still = in.panMotionDepth <= 0.0f && soundingSteady;
        if (still && (bank.stillGainsPlayers != firstSounding || bank.stillGainsOffset != in.panOffset[start]))
        {
            Floats target, leftGain, rightGain;
            load (target, bank.panTarget);
            panGains (target + in.panOffset[start], leftGain, rightGain);
            store (bank.stillLeftGain, leftGain);
            store (bank.stillRightGain, rightGain);
            bank.stillGainsPlayers = firstSounding;
            bank.stillGainsOffset = in.panOffset[start];
        }

        // Players beyond the sounding count that have faded out stand still.
        int playersToRender = 0;
        for (int j = 0; j < valid; ++j)
            playersToRender = std::max (playersToRender, in.soundingPlayers[start + j]);
        for (int i = playersToRender; i < PlayerBank::lanes; ++i)
            if (bank.fade[i] > 0.0f)
                playersToRender = i + 1;

        for (int i = 0; i < playersToRender; ++i)
        {
            // Fades and phases, sample by sample: a player beyond the sounding
            // count fades out and then stands still; a wrap restarts the rows,
            // every second wrap those below the fundamental.
            alignas (32) float fadeLane[group];
            bool activeLane[group];
            bool motionWrappedLane[group];
            Restarts restarts;
            int activeLanes = 0;

            auto fade = bank.fade[i];
            auto phase = bank.phase[i];
            auto cycle = bank.cycle[i];
            auto sinceOne = bank.samplesSinceRestart[i];
            auto sinceTwo = bank.samplesSinceTwoCycleRestart[i];
            const auto increment = (double) bank.phaseIncrement[i];
            const auto perSample = increment > 0.0 ? 1.0 / increment : 0.0;

            for (int j = 0; j < group; ++j)
            {
                restarts.stepOne[j] = restarts.rampOne[j] = restarts.stepTwo[j] = restarts.rampTwo[j] = 0.0f;
                if (j >= valid)
                {
                    activeLane[j] = motionWrappedLane[j] = false;
                    fadeLane[j] = 0.0f;
                    restarts.countOne[j] = (float) restarts.totalOne;
                    restarts.countTwo[j] = (float) restarts.totalTwo;
                    continue;
                }

                if (i < in.soundingPlayers[start + j])
                    fade = 1.0f;
                else if (fade > 0.0f)
                    fade = std::max (0.0f, fade - bank.fadeStep);

                const auto active = fade > 0.0f;
                activeLane[j] = active;
                fadeLane[j] = fade;
                motionWrappedLane[j] = in.motionWrapped[start + j];

                if (active)
                {
                    ++activeLanes;
                    phase += increment;
                    sinceOne = std::min (sinceOne + 1, PlayerBank::longAgo);
                    sinceTwo = std::min (sinceTwo + 1, PlayerBank::longAgo);
                    if (phase >= 1.0)
                    {
                        phase -= 1.0;
                        cycle = 1.0f - cycle;
                        sinceOne = 0;
                        ++restarts.totalOne;
                        if (cycle == 0.0f)
                        {
                            sinceTwo = 0;
                            ++restarts.totalTwo;
                        }
                    }

                    // Restarts within two samples either side: one behind (that
                    // has happened, `since` samples ago) and one ahead.
                    const auto behind = (float) (phase * perSample);
                    if (sinceOne <= 1)
                        addRestartBehind (behind, restarts.stepOne[j], restarts.rampOne[j]);
                    if (sinceTwo <= 1)
                        addRestartBehind (behind, restarts.stepTwo[j], restarts.rampTwo[j]);

                    const auto aheadOne = (1.0 - phase) * perSample;
                    if (aheadOne < 2.0)
                        addRestartAhead ((float) aheadOne, restarts.stepOne[j], restarts.rampOne[j]);
                    const auto aheadTwo = (2.0 - phase - (double) cycle) * perSample;
                    if (aheadTwo < 2.0)
                        addRestartAhead ((float) aheadTwo, restarts.stepTwo[j], restarts.rampTwo[j]);

                    restarts.one = restarts.one || sinceOne <= 1 || aheadOne < 2.0;
                    restarts.two = restarts.two || sinceTwo <= 1 || aheadTwo < 2.0;
                }

                restarts.countOne[j] = (float) restarts.totalOne;
                restarts.countTwo[j] = (float) restarts.totalTwo;
            }

            bank.fade[i] = fade;
            bank.phase[i] = phase;
            bank.cycle[i] = cycle;
            bank.samplesSinceRestart[i] = sinceOne;
            bank.samplesSinceTwoCycleRestart[i] = sinceTwo;

            const auto allActive = activeLanes == group;

            // A player that sits out samples falls behind the motion phase:
            // its moving rows start afresh when it plays again. (Only a player
            // that was sounding is rendered here, so this happens once.)
            if (activeLanes < valid)
                for (int k = 0; k < bank.numActiveRows; ++k)
                    if (bank.rows[bank.activeRows[k]].moving)
                        bank.rows[bank.activeRows[k]].readyLanes &= (uint8_t) ~(1u << i);

            if (activeLanes == 0)
                continue;

            Floats fades;
            load (fades, fadeLane);

            // The rows: while every lane plays and the motion phase runs on,
            // eight samples from the rotation and its lane turns; otherwise
            // sample by sample.
            const auto fast = allActive && ! motionWraps;
            Floats clean {}, afterDrive {};

            for (int k = 0; k < bank.numActiveRows; ++k)
            {
                auto& row = bank.rows[bank.activeRows[k]];
                const auto& gains = in.rowGains + row.gain * chunk + start;
                Floats gain, value;
                load (gain, gains);

                const auto twoCycles = row.twoCycles;
                const auto corrected = row.restarts && (twoCycles ? restarts.two : restarts.one);
                const auto meanCos = row.meanCos[i], meanSin = row.meanSin[i];
                const auto jumpCos = row.jumpCos[i], jumpSin = row.jumpSin[i], slope = row.slopeScale[i];

                if (fast)
                {
                    auto zc = row.phaseCos[i], zs = row.phaseSin[i];
                    Floats stepCos, stepSin;
                    load (stepCos, row.laneStepCos[i]);
                    load (stepSin, row.laneStepSin[i]);
                    value = (float) zs * stepCos + (float) zc * stepSin;

                    // Lanes after a restart take the rotation turned back by the span.
                    const auto total = twoCycles ? restarts.totalTwo : restarts.totalOne;
                    if (total > 0)
                    {
                        Floats count;
                        load (count, twoCycles ? restarts.countTwo : restarts.countOne);
                        for (int c = 1; c <= total; ++c)
                        {
                            turn (zc, zs, row.restartCos[i], row.restartSin[i]);
                            const Floats restarted = (float) zs * stepCos + (float) zc * stepSin;
                            select (count >= (float) c, restarted, value, value);
                        }
                    }

                    turn (zc, zs, row.groupStepCos[i], row.groupStepSin[i]);
                    row.phaseCos[i] = zc;
                    row.phaseSin[i] = zs;

                    // The mean (and the restart's step and kink, which follow the
                    // offset too), from the offset's rotation before and after the
                    // step; between them a straight line is exact to far below a
                    // float's precision.
                    const auto oc = row.offsetCos[i], os = row.offsetSin[i];
                    const auto meanBefore = (float) ((double) meanCos * oc + (double) meanSin * os);
                    Floats mean;
                    splat (meanBefore, mean);
                    auto ec = oc, es = os;

                    if (row.moving)
                    {
                        turn (ec, es, row.offsetGroupStepCos[i], row.offsetGroupStepSin[i]);
                        row.offsetCos[i] = ec;
                        row.offsetSin[i] = es;
                        const auto meanAfter = (float) ((double) meanCos * ec + (double) meanSin * es);
                        mean += (meanAfter - meanBefore) * laneFraction;
                    }

                    value -= mean;

                    if (corrected)
                    {
                        Floats stepWeight, rampWeight;
                        load (stepWeight, twoCycles ? restarts.stepTwo : restarts.stepOne);
                        load (rampWeight, twoCycles ? restarts.rampTwo : restarts.rampOne);
                        const auto stepBefore = (float) ((double) jumpCos * os - (double) jumpSin * oc);
                        const auto kinkBefore = slope * (float) ((double) jumpCos * oc + (double) jumpSin * os);
                        const auto stepAfter = (float) ((double) jumpCos * es - (double) jumpSin * ec);
                        const auto kinkAfter = slope * (float) ((double) jumpCos * ec + (double) jumpSin * es);
                        const auto step = stepBefore + (stepAfter - stepBefore) * laneFraction;
                        const auto kink = kinkBefore + (kinkAfter - kinkBefore) * laneFraction;
                        value += step * stepWeight + kink * rampWeight;
                    }
                }
                else
                {
                    // Sample by sample, in double: a step that ends the chunk
                    // early, a player fading out or the motion phase wrapping.
                    auto zc = row.phaseCos[i], zs = row.phaseSin[i];
                    auto oc = row.offsetCos[i], os = row.offsetSin[i];
                    const auto* stepWeights = twoCycles ? restarts.stepTwo : restarts.stepOne;
                    const auto* rampWeights = twoCycles ? restarts.rampTwo : restarts.rampOne;
                    const auto* counts = twoCycles ? restarts.countTwo : restarts.countOne;
                    float restartsSoFar = 0.0f;

                    for (int j = 0; j < group; ++j)
                    {
                        value[j] = 0.0f;
                        if (j >= valid || ! activeLane[j])
                            continue;

                        turn (zc, zs, row.stepCos[i], row.stepSin[i]);
                        if (row.moving)
                            turn (oc, os, row.offsetStepCos[i], row.offsetStepSin[i]);

                        if (counts[j] > restartsSoFar)
                        {
                            turn (zc, zs, row.restartCos[i], row.restartSin[i]);
                            restartsSoFar = counts[j];
                        }

                        if (motionWrappedLane[j] && row.motionOffset[i] != 0.0f)
                        {
                            // The motion phase went from 1 back to 0: P and o fall by motionOffset.
                            const auto back = twoPiExact * (double) row.motionOffset[i];
                            const auto bc = std::cos (back), bs = -std::sin (back);
                            turn (zc, zs, bc, bs);
                            turn (oc, os, bc, bs);
                        }

                        auto sample = (float) zs - (float) ((double) meanCos * oc + (double) meanSin * os);
                        if (corrected)
                        {
                            const auto step = (float) ((double) jumpCos * os - (double) jumpSin * oc);
                            const auto kink = slope * (float) ((double) jumpCos * oc + (double) jumpSin * os);
                            sample += step * stepWeights[j] + kink * rampWeights[j];
                        }
                        value[j] = sample;
                    }

                    row.phaseCos[i] = zc;
                    row.phaseSin[i] = zs;
                    row.offsetCos[i] = oc;
                    row.offsetSin[i] = os;
                }

                auto& sum = row.afterDrive ? afterDrive : clean;
                sum += value * (row.nyquistScale[i] * gain);
            }

            // The drive (whose DC the voice takes out), then what comes after it.
            Floats y = clean;
            if (driveOn)
            {
                Floats driven;
                tanhLanes (bank.driveGain * clean, driven);
                y = driven * bank.driveNormaliser;
            }
            y += afterDrive;

            // Players with a large hash A come in later during the attack; a
            // player that has faded out adds nothing.
            Floats rise = (envelope - bank.onsetThreshold[i]) * bank.onsetScale[i];
            select (rise > 0.0f, rise, zero, rise);
            select (rise < 1.0f, rise, one, rise);
            const auto level = (rise * inverseEnvelope) * bank.seatWeight[i] * fades;

            // Pan: fixed positions, or positions swaying with the motion phase
            // around a centre that stays put.
            Floats leftGain, rightGain;
            if (still)
            {
                splat (bank.stillLeftGain[i], leftGain);
                splat (bank.stillRightGain[i], rightGain);
            }
            else
            {
                Floats sway {};
                if (in.panMotionDepth > 0.0f)
                {
                    sineOfCycles (motion + 0.127f * (float) i, sway);
                    sway *= in.panMotionDepth;
                }

                panGains (bank.panTarget[i] + panOffset + sway - swayMean, leftGain, rightGain);
            }

            sumLeft += y * level * leftGain;
            sumRight += y * level * rightGain;
        }

        store (left + start, sumLeft);
        store (right + start, sumRight);
    }
}
