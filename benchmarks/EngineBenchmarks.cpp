// Real-time factors of the voice engine at 48 kHz in blocks of 512 samples:
// seconds of audio rendered per second of CPU time ("realtime_factor").

#include <processor/VorlaneMervaAudioProcessor.h>

#include "RealTimeFactor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace benchmark_support;

// The record a freshly constructed processor reads for its default sound.
VorlaneEngineParameters defaultRecord()
{
    // The JUCE runtime is needed only while the processor is built; the record is returned by
    // value, so it outlives both.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    return processor.makeEngineParameters();
}

// Every optional partial row, the noise layer and both filters at 24 dB with drive.
VorlaneEngineParameters worstCaseRecord()
{
    // Starts from the default record, so any field not set below keeps the value a new instance
    // plays.
    auto r = defaultRecord();
    r.performanceMode = 0;
    r.mainEnsembleCore = 3.0f;
    r.macroDensity = 1.0f;
    r.ensembleSectionSize = 1.0f;
    r.mainGesture = 3.0f / 6.0f;      // tremolo on
    r.mainField = 1.0f;               // pan motion on
    r.ensembleOctaveDistribution = 1.0f;
    r.shapeCavity = 0.6f;
    r.shapeWood = r.shapeGlass = r.shapeMetal = r.shapeCrystal = 0.6f;
    r.shapeShimmer = r.shapeFrost = 0.5f;
    r.macroBrightness = r.macroAir = 0.8f;
    r.gestureBowNoise = 0.6f;
    r.ensembleBowVariation = 0.5f;
    r.gestureScrape = 0.5f;
    r.gestureGrain = r.shapeGrain = 0.5f;
    r.shapeBreath = 0.5f;
    r.shapeDrive = 0.4f;
    r.gestureSwellDepth = 0.5f;
    r.envAmpCurve = 0.3f;
    r.envGestureAmount = r.envBodyAmount = r.envSpectralAmount = 0.5f;
    r.filter1Enabled = r.filter2Enabled = true;
    r.filter1Slope = r.filter2Slope = 1;
    r.filter1Drive = r.filter2Drive = 0.6f;
    r.filter1Model = 1;
    r.filter2Model = 2;
    r.filterRouting = 1;
    r.filterEnvCurve = 0.3f;
    r.filterMotion = 0.5f;
    r.filterStereo = 0.5f;
    return r;
}

void renderNotes (benchmark::State& state, const VorlaneEngineParameters& record, std::initializer_list<int> notes)
{
    // A fresh engine for each benchmark, seeded with the same value each run so that runs can be
    // compared.
    VorlaneEngine engine;
    engine.prepare (sampleRate, 2);
    engine.reset();
    engine.setRandomSeed (1);

    // All note-ons go in before any rendering, so every note starts in the same block.
    for (const auto note : notes)
        engine.handleMidiMessage (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), record);

    // One stereo buffer of one block, reused by the warm-up and the timed loop.
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Past the attack, into the sustained sound.
    for (int i = 0; i < 40; ++i)
        engine.renderRange (buffer, 0, blockSize, record);

    // Each iteration renders exactly one 512-sample block, which setRealTimeFactor relies on when
    // it turns the iteration count into seconds of audio.
    for (auto _ : state)
    {
        // Cleared first, so that each timed block starts from the same zeroed buffer.
        buffer.clear();
        engine.renderRange (buffer, 0, blockSize, record);
        // Keeps the compiler from dropping the render as unused work.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // For example, 1000 iterations are 1000 × 512 / 48000 ≈ 10.67 s of audio; reported as a rate
    // over 0.1 s of CPU, that is a factor of about 107.
    setRealTimeFactor (state);
}

void OneNoteDefaultSound (benchmark::State& state)
{
    // Note 60, middle C, alone in the default sound.
    renderNotes (state, defaultRecord(), { 60 });
}

void EightNoteChordGrandFull (benchmark::State& state)
{
    auto record = defaultRecord();
    // Only these two fields differ from the default record, and they are set as in the worst case.
    record.mainEnsembleCore = 3.0f;
    record.performanceMode = 0;
    renderNotes (state, record, { 48, 52, 55, 59, 62, 64, 67, 71 });
}

void WorstCase24VoicesEightPlayersEverything (benchmark::State& state)
{
    // 24 notes, the white keys from 36 up to 76, one for each voice the name counts.
    renderNotes (state, worstCaseRecord(), { 36, 38, 40, 41, 43, 45, 47, 48, 50, 52, 53, 55,
                                             57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76 });
}
} // namespace

BENCHMARK (OneNoteDefaultSound)->Unit (benchmark::kMillisecond);
BENCHMARK (EightNoteChordGrandFull)->Unit (benchmark::kMillisecond);
BENCHMARK (WorstCase24VoicesEightPlayersEverything)->Unit (benchmark::kMillisecond);

// Defines main, which runs every benchmark registered in the program.
BENCHMARK_MAIN();
