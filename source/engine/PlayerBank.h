#pragma once

#include <cstdint>

// The players of one voice and their partial rows, rendered a chunk of
// samples at a time: for each player, every row is worked out for eight
// consecutive samples at once (the compiler turns those eight lanes into
// SIMD, and an AVX2 build of the kernel is chosen at run time where the CPU
// has it: see KernelBuild). Each player adds its stereo share to the chunk's sums in player
// order, as a per-sample loop over the players would.
//
// A row is the sine sin(2π·P) of its phase P = ratio·u + offset +
// motionOffset·m, with u the player's phase (for the rows below the
// fundamental, its phase over two cycles) and m the voice's motion phase. P
// is carried as the rotation e^(i2πP) in double and turned by one step per
// sample, so a row costs a complex product per eight samples and no table
// reads. When the player's cycle restarts, P jumps back by ratio·cycles: the
// rotation turns by that amount, and the jump's step and kink are smoothed
// by band-limited corrections (polynomial BLEP and BLAMP from the cubic
// B-spline) on the two samples either side of the restart. Rows near or
// above Nyquist fade out.
//
// The voice fills the per-note values at note-on, the rows and block values
// in its block update, and the per-sample inputs for each chunk.
class PlayerBank
{
public:
    static constexpr int lanes = 8;        // players
    static constexpr int group = 8;        // samples per SIMD step
    static constexpr int maxChunk = 32;    // samples per chunk
    static constexpr int maxRows = 19;     // row slots, fixed per kind of row

    // A row of the partial bank for all players: each player adds
    // (sin(2πP) − mean) · scale · gain, with gain the row's gain of the sample.
    // The mean over one restart cycle (meanCos·cos(2πo) + meanSin·sin(2πo),
    // o = offset + motionOffset·m) keeps the row free of DC.
    struct Row
    {
        // Filled by the voice for every player before prepareRow.
        float ratio[lanes] {};
        float offset[lanes] {};
        float motionOffset[lanes] {};
        float scale[lanes] {};
        int gain = 0;
        bool twoCycles = false;
        bool afterDrive = false;  // added after the player's drive (the attack transient)

        // Worked out by prepareRow from the above, the players' increments
        // and the motion rate.
        bool moving = false;    // some player's offset follows the motion phase
        bool restarts = false;  // some player's row jumps when its cycle restarts
        float nyquistScale[lanes] {};        // scale, faded out near Nyquist
        float meanCos[lanes] {}, meanSin[lanes] {};
        float jumpCos[lanes] {}, jumpSin[lanes] {};  // 1 − cos(2π·span), sin(2π·span)
        float slopeScale[lanes] {};          // 2π·(cycles of P per sample)

        // e^(i2π·j·ΔP) for the lanes j = 1..8 of a step, in float.
        alignas (32) float laneStepCos[lanes][group] {};
        alignas (32) float laneStepSin[lanes][group] {};

        // In double: one sample's turn, eight samples' turn, the restart's
        // turn e^(−i2π·span), the motion offset's turn per sample and per
        // eight samples.
        double stepCos[lanes] {}, stepSin[lanes] {};
        double groupStepCos[lanes] {}, groupStepSin[lanes] {};
        double restartCos[lanes] {}, restartSin[lanes] {};
        double offsetStepCos[lanes] {}, offsetStepSin[lanes] {};
        double offsetGroupStepCos[lanes] {}, offsetGroupStepSin[lanes] {};

        // The rotations e^(i2πP) and e^(i2πo) at each player's last sample.
        double phaseCos[lanes] {}, phaseSin[lanes] {};
        double offsetCos[lanes] {}, offsetSin[lanes] {};

        // What the values above were last worked out from; a row rebuilt
        // unchanged keeps them, a changed one starts its rotations afresh
        // from the players' phases.
        float madeRatio[lanes] {}, madeOffset[lanes] {}, madeMotionOffset[lanes] {};
        float madeIncrement[lanes] {};
        float madeMotionIncrement[lanes] {};
        bool madeTwoCycles = false;
        uint8_t readyLanes = 0;
    };

    // What a chunk of the players reads from the voice, one value per sample.
    struct ChunkInputs
    {
        int count = 0;
        const float* rowGains = nullptr;         // [gain][sample], maxChunk apart
        const float* motionPhaseFloat = nullptr; // the motion phase, as the pan sway reads it
        const bool* motionWrapped = nullptr;     // the motion phase wrapped on this sample
        const int* soundingPlayers = nullptr;
        const float* envelope = nullptr;
        const float* inverseEnvelope = nullptr;  // 1 / envelope, or 0 below 1e-5
        const float* panOffset = nullptr;
        const float* swayMean = nullptr;         // with pan motion: the sounding players' mean sway
        float panMotionDepth = 0.0f;             // 0 without pan motion
    };

    PlayerBank() noexcept;

    // The per-note reset of a note-on; the engine then sets the phases and seat values.
    void startNote() noexcept;

    // Rows: the voice lists the block's rows again in every block update.
    void clearRows() noexcept;
    Row& addRow (int slot, int gain, bool twoCycles, bool afterDrive = false) noexcept;
    // Works out a row's steps, means and rotations for the players that can
    // sound (the first `players`), once its lanes are filled. motionPhase is
    // the voice's motion phase at the players' last sample.
    void prepareRow (Row& row, int players, double motionPhase, float motionIncrement) noexcept;

    // Block values read by render.
    void setBlockValues (float driveGain, float driveNormaliser, float fadeStep, float timingVariation,
                         const float* playerWeights) noexcept;

    // Adds the players' stereo sum of each sample (before the voice's level
    // normalisers) to left and right, which hold inputs.count samples.
    void render (const ChunkInputs& inputs, float* left, float* right) noexcept;

    int getNumRows() const noexcept { return numActiveRows; }

    // Whether the first player is the only one that can sound: a voice of one
    // player, with no other one still fading out.
    bool soundsAlone (int playerCount) const noexcept
    {
        if (playerCount > 1)
            return false;

        for (int l = 1; l < lanes; ++l)
            if (fade[l] > 0.0f)
                return false;

        return true;
    }
    bool driveIsOn() const noexcept { return driveGain > 0.0f; }

    // A row of `cycles` per sample fades out as it nears Nyquist: fully
    // there below 0.46 of the sample rate, silent from 0.5 on.
    static float nyquistFade (float cyclesPerSample) noexcept;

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

    // Samples since the player's cycle last restarted (every cycle, and every
    // second one), up to longAgo: the restart's smoothing reaches two samples on.
    static constexpr int longAgo = 1 << 20;
    int samplesSinceRestart[lanes] {};
    int samplesSinceTwoCycleRestart[lanes] {};

private:
    friend struct PlayerBankKernel;

    Row rows[maxRows];
    int activeRows[maxRows] {};
    int numActiveRows = 0;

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
