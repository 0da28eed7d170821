#pragma once

#include "SineTable.h"

#include <cstdint>

// The players of one voice and their partial rows, rendered a chunk of
// samples at a time: for each player, every row is worked out for eight
// consecutive samples at once (the compiler turns those eight lanes into
// SIMD, and an AVX2 build of the kernel is chosen at run time where the CPU
// has it). Each player adds its stereo share to the chunk's sums in player
// order, as a per-sample loop over the players would.
//
// The voice fills the per-note values at note-on, the rows and block values
// in its block update, and the per-sample inputs for each chunk.
class PlayerBank
{
public:
    static constexpr int lanes = 8;        // players
    static constexpr int maxRows = 18;
    static constexpr int group = 8;        // samples per SIMD step
    static constexpr int maxChunk = 32;    // samples per chunk

    // A row of the partial bank for all players: each player adds
    // (sinT(ratio·u + offset + motionOffset·m) − mean) · scale · gain, with u
    // the player's phase (for the rows below the fundamental, its phase over
    // two cycles), m the voice's motion phase and gain the row's gain of the
    // sample. The mean over one restart cycle, meanCos·cos(2πo) +
    // meanSin·sin(2πo) with o = offset + motionOffset·m, keeps the row free of
    // DC; for a moving offset its angle is carried from sample to sample.
    struct Row
    {
        alignas (32) float ratio[lanes] {};
        alignas (32) float offset[lanes] {};
        alignas (32) float motionOffset[lanes] {};
        alignas (32) float scale[lanes] {};
        alignas (32) float meanCos[lanes] {};
        alignas (32) float meanSin[lanes] {};
        alignas (32) float fixedMean[lanes] {};
        int gain = 0;
        bool twoCycles = false;
        bool moving = false;

        // Moving rows: each player's angle at its last sample, and the turns
        // by 1 to 8 samples' worth of motion (in double to carry the angle,
        // in float to spread it over the eight samples of a step).
        double angleCos[lanes] {};
        double angleSin[lanes] {};
        double turnCos[lanes][group] {};
        double turnSin[lanes][group] {};
        alignas (32) float turnCosFloat[lanes][group] {};
        alignas (32) float turnSinFloat[lanes][group] {};

        // What the means and turns were last worked out for; a row rebuilt
        // unchanged keeps them.
        float meanRatio[lanes] {};
        float meanOffset[lanes] {};
        float meanMotionOffset[lanes] {};
        float turnMotionIncrement = -1.0f;
        bool meansValid = false;
    };

    // The drive's saturation turns an uneven waveform into DC. Each player
    // measures the mean of its driven signal over every restart period (two
    // fundamental cycles) and removes it, gliding to each new measurement
    // over the following period, so that the waveform itself is untouched.
    struct DriveCentring
    {
        double sum = 0.0;
        int count = 0;
        float offset = 0.0f;
        float step = 0.0f;
        int stepsLeft = 0;
    };

    // What a chunk of the players reads from the voice, one value per sample.
    struct ChunkInputs
    {
        int count = 0;
        const float* rowGains = nullptr;         // [gain][sample], maxChunk apart
        const double* motionPhase = nullptr;     // advanced for each sample
        const float* motionPhaseFloat = nullptr; // the same, as the rows read it
        const bool* motionWrapped = nullptr;     // the motion phase wrapped on this sample
        const int* soundingPlayers = nullptr;
        const float* envelope = nullptr;
        const float* inverseEnvelope = nullptr;  // 1 / envelope, or 0 below 1e-5
        const float* transientAmount = nullptr;  // transient gain · scale · gesture modulation; 0 when off
        const float* panOffset = nullptr;
        const float* swayMean = nullptr;         // with pan motion: the sounding players' mean sway
        float panMotionDepth = 0.0f;             // 0 without pan motion
    };

    PlayerBank() noexcept;

    // The per-note reset of a note-on; the engine then sets the phases and seat values.
    void startNote() noexcept;

    // Rows: cleared and added again in every block update.
    void clearRows() noexcept;
    Row& addRow (int gain, bool twoCycles) noexcept;
    // Works out the row's means (kept when the row is unchanged) once its lanes are filled.
    void finishRow (Row& row, double motionPhase, float motionIncrement) noexcept;

    // Block values read by render; the pan gains are worked out again.
    void setBlockValues (float driveGain, float driveNormaliser, float fadeStep, float timingVariation,
                         const float* playerWeights) noexcept;

    // Adds the players' stereo sum of each sample (before the voice's level
    // normalisers) to left and right, which hold inputs.count samples.
    void render (const SineTable& sine, const ChunkInputs& inputs, float* left, float* right) noexcept;

    // The kernel is built for any x86-64 CPU and again for AVX2; the AVX2
    // build renders wherever the CPU has it. Tests switch between the two to
    // hold them together (never while another thread renders).
    static bool avx2KernelAvailable() noexcept;
    static void useAvx2Kernel (bool useIt) noexcept;

    int getNumRows() const noexcept { return numRows; }

    //==========================================================================
    // Per-player values fixed at note-on (public for the engine and tests).
    double phase[lanes] {};
    float seatDetune[lanes] {};
    float seatPan[lanes] {};
    float seatLevel[lanes] {};
    float hashA[lanes] {};
    float hashB[lanes] {};
    float hashC[lanes] {};
    float hashD[lanes] {};
    float hashE[lanes] {};
    float hashF[lanes] {};

    // Recomputed every block.
    float phaseIncrement[lanes] {};
    float panTarget[lanes] {};

    // Toggles at every wrap of the player's phase: the rows below the
    // fundamental restart every second cycle.
    float cycle[lanes] {};
    // 1 while the player sounds; when a release thins the voice out, a dropped
    // player fades to 0 instead of stopping at once, and then keeps its phase.
    float fade[lanes] {};
    DriveCentring driveCentring[lanes] {};

private:
    friend struct PlayerBankKernel;

    int numRows = 0;
    Row rows[maxRows];

    // False once a player has sat out a stretch: its moving angles are then
    // worked out afresh when it plays again.
    bool anglesCurrent[lanes] {};

    float transientMean[lanes] {};
    float onsetThreshold[lanes] {};
    float onsetScale[lanes] {};
    float seatWeight[lanes] {};

    // Pan gains without pan motion, for the sounding-player count and centring
    // offset they were worked out for.
    float stillLeftGain[lanes] {};
    float stillRightGain[lanes] {};
    int stillGainsPlayers = -1;
    float stillGainsOffset = 0.0f;

    float driveGain = 0.0f;
    float driveNormaliser = 1.0f;
    float fadeStep = 1.0f;
};
