// The filter lanes' kernel, included twice by VoiceFilterLanes.cpp: once for
// any x86-64 CPU and once inside an AVX2 target region.
// VORLANE_KERNEL_NAMESPACE and VORLANE_KERNEL_FUNCTION choose the build.

namespace
{
namespace VORLANE_KERNEL_NAMESPACE
{
#include "LaneMath.inl"

// The filter models' drive gains and resonance-to-damping scales.
constexpr float modelDriveScale[3] = { 3.0f, 6.0f, 4.2f };
constexpr float modelResonanceScale[3] = { 1.66f, 1.92f, 1.78f };

// One filter's settings for one sample, per lane.
struct FilterSettings
{
    Floats a1, a2, a3, damping;  // damping: k = 2 − resonance scale · resonance
    Floats driveGain, driveNormaliser;
    Ints driveOn, mode0, mode1, mode2, ladder, ripple, twoStages;  // modes 0..2; the rest is the notch
};

// The coefficients of a cutoff (Hz) and resonance at the lanes' sample rates.
VORLANE_LANES void coefficientsFor (const Floats& cutoffHz, const Floats& resonance, const Floats& resonanceScale,
                                    const Floats& sampleRate, FilterSettings& out) noexcept
{
    Floats limited, low, high, rate;
    select (sampleRate > 8000.0f, sampleRate, Floats {} + 8000.0f, rate);
    splat (18.0f, low);
    high = 0.42f * rate;
    select (cutoffHz < high, cutoffHz, high, limited);
    select (cutoffHz < 18.0f, low, limited, limited);

    const auto w = 3.14159265358979f * limited / rate;
    const auto w2 = w * w;
    Floats g;
    clampBetween (w * (1.0f + w2 * (0.3333314f + w2 * 0.1333924f)), 1.0e-4f, 3.0f, g);

    Floats res, k;
    clampUnit (resonance, res);
    clampBetween (2.0f - resonanceScale * res, 0.08f, 2.0f, k);
    out.damping = k;
    out.a1 = 1.0f / (1.0f + g * (g + k));
    out.a2 = g * out.a1;
    out.a3 = g * out.a2;
}

// One trapezoidal state-variable section; `commit` says in which lanes it moves.
VORLANE_LANES void runSection (const Floats& in, Floats& s1, Floats& s2, const FilterSettings& f, const Ints& commit,
                               Floats& out) noexcept
{
    const auto d = in - s2;
    const auto band = f.a1 * s1 + f.a2 * d;
    const auto low = s2 + f.a2 * s1 + f.a3 * d;
    const auto notch = in - f.damping * band;
    const auto high = notch - low;
    select (commit, 2.0f * band - s1, s1, s1);
    select (commit, 2.0f * low - s2, s2, s2);

    select (f.mode0, low, notch, out);
    select (f.mode1, band, out, out);
    select (f.mode2, high, out, out);
}

// One channel of one filter: the input drive and its DC blocker, the first
// section, the model's colour and, at 24 dB, the second section.
struct ChannelState
{
    Floats s1[2], s2[2];  // [stage]
    Doubles dcInput, dcOutput;
    Ints dcEngaged;
};

VORLANE_LANES void runFilterChannel (const Floats& input, ChannelState& state, const FilterSettings& f, const Ints& commit,
                                     const Doubles& dcPole, const Doubles& dcGain, bool anyDrive, bool anyTwoStages,
                                     Floats& out) noexcept
{
    auto x = input;
    if (anyDrive)
    {
        Floats driven;
        tanhLanes (f.driveGain * input, driven);
        select (f.driveOn, driven / f.driveNormaliser, input, x);
    }

    // Once the drive has been on, its output passes the DC blocker until the filter is cleared.
    const auto engaged = state.dcEngaged | f.driveOn;
    if (anyLane (engaged))
    {
        const auto wide = __builtin_convertvector (x, Doubles);
        const auto blocked = dcGain * (wide - state.dcInput) + dcPole * state.dcOutput;
        const auto moves = commit & engaged;
        selectDoubles (moves, blocked, state.dcOutput, state.dcOutput);
        selectDoubles (moves, wide, state.dcInput, state.dcInput);
        select (engaged, __builtin_convertvector (blocked, Floats), x, x);
    }
    state.dcEngaged = (commit & engaged) | (~commit & state.dcEngaged);

    Floats y;
    runSection (x, state.s1[0], state.s2[0], f, commit, y);

    Floats coloured;
    select (f.ladder, 0.88f * y + 0.12f * state.s2[0], y, coloured);
    select (f.ripple, 0.86f * y + 0.14f * (x - state.s2[0]), coloured, coloured);

    if (anyTwoStages)
    {
        Floats second;
        runSection (coloured, state.s1[1], state.s2[1], f, commit & f.twoStages, second);
        select (f.twoStages, second, coloured, out);
    }
    else
    {
        out = coloured;
    }
}

// The drive gain and its normaliser for a filter's smoothed drive.
VORLANE_LANES void driveFor (const Floats& drive, const Floats& driveScale, FilterSettings& f) noexcept
{
    Floats amount, normaliser, one;
    splat (1.0f, one);
    clampUnit (drive, amount);
    f.driveGain = 1.0f + driveScale * amount;
    f.driveOn = f.driveGain > 1.0001f;
    tanhLanes (f.driveGain, normaliser);
    select (f.driveOn, normaliser, one, f.driveNormaliser);
}

} // namespace VORLANE_KERNEL_NAMESPACE
} // namespace

void VoiceFilterLanesKernel::VORLANE_KERNEL_FUNCTION (const VoiceFilterLanes::Voice* voices, int numVoices) noexcept
{
    using namespace VORLANE_KERNEL_NAMESPACE;
    constexpr int lanes = 8;
    constexpr int voiceLanes = VoiceFilterLanes::lanes;  // each voice has a left lane and, four on, a right one

    // Settings and state, lane by lane; lanes without a voice render nothing.
    Floats glide {}, cutoffTarget[2] {}, resonanceTarget[2] {}, driveTarget[2] {}, enableTarget[2] {}, balanceTarget {};
    Floats keyTrack[2] {}, envelopeAmount[2] {}, cutoffLimit {}, envelopeVelocityScale {}, noteOffset {};
    Floats stereoSemitones[2] {}, lowFocus {}, lowFocusCoefficient {}, airCoefficient {}, sampleRate {};
    Floats driveScale[2] {}, resonanceScale[2] {};
    Ints serial {}, swapped {}, filterMode[2][3] {}, ladder[2] {}, ripple[2] {}, twoStages[2] {};
    Doubles dcPole {}, dcGain {};

    Floats cutoff[2] {}, resonance[2] {}, drive[2] {}, enableGain[2] {}, balance {};
    Floats lowFocusState {}, airState {};
    ChannelState channel[2] {};  // [filter]

    int longest = 0;
    bool anyTwoStages[2] {}, anyDriveSetting[2] {};

    // The two filters spread the stereo image in opposite directions: filter
    // one's left channel lower, filter two's higher.
    constexpr float stereoSpread[2] = { -7.0f, 5.04f };

    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = voices[v];
        const auto& f = *voice.filters;
        longest = std::max (longest, voice.count);

        for (int c = 0; c < 2; ++c)
        {
            const auto l = v + c * voiceLanes;
            glide[l] = f.glide;
            balanceTarget[l] = f.balanceTarget;
            balance[l] = f.balanceSmoothed;
            cutoffLimit[l] = f.cutoffLimit;
            envelopeVelocityScale[l] = f.envelopeVelocityScale;
            noteOffset[l] = f.noteOffset;
            lowFocus[l] = f.lowFocus;
            lowFocusCoefficient[l] = f.lowFocusCoefficient;
            airCoefficient[l] = f.airDampingCoefficient;
            sampleRate[l] = f.sampleRateValue;
            serial[l] = f.routing == 0 ? -1 : 0;
            // In split routing the right channel takes filter two on the
            // (1 − balance) side and filter one on the balance side.
            swapped[l] = f.routing == 2 && c == 1 ? -1 : 0;
            dcPole[l] = f.dcBlocker.pole;
            dcGain[l] = f.dcBlocker.gain;
            lowFocusState[l] = f.lowFocusState[c];
            airState[l] = f.airState[c];

            for (int k = 0; k < 2; ++k)
            {
                stereoSemitones[k][l] = (c == 0 ? stereoSpread[k] : -stereoSpread[k]) * f.stereo;
                cutoffTarget[k][l] = f.target[k].cutoff;
                resonanceTarget[k][l] = f.target[k].resonance;
                driveTarget[k][l] = f.target[k].drive;
                enableTarget[k][l] = f.enableTarget[k];
                keyTrack[k][l] = f.keyTrack[k];
                envelopeAmount[k][l] = f.envelopeAmount[k];
                cutoff[k][l] = f.smoothed[k].cutoff;
                resonance[k][l] = f.smoothed[k].resonance;
                drive[k][l] = f.smoothed[k].drive;
                enableGain[k][l] = f.enableGain[k];
                driveScale[k][l] = modelDriveScale[f.model[k]];
                resonanceScale[k][l] = modelResonanceScale[f.model[k]];
                for (int m = 0; m < 3; ++m)
                    filterMode[k][m][l] = f.mode[k] == m ? -1 : 0;
                ladder[k][l] = f.model[k] == 1 ? -1 : 0;
                ripple[k][l] = f.model[k] == 2 ? -1 : 0;
                twoStages[k][l] = f.slope[k] != 0 ? -1 : 0;
                anyTwoStages[k] = anyTwoStages[k] || f.slope[k] != 0;
                anyDriveSetting[k] = anyDriveSetting[k] || f.target[k].drive > 0.0f || f.smoothed[k].drive > 0.0f;

                const auto& first = f.states[(size_t) (k * 4 + c * 2)];
                const auto& second = f.states[(size_t) (k * 4 + c * 2 + 1)];
                auto& state = channel[k];
                state.s1[0][l] = first.s1;
                state.s2[0][l] = first.s2;
                state.s1[1][l] = second.s1;
                state.s2[1][l] = second.s2;
                state.dcInput[l] = first.driveDc.previousInput;
                state.dcOutput[l] = first.driveDc.output;
                state.dcEngaged[l] = first.driveDcEngaged ? -1 : 0;
            }
        }
    }

    // Steady: every lane's smoothed values have settled and nothing moves its
    // cutoffs through the chunk (no filter envelope at work, no motion), so
    // the coefficients are worked out once.
    const auto settled = [&glide] (const Floats& value, const Floats& target)
    {
        const Ints unchanged = value + (target - value) * glide == value;
        return ! anyLane (~unchanged);
    };
    auto steady = settled (balance, balanceTarget);
    for (int k = 0; k < 2; ++k)
        steady = steady && settled (cutoff[k], cutoffTarget[k]) && settled (resonance[k], resonanceTarget[k])
                 && settled (drive[k], driveTarget[k]) && settled (enableGain[k], enableTarget[k]);

    for (int v = 0; v < numVoices && steady; ++v)
    {
        const auto& voice = voices[v];
        const auto envelopeAtWork = envelopeAmount[0][v] != 0.0f || envelopeAmount[1][v] != 0.0f;
        for (int s = 1; s < voice.count && steady; ++s)
            steady = voice.cutoffOffset[s] == voice.cutoffOffset[0]
                     && (! envelopeAtWork || voice.filterEnvelope[s] == voice.filterEnvelope[0]);
    }

    // The voices' samples, lane by lane.
    alignas (32) float samples[VoiceFilterLanes::maxSamples][lanes] {};
    alignas (32) float envelopes[VoiceFilterLanes::maxSamples][lanes] {};
    alignas (32) float offsets[VoiceFilterLanes::maxSamples][lanes] {};
    alignas (32) float living[VoiceFilterLanes::maxSamples][lanes] {};
    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = voices[v];
        for (int s = 0; s < voice.count; ++s)
        {
            samples[s][v] = voice.left[s];
            samples[s][v + voiceLanes] = voice.right[s];
            envelopes[s][v] = envelopes[s][v + voiceLanes] = voice.filterEnvelope[s];
            offsets[s][v] = offsets[s][v + voiceLanes] = voice.cutoffOffset[s];
            living[s][v] = living[s][v + voiceLanes] = 1.0f;
        }
    }

    Floats e[2], wet;
    FilterSettings settings[2];  // [filter]
    bool filterRuns[2] {};
    auto haveSettings = false;

    // The coefficients, drives and enable gains of a sample.
    const auto workOutSettings = [&] (int s)
    {
        clampUnit (enableGain[0], e[0]);
        clampUnit (enableGain[1], e[1]);
        wet = 1.0f - (1.0f - e[0]) * (1.0f - e[1]);

        Floats fe, sharedOffset;
        load (fe, envelopes[s]);
        load (sharedOffset, offsets[s]);
        clampUnit (fe * envelopeVelocityScale, fe);

        for (int k = 0; k < 2; ++k)
        {
            filterRuns[k] = anyLane ((wet > 1.0e-5f) & (e[k] > 1.0e-5f));
            if (! filterRuns[k])
                continue;

            auto& f = settings[k];
            const auto pitch = envelopeAmount[k] * fe * 48.0f + keyTrack[k] * noteOffset + sharedOffset;
            Floats octaves, cutoffHz, limitedHz;
            exp2Lanes ((pitch + stereoSemitones[k]) / 12.0f, octaves);
            cutoffHz = cutoff[k] * octaves;
            select (cutoffHz < cutoffLimit, cutoffHz, cutoffLimit, limitedHz);
            select (cutoffHz > 20.0f, limitedHz, Floats {} + 20.0f, limitedHz);
            coefficientsFor (limitedHz, resonance[k], resonanceScale[k], sampleRate, f);
            driveFor (drive[k], driveScale[k], f);
            f.mode0 = filterMode[k][0];
            f.mode1 = filterMode[k][1];
            f.mode2 = filterMode[k][2];
            f.ladder = ladder[k];
            f.ripple = ripple[k];
            f.twoStages = twoStages[k];
        }
    };

    for (int s = 0; s < longest; ++s)
    {
        Floats x, life;
        load (x, samples[s]);
        load (life, living[s]);
        const Ints alive = life > 0.0f;

        // The smoothed values glide every sample the voice sounds, filters on or off.
        if (! steady)
        {
            for (int k = 0; k < 2; ++k)
            {
                select (alive, cutoff[k] + (cutoffTarget[k] - cutoff[k]) * glide, cutoff[k], cutoff[k]);
                select (alive, resonance[k] + (resonanceTarget[k] - resonance[k]) * glide, resonance[k], resonance[k]);
                select (alive, drive[k] + (driveTarget[k] - drive[k]) * glide, drive[k], drive[k]);
                select (alive, enableGain[k] + (enableTarget[k] - enableGain[k]) * glide, enableGain[k], enableGain[k]);
            }
            select (alive, balance + (balanceTarget - balance) * glide, balance, balance);
        }

        if (! (steady && haveSettings))
        {
            workOutSettings (s);
            haveSettings = true;
        }

        const auto run = alive & (wet > 1.0e-5f);
        if (! anyLane (run))
            continue;  // the voices' samples pass unchanged

        Floats filtered[2] = { x, x };
        for (int k = 0; k < 2; ++k)
        {
            const auto runsHere = run & (e[k] > 1.0e-5f);

            // Filter two's input: in series, filter one's output mixed in by its enable gain.
            auto input = x;
            if (k == 1)
                select (serial, x + (filtered[0] - x) * e[0], x, input);

            if (! filterRuns[k] || ! anyLane (runsHere))
                continue;

            Floats y;
            runFilterChannel (input, channel[k], settings[k], runsHere, dcPole, dcGain, anyDriveSetting[k],
                              anyTwoStages[k], y);
            select (runsHere, y, x, filtered[k]);
        }

        Floats first, second;
        select (swapped, filtered[1], filtered[0], first);
        select (swapped, filtered[0], filtered[1], second);
        const auto both = (1.0f - balance) * first + balance * second;

        Floats safeWet;
        select (run, wet, Floats {} + 1.0f, safeWet);
        const auto wetSignal = ((1.0f - e[1]) * e[0] * filtered[0] + (1.0f - e[0]) * e[1] * filtered[1] + e[0] * e[1] * both)
                               / safeWet;
        const auto focused = lowFocusState + (wetSignal - lowFocusState) * lowFocusCoefficient;
        select (run, focused, lowFocusState, lowFocusState);
        const auto z = wetSignal + 0.38f * lowFocus * lowFocusState;
        const auto damped = airState + (z - airState) * airCoefficient;
        select (run, damped, airState, airState);

        Floats out;
        select (run, x + (airState - x) * wet, x, out);
        store (samples[s], out);
    }

    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = voices[v];
        for (int s = 0; s < voice.count; ++s)
        {
            voice.left[s] = samples[s][v];
            voice.right[s] = samples[s][v + voiceLanes];
        }

        auto& f = *voice.filters;
        f.balanceSmoothed = balance[v];

        for (int c = 0; c < 2; ++c)
        {
            const auto l = v + c * voiceLanes;
            f.lowFocusState[c] = lowFocusState[l];
            f.airState[c] = airState[l];

            for (int k = 0; k < 2; ++k)
            {
                if (c == 0)
                {
                    f.smoothed[k].cutoff = cutoff[k][l];
                    f.smoothed[k].resonance = resonance[k][l];
                    f.smoothed[k].drive = drive[k][l];
                    f.enableGain[k] = enableGain[k][l];
                }

                auto& firstStage = f.states[(size_t) (k * 4 + c * 2)];
                auto& secondStage = f.states[(size_t) (k * 4 + c * 2 + 1)];
                const auto& state = channel[k];
                firstStage.s1 = state.s1[0][l];
                firstStage.s2 = state.s2[0][l];
                secondStage.s1 = state.s1[1][l];
                secondStage.s2 = state.s2[1][l];
                firstStage.driveDc.previousInput = state.dcInput[l];
                firstStage.driveDc.output = state.dcOutput[l];
                firstStage.driveDcEngaged = state.dcEngaged[l] != 0;
            }
        }
    }
}
