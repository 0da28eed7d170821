// The players' kernel and its lane helpers, included twice by PlayerBank.cpp:
// once for any x86-64 CPU and once inside an AVX2 target region, where the
// sine-table reads are hardware gathers. VORLANE_KERNEL_NAMESPACE,
// VORLANE_KERNEL_FUNCTION and VORLANE_HARDWARE_GATHER choose the build.

namespace
{
namespace VORLANE_KERNEL_NAMESPACE
{
// Eight lanes as GCC/Clang vector types. The helpers take and give vectors
// by reference and are always inlined: a 32-byte vector passed by value to a
// function built without AVX would change the calling convention.
using Floats = float __attribute__ ((vector_size (32)));
using Ints = int32_t __attribute__ ((vector_size (32)));

#define VORLANE_LANES [[gnu::always_inline]] inline

VORLANE_LANES void load (Floats& v, const float* p) noexcept { __builtin_memcpy (&v, p, sizeof (v)); }
VORLANE_LANES void store (float* p, const Floats& v) noexcept { __builtin_memcpy (p, &v, sizeof (v)); }

// mask ? a : b, lane by lane, for masks from a comparison (all bits set or none).
VORLANE_LANES void select (const Ints& mask, const Floats& a, const Floats& b, Floats& out) noexcept
{
    out = (Floats) ((mask & (Ints) a) | (~mask & (Ints) b));
}

VORLANE_LANES void splat (float x, Floats& out) noexcept { out = Floats {} + x; }

// Eight sine-table readings, as SineTable::lookup reads one.
VORLANE_LANES void tableRead (const float* table, const Floats& cycles, Floats& out) noexcept
{
    Floats one, zero {}, wrapped;
    splat (1.0f, one);
    const auto fraction = cycles - __builtin_convertvector (__builtin_convertvector (cycles, Ints), Floats);
    select (fraction < 0.0f, one, zero, wrapped);
    const auto position = (fraction + wrapped) * (float) SineTable::size;

    // Out-of-range positions (only a NaN gives one) read the first entry.
    auto index = __builtin_convertvector (position, Ints);
    const auto tooLow = index < 0;
    const auto tooHigh = index > SineTable::size - 1;
    index = (index & ~(tooLow | tooHigh)) | (tooHigh & (SineTable::size - 1));
    const auto part = position - __builtin_convertvector (index, Floats);

#if VORLANE_HARDWARE_GATHER
    const auto entry = (Floats) _mm256_i32gather_ps (table, (__m256i) index, 4);
    const auto next = (Floats) _mm256_i32gather_ps (table + 1, (__m256i) index, 4);
#else
    Floats entry, next;
    for (int l = 0; l < lanes; ++l)
    {
        entry[l] = table[index[l]];
        next[l] = table[index[l] + 1];
    }
#endif

    const auto step = next - entry;
    out = entry + step * part;
}

// The pan gains (sin((1 − p)·π/2), sin(p·π/2)) of positions p, limited to 0..1.
VORLANE_LANES void panGains (const float* table, const Floats& position, Floats& left, Floats& right) noexcept
{
    Floats one, zero {}, pan;
    splat (1.0f, one);
    select (position > 0.0f, position, zero, pan);
    select (pan < 1.0f, pan, one, pan);
    tableRead (table, (1.0f - pan) * 0.25f, left);
    tableRead (table, pan * 0.25f, right);
}

// e^x for 0 ≤ x ≤ 18 to within two units in the last place: a degree-6
// polynomial around the nearest power of two, without a library call.
VORLANE_LANES void expSmall (const Floats& x, Floats& out) noexcept
{
    const auto scaled = x * 1.44269504f + 0.5f;
    auto n = __builtin_convertvector (__builtin_convertvector (scaled, Ints), Floats);  // floor, as scaled ≥ 0
    const auto r = (x - n * 0.693359375f) + n * 2.12194440e-4f;
    auto p = Floats {} + 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const auto y = p * r * r + r + 1.0f;

    // 2^n by building the floats' exponents directly.
    const auto powerOfTwo = (Floats) ((__builtin_convertvector (n, Ints) + 127) << 23);
    out = y * powerOfTwo;
}

// The voice's tanhFast for eight values: x − x³/3 near 0, ±1 from 9 on, NaN gives 0.
VORLANE_LANES void tanhLanes (const Floats& x, Floats& out) noexcept
{
    const auto negative = x < 0.0f;
    Floats magnitude, clamped, nine, e, signedLarge, small, saturated, one, minusOne, zero {};
    select (negative, -x, x, magnitude);
    splat (9.0f, nine);
    select (magnitude < nine, magnitude, nine, clamped);
    expSmall (2.0f * clamped, e);
    const auto large = 1.0f - 2.0f / (e + 1.0f);
    select (negative, -large, large, signedLarge);
    small = x - x * x * x * (1.0f / 3.0f);
    splat (1.0f, one);
    splat (-1.0f, minusOne);
    select (negative, minusOne, zero, saturated);
    select (x > 0.0f, one, saturated, saturated);
    select (magnitude < nine, signedLarge, saturated, out);
    select (magnitude < 0.004f, small, out, out);
}

} // namespace VORLANE_KERNEL_NAMESPACE
} // namespace

void PlayerBankKernel::VORLANE_KERNEL_FUNCTION (PlayerBank& bank, const float* table, const PlayerBank::ChunkInputs& in, float* left,
                               float* right) noexcept
{
    using namespace VORLANE_KERNEL_NAMESPACE;
    constexpr int group = PlayerBank::group;
    constexpr int chunk = PlayerBank::maxChunk;
    Floats one, zero {};
    splat (1.0f, one);

    for (int start = 0; start < in.count; start += group)
    {
        const auto valid = std::min (group, in.count - start);

        Floats envelope, inverseEnvelope, transient, panOffset, motion, swayMean, sumLeft, sumRight;
        load (envelope, in.envelope + start);
        load (inverseEnvelope, in.inverseEnvelope + start);
        load (transient, in.transientAmount + start);
        load (panOffset, in.panOffset + start);
        load (motion, in.motionPhaseFloat + start);
        load (swayMean, in.swayMean + start);
        load (sumLeft, left + start);
        load (sumRight, right + start);

        const auto firstSounding = in.soundingPlayers[start];
        bool soundingSteady = true, motionWraps = false, transientOn = false;
        for (int j = 0; j < valid; ++j)
        {
            soundingSteady = soundingSteady && in.soundingPlayers[start + j] == firstSounding;
            motionWraps = motionWraps || in.motionWrapped[start + j];
            transientOn = transientOn || in.transientAmount[start + j] != 0.0f;
        }

        // Pan gains without pan motion, worked out for all players at once
        // when the sounding count or its centring changes.
        const auto still = in.panMotionDepth <= 0.0f && soundingSteady;
        if (still && (bank.stillGainsPlayers != firstSounding || bank.stillGainsOffset != in.panOffset[start]))
        {
            Floats target, leftGain, rightGain;
            load (target, bank.panTarget);
            panGains (table, target + in.panOffset[start], leftGain, rightGain);
            store (bank.stillLeftGain, leftGain);
            store (bank.stillRightGain, rightGain);
            bank.stillGainsPlayers = firstSounding;
            bank.stillGainsOffset = in.panOffset[start];
        }

        for (int i = 0; i < PlayerBank::lanes; ++i)
        {
            // Fades and phases, sample by sample: a player beyond the sounding
            // count fades out and then stands still; a wrap toggles the
            // two-cycle count, and every second wrap ends a drive-centring period.
            alignas (32) float fadeLane[group] {};
            alignas (32) float phiLane[group] {};
            alignas (32) float phiOverTwoCyclesLane[group] {};
            bool activeLane[group] {};
            bool periodEnded[group] {};
            bool anyActive = false;

            auto fade = bank.fade[i];
            auto phase = bank.phase[i];
            auto cycle = bank.cycle[i];
            const auto increment = (double) bank.phaseIncrement[i];

            for (int j = 0; j < valid; ++j)
            {
                if (i < in.soundingPlayers[start + j])
                    fade = 1.0f;
                else if (fade > 0.0f)
                    fade = std::max (0.0f, fade - bank.fadeStep);

                const auto active = fade > 0.0f;
                if (active)
                {
                    phase += increment;
                    if (phase >= 1.0)
                    {
                        phase -= 1.0;
                        cycle = 1.0f - cycle;
                        periodEnded[j] = cycle == 0.0f;
                    }
                }

                activeLane[j] = active;
                anyActive = anyActive || active;
                fadeLane[j] = fade;
                phiLane[j] = (float) phase;
                phiOverTwoCyclesLane[j] = (float) (phase + (double) cycle);
            }

            bank.fade[i] = fade;
            bank.phase[i] = phase;
            bank.cycle[i] = cycle;

            if (! anyActive)
            {
                bank.anglesCurrent[i] = false;
                continue;
            }

            Floats phi, phiOverTwoCycles, fades;
            load (phi, phiLane);
            load (phiOverTwoCycles, phiOverTwoCyclesLane);
            load (fades, fadeLane);

            // The partial rows.
            const auto freshAngles = motionWraps || ! bank.anglesCurrent[i];
            Floats y {};

            for (int k = 0; k < bank.numRows; ++k)
            {
                auto& row = bank.rows[k];
                const auto& u = row.twoCycles ? phiOverTwoCycles : phi;
                Floats gain, mean, position, value;
                load (gain, in.rowGains + row.gain * chunk + start);

                if (row.moving)
                {
                    position = row.ratio[i] * u + row.offset[i] + row.motionOffset[i] * motion;

                    // The mean's angle 2π(offset + motionOffset·m) follows m;
                    // after a wrap of m or a pause of the player it is worked out
                    // afresh. Otherwise, with the angle (c0, s0) before the step
                    // turned by j + 1 samples, mean_j = meanCos·cos + meanSin·sin
                    // = a·turnCos_j + b·turnSin_j.
                    if (freshAngles)
                    {
                        for (int j = 0; j < group; ++j)
                        {
                            const auto angle = twoPiExact * ((double) row.offset[i] + (double) row.motionOffset[i] * in.motionPhase[start + j]);
                            const auto c = std::cos (angle);
                            const auto s = std::sin (angle);
                            mean[j] = row.meanCos[i] * (float) c + row.meanSin[i] * (float) s;

                            if (j == valid - 1)
                            {
                                row.angleCos[i] = c;
                                row.angleSin[i] = s;
                            }
                        }
                    }
                    else
                    {
                        const auto c0 = row.angleCos[i];
                        const auto s0 = row.angleSin[i];
                        const auto a = (float) ((double) row.meanCos[i] * c0 + (double) row.meanSin[i] * s0);
                        const auto b = (float) ((double) row.meanSin[i] * c0 - (double) row.meanCos[i] * s0);
                        Floats turnCos, turnSin;
                        load (turnCos, row.turnCosFloat[i]);
                        load (turnSin, row.turnSinFloat[i]);
                        mean = a * turnCos + b * turnSin;

                        const auto tc = row.turnCos[i][valid - 1];
                        const auto ts = row.turnSin[i][valid - 1];
                        row.angleCos[i] = c0 * tc - s0 * ts;
                        row.angleSin[i] = s0 * tc + c0 * ts;
                    }
                }
                else
                {
                    position = row.ratio[i] * u + row.offset[i];
                    splat (row.fixedMean[i], mean);
                }

                tableRead (table, position, value);
                y += (value - mean) * (row.scale[i] * gain);
            }

            bank.anglesCurrent[i] = true;

            // The drive, and the centring of what it makes uneven.
            if (bank.driveGain > 0.0f)
            {
                Floats driven;
                tanhLanes (bank.driveGain * y, driven);
                y = driven * bank.driveNormaliser;
                auto& centring = bank.driveCentring[i];

                for (int j = 0; j < valid; ++j)
                {
                    if (! activeLane[j])
                        continue;

                    if (periodEnded[j] && centring.count > 0)
                    {
                        const auto mean = (float) (centring.sum / centring.count);
                        centring.step = (mean - centring.offset) / (float) centring.count;
                        centring.stepsLeft = centring.count;
                        centring.sum = 0.0;
                        centring.count = 0;
                    }

                    if (centring.stepsLeft > 0)
                    {
                        centring.offset += centring.step;
                        --centring.stepsLeft;
                    }

                    centring.sum += y[j];
                    ++centring.count;
                    y[j] -= centring.offset;
                }
            }
            else
            {
                bank.driveCentring[i] = {};
            }

            // The attack transient: a fifth partial that dies away.
            if (transientOn)
            {
                Floats value;
                tableRead (table, 5.0f * phi + 0.17f * (float) i, value);
                y += (value - bank.transientMean[i]) * transient;
            }

            // Players with a large hash A come in later during the attack; a
            // player that has faded out adds nothing.
            Floats rise = (envelope - bank.onsetThreshold[i]) * bank.onsetScale[i];
            select (rise > 0.0f, rise, zero, rise);
            select (rise < 1.0f, rise, one, rise);
            const auto level = y * (rise * inverseEnvelope) * bank.seatWeight[i] * fades;

            // Pan: fixed positions, or positions swaying with the motion phase
            // around a centre that stays put.
            if (still)
            {
                sumLeft += level * bank.stillLeftGain[i];
                sumRight += level * bank.stillRightGain[i];
            }
            else
            {
                Floats sway {}, leftGain, rightGain;
                if (in.panMotionDepth > 0.0f)
                {
                    tableRead (table, motion + 0.127f * (float) i, sway);
                    sway *= in.panMotionDepth;
                }

                panGains (table, bank.panTarget[i] + panOffset + sway - swayMean, leftGain, rightGain);
                sumLeft += level * leftGain;
                sumRight += level * rightGain;
            }
        }

        store (left + start, sumLeft);
        store (right + start, sumRight);
    }
}
