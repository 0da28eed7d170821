#include "PlayerBank.h"

#include "KernelBuild.h"

#include "VorlaneDspMath.h"

#include <cmath>

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

using namespace vorlane;

namespace
{
constexpr int lanes = PlayerBank::lanes;
constexpr int group = PlayerBank::group;
constexpr double twoPiExact = 6.283185307179586;

// cos and sin of 2π·cycles to within a unit or two in the last place of a
// double, without a library call: the whole turns and the quarter turns
// taken off, then series over ±π/4.
void rotation (double cycles, double& c, double& s) noexcept
{
    const auto turn = cycles - std::nearbyint (cycles);     // −0.5..0.5
    const auto quarters = std::nearbyint (4.0 * turn);     // −2..2
    const auto a = twoPiExact * (turn - 0.25 * quarters);  // −π/4..π/4
    const auto a2 = a * a;

    auto sine = 1.0 / 1307674368000.0;   // 1/15!
    sine = sine * -a2 + 1.0 / 6227020800.0;
    sine = sine * -a2 + 1.0 / 39916800.0;
    sine = sine * -a2 + 1.0 / 362880.0;
    sine = sine * -a2 + 1.0 / 5040.0;
    sine = sine * -a2 + 1.0 / 120.0;
    sine = sine * -a2 + 1.0 / 6.0;
    sine = a - a * a2 * sine;

    auto cosine = 1.0 / 20922789888000.0;  // 1/16!
    cosine = cosine * -a2 + 1.0 / 87178291200.0;
    cosine = cosine * -a2 + 1.0 / 479001600.0;
    cosine = cosine * -a2 + 1.0 / 3628800.0;
    cosine = cosine * -a2 + 1.0 / 40320.0;
    cosine = cosine * -a2 + 1.0 / 720.0;
    cosine = cosine * -a2 + 1.0 / 24.0;
    cosine = 1.0 - 0.5 * a2 + a2 * a2 * cosine;

    // Back by the quarter turns.
    switch (((int) quarters) & 3)
    {
        case 1:  c = -sine;   s = cosine;  break;
        case 2:  c = -cosine; s = -sine;   break;
        case 3:  c = sine;    s = -cosine; break;
        default: c = cosine;  s = sine;    break;
    }
}

bool nearlyZero (double x) noexcept
{
    return std::abs (x) < 1.0e-9;
}
} // namespace

//==============================================================================
struct PlayerBankKernel
{
    static void renderPortable (PlayerBank& bank, const PlayerBank::ChunkInputs& in, float* left, float* right) noexcept;
    static void renderAvx2 (PlayerBank& bank, const PlayerBank::ChunkInputs& in, float* left, float* right) noexcept;
};

#define VORLANE_KERNEL_NAMESPACE portable_lanes
#define VORLANE_KERNEL_FUNCTION renderPortable
#include "PlayerBankKernel.inl"
#undef VORLANE_KERNEL_NAMESPACE
#undef VORLANE_KERNEL_FUNCTION

// The same kernel for AVX2 (no FMA: contracting multiply-adds would move the
// sound away from the plain formulas it is checked against), chosen at run
// time, so the plug-in runs on any x86-64 CPU.
#if defined(__x86_64__)
 VORLANE_AVX2_REGION_BEGIN
 #define VORLANE_KERNEL_NAMESPACE avx2_lanes
 #define VORLANE_KERNEL_FUNCTION renderAvx2
 #include "PlayerBankKernel.inl"
 #undef VORLANE_KERNEL_NAMESPACE
 #undef VORLANE_KERNEL_FUNCTION
VORLANE_AVX2_REGION_END
#endif

float PlayerBank::nyquistFade (float cyclesPerSample) noexcept
{
    return clamp01 ((0.5f - cyclesPerSample) / 0.04f);
}

//==============================================================================
PlayerBank::PlayerBank() noexcept
{
    for (int l = 0; l < lanes; ++l)
        onsetScale[l] = 1.0f;
}

void PlayerBank::startNote() noexcept
{
    for (int l = 0; l < lanes; ++l)
    {
        cycle[l] = 0.0f;
        fade[l] = 0.0f;
        samplesSinceRestart[l] = samplesSinceTwoCycleRestart[l] = longAgo;
    }

    // New phases: every row's rotations start afresh.
    for (auto& row : rows)
        row.readyLanes = 0;

    numActiveRows = 0;
}

void PlayerBank::clearRows() noexcept
{
    // A row left out of the last block has not turned with the players.
    bool wasActive[maxRows] {};
    for (int k = 0; k < numActiveRows; ++k)
        wasActive[activeRows[k]] = true;

    for (int slot = 0; slot < maxRows; ++slot)
        if (! wasActive[slot])
            rows[slot].readyLanes = 0;

    numActiveRows = 0;
}

PlayerBank::Row& PlayerBank::addRow (int slot, int gain, bool twoCycles, bool afterDrive) noexcept
{
    activeRows[numActiveRows++] = slot;
    auto& row = rows[slot];
    row.gain = gain;
    row.twoCycles = twoCycles;
    row.afterDrive = afterDrive;
    return row;
}

void PlayerBank::prepareRow (Row& row, int players, double motionPhase, float motionIncrement) noexcept
{
    const auto cycles = row.twoCycles ? 2.0 : 1.0;
    bool moving = false, restarts = false;

    for (int l = 0; l < lanes; ++l)
    {
        moving = moving || row.motionOffset[l] != 0.0f;

        if (l >= players && fade[l] <= 0.0f)
            continue;

        const auto ratio = row.ratio[l];
        const auto increment = phaseIncrement[l];
        const auto bit = (uint8_t) (1u << l);
        const auto ready = (row.readyLanes & bit) != 0;
        const auto sameRow = ready && row.madeRatio[l] == ratio && row.madeOffset[l] == row.offset[l]
                             && row.madeMotionOffset[l] == row.motionOffset[l] && row.madeTwoCycles == row.twoCycles;
        const auto sameSteps = sameRow && row.madeIncrement[l] == increment && row.madeMotionIncrement[l] == motionIncrement;

        row.nyquistScale[l] = row.scale[l] * nyquistFade (ratio * increment);

        if (! sameRow)
        {
            // The restart turns P back by span = ratio · cycles.
            const auto span = (double) ratio * cycles;
            double c, s;
            rotation (span, c, s);
            row.restartCos[l] = c;
            row.restartSin[l] = -s;
            row.jumpCos[l] = (float) (1.0 - c);
            row.jumpSin[l] = (float) s;

            // The rotations from the player's phase and the motion phase now.
            const auto u = phase[l] + (row.twoCycles ? (double) cycle[l] : 0.0);
            const auto offset = (double) row.offset[l] + (double) row.motionOffset[l] * motionPhase;
            rotation ((double) ratio * u + offset, row.phaseCos[l], row.phaseSin[l]);
            rotation (offset, row.offsetCos[l], row.offsetSin[l]);
        }

        if (! sameSteps)
        {
            const auto phaseStep = (double) ratio * (double) increment + (double) row.motionOffset[l] * (double) motionIncrement;
            double c, s;
            rotation (phaseStep, c, s);
            row.stepCos[l] = c;
            row.stepSin[l] = s;

            // e^(i2π·j·ΔP), j = 1..8, by repeated turns.
            auto jc = c, js = s;
            for (int j = 0; j < group; ++j)
            {
                row.laneStepCos[l][j] = (float) jc;
                row.laneStepSin[l][j] = (float) js;
                if (j < group - 1)
                {
                    const auto nc = jc * c - js * s;
                    js = js * c + jc * s;
                    jc = nc;
                }
            }
            row.groupStepCos[l] = jc;
            row.groupStepSin[l] = js;

            // The offset's turn per sample and per eight samples (three squarings).
            if (row.motionOffset[l] != 0.0f)
            {
                auto& oc = row.offsetStepCos[l];
                auto& os = row.offsetStepSin[l];
                rotation ((double) row.motionOffset[l] * (double) motionIncrement, oc, os);
                auto gc = oc, gs = os;
                for (int square = 0; square < 3; ++square)
                {
                    const auto nc = gc * gc - gs * gs;
                    gs = 2.0 * gc * gs;
                    gc = nc;
                }
                row.offsetGroupStepCos[l] = gc;
                row.offsetGroupStepSin[l] = gs;
            }
            else
            {
                row.offsetStepCos[l] = row.offsetGroupStepCos[l] = 1.0;
                row.offsetStepSin[l] = row.offsetGroupStepSin[l] = 0.0;
            }

            // The mean of sin(2π(P0 + span·t)) over a restart cycle, t from 0 to
            // 1: ((1 − cos 2π·span)·cos 2πo + sin 2π·span · sin 2πo) / (2π·span).
            // The BLAMP corrections add, per restart, a sixth of the kink's
            // slope change g = 2π·ΔP·((1 − cos 2π·span)·cos 2πo + sin 2π·span ·
            // sin 2πo) (half the cubic B-spline's variance of 1/3): spread over
            // the cycles / increment samples of a restart cycle, that belongs
            // to the mean too.
            const auto span = (double) ratio * cycles;
            const auto slope = twoPiExact * phaseStep;
            const auto spanAngle = twoPiExact * span;
            const auto blampShare = slope * (double) increment / (6.0 * cycles);
            const auto meanWeight = spanAngle > 1.0e-12 ? 1.0 / spanAngle : 0.0;
            row.meanCos[l] = (float) ((meanWeight + blampShare) * (double) row.jumpCos[l]);
            row.meanSin[l] = (float) ((meanWeight + blampShare) * (double) row.jumpSin[l]);
            row.slopeScale[l] = (float) slope;
        }

        restarts = restarts || ! nearlyZero (row.jumpCos[l]) || ! nearlyZero (row.jumpSin[l]);

        row.madeRatio[l] = ratio;
        row.madeOffset[l] = row.offset[l];
        row.madeMotionOffset[l] = row.motionOffset[l];
        row.madeIncrement[l] = increment;
        row.madeMotionIncrement[l] = motionIncrement;
        row.readyLanes = (uint8_t) (row.readyLanes | bit);
    }

    row.madeTwoCycles = row.twoCycles;
    row.moving = moving;
    row.restarts = restarts;
}

void PlayerBank::setBlockValues (float newDriveGain, float newDriveNormaliser, float newFadeStep, float timingVariation,
                                 const float* playerWeights) noexcept
{
    driveGain = newDriveGain;
    driveNormaliser = newDriveNormaliser;
    fadeStep = newFadeStep;

    for (int l = 0; l < lanes; ++l)
    {
        const auto threshold = 0.66f * timingVariation * std::max (0.0f, hashA[l]);
        onsetThreshold[l] = threshold;
        onsetScale[l] = 1.0f / std::max (0.05f, 1.0f - threshold);
        seatWeight[l] = seatLevel[l] * playerWeights[l];
    }

    stillGainsPlayers = -1;
}

void PlayerBank::render (const ChunkInputs& inputs, float* left, float* right) noexcept
{
#if defined(__x86_64__)
    if (KernelBuild::avx2InUse())
    {
        PlayerBankKernel::renderAvx2 (*this, inputs, left, right);
        return;
    }
#endif
    PlayerBankKernel::renderPortable (*this, inputs, left, right);
}
