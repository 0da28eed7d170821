#include "PlayerBank.h"

#include "VorlaneDspMath.h"

#include <cmath>

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

using namespace vorlane;

namespace
{
constexpr int lanes = PlayerBank::lanes;
constexpr double twoPiExact = 6.283185307179586;

// The mean of sin(2π(r·u + o)) over one restart cycle, u from 0 to `cycles`,
// is meanCos·cos(2πo) + meanSin·sin(2πo); the two weights depend on the ratio alone.
void restartMeanWeights (float ratio, double cycles, float& meanCos, float& meanSin) noexcept
{
    const auto span = twoPiExact * (double) ratio * cycles;
    meanCos = (float) ((1.0 - std::cos (span)) / span);
    meanSin = (float) (std::sin (span) / span);
}

float restartMean (float meanCos, float meanSin, double angle) noexcept
{
    return (float) ((double) meanCos * std::cos (angle) + (double) meanSin * std::sin (angle));
}

} // namespace

//==============================================================================
struct PlayerBankKernel
{
    static void renderPortable (PlayerBank& bank, const float* table, const PlayerBank::ChunkInputs& in, float* left,
                                float* right) noexcept;
    static void renderAvx2 (PlayerBank& bank, const float* table, const PlayerBank::ChunkInputs& in, float* left,
                            float* right) noexcept;
};

#define VORLANE_KERNEL_NAMESPACE portable_lanes
#define VORLANE_KERNEL_FUNCTION renderPortable
#define VORLANE_HARDWARE_GATHER 0
#include "PlayerBankKernel.inl"
#undef VORLANE_KERNEL_NAMESPACE
#undef VORLANE_KERNEL_FUNCTION
#undef VORLANE_HARDWARE_GATHER

// The same kernel for AVX2 (no FMA: contracting multiply-adds would move the
// sound away from the plain formulas it is checked against), chosen at run
// time, so the plug-in runs on any x86-64 CPU.
#if defined(__x86_64__)
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target ("avx2")
 #endif
 #define VORLANE_KERNEL_NAMESPACE avx2_lanes
 #define VORLANE_KERNEL_FUNCTION renderAvx2
 #define VORLANE_HARDWARE_GATHER 1
 #include "PlayerBankKernel.inl"
 #undef VORLANE_KERNEL_NAMESPACE
 #undef VORLANE_KERNEL_FUNCTION
 #undef VORLANE_HARDWARE_GATHER
 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#endif

namespace
{
bool cpuHasAvx2() noexcept
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

// Asked once while the library loads, never on the audio thread.
const bool avx2Available = cpuHasAvx2();
bool avx2Chosen = avx2Available;
} // namespace

bool PlayerBank::avx2KernelAvailable() noexcept
{
    return avx2Available;
}

void PlayerBank::useAvx2Kernel (bool useIt) noexcept
{
    avx2Chosen = useIt && avx2Available;
}

//==============================================================================
PlayerBank::PlayerBank() noexcept
{
    float meanCos, meanSin;
    restartMeanWeights (5.0f, 1.0, meanCos, meanSin);

    for (int l = 0; l < lanes; ++l)
    {
        transientMean[l] = restartMean (meanCos, meanSin, twoPiExact * (double) (0.17f * (float) l));
        onsetScale[l] = 1.0f;
    }
}

void PlayerBank::clearRows() noexcept
{
    // Slots not played in the last block have not followed the motion phase.
    for (int k = numRows; k < maxRows; ++k)
        rows[k].meansValid = false;

    numRows = 0;
}

void PlayerBank::startNote() noexcept
{
    for (int l = 0; l < lanes; ++l)
    {
        cycle[l] = 0.0f;
        fade[l] = 0.0f;
        driveCentring[l] = {};
        anglesCurrent[l] = false;
    }

    // A new note has a new motion phase: every moving mean starts afresh.
    for (auto& row : rows)
        row.meansValid = false;
}

PlayerBank::Row& PlayerBank::addRow (int gain, bool twoCycles) noexcept
{
    auto& row = rows[numRows++];
    row.gain = gain;
    row.twoCycles = twoCycles;
    return row;
}

void PlayerBank::finishRow (Row& row, double motionPhase, float motionIncrement) noexcept
{
    bool moving = false;
    bool unchanged = row.meansValid;

    for (int l = 0; l < lanes; ++l)
    {
        moving = moving || row.motionOffset[l] != 0.0f;
        unchanged = unchanged && row.ratio[l] == row.meanRatio[l] && row.offset[l] == row.meanOffset[l]
                    && row.motionOffset[l] == row.meanMotionOffset[l];
    }

    unchanged = unchanged && row.moving == moving;
    row.moving = moving;

    if (! unchanged)
    {
        const auto cycles = row.twoCycles ? 2.0 : 1.0;

        for (int l = 0; l < lanes; ++l)
        {
            restartMeanWeights (row.ratio[l], cycles, row.meanCos[l], row.meanSin[l]);
            row.meanRatio[l] = row.ratio[l];
            row.meanOffset[l] = row.offset[l];
            row.meanMotionOffset[l] = row.motionOffset[l];

            const auto angle = twoPiExact * ((double) row.offset[l] + (double) row.motionOffset[l] * motionPhase);
            row.angleCos[l] = std::cos (angle);
            row.angleSin[l] = std::sin (angle);
            row.fixedMean[l] = restartMean (row.meanCos[l], row.meanSin[l], angle);
        }

        row.turnMotionIncrement = -1.0f;
        row.meansValid = true;
    }

    // The turns by 1 to 8 samples follow the motion rate of the block.
    if (moving && row.turnMotionIncrement != motionIncrement)
    {
        for (int l = 0; l < lanes; ++l)
        {
            for (int j = 0; j < group; ++j)
            {
                const auto turn = twoPiExact * (double) row.motionOffset[l] * (double) motionIncrement * (double) (j + 1);
                row.turnCos[l][j] = std::cos (turn);
                row.turnSin[l][j] = std::sin (turn);
                row.turnCosFloat[l][j] = (float) row.turnCos[l][j];
                row.turnSinFloat[l][j] = (float) row.turnSin[l][j];
            }
        }

        row.turnMotionIncrement = motionIncrement;
    }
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

void PlayerBank::render (const SineTable& sine, const ChunkInputs& inputs, float* left, float* right) noexcept
{
#if defined(__x86_64__)
    if (avx2Chosen)
    {
        PlayerBankKernel::renderAvx2 (*this, sine.data(), inputs, left, right);
        return;
    }
#endif
    PlayerBankKernel::renderPortable (*this, sine.data(), inputs, left, right);
}
