// What the window costs: one full paint at the design size and at the largest
// size, one frame of the ensemble-core animation, and the CPU the open window
// takes while nothing happens but its two timers.

#include <editor/EditorBackdrop.h>
#include <editor/VorlaneMervaAudioProcessorEditor.h>
#include <processor/VorlaneMervaAudioProcessor.h>

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
struct OpenWindow
{
    OpenWindow (int width, int height)
        : editor (processor.createEditorIfNeeded()), image (juce::Image::RGB, width, height, true)
    {
        editor->setSize (width, height);
    }

    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Image image;
};

// The whole window, its still background already kept from the first paint.
void EditorFullPaint (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0), (int) state.range (1));
    window.paint (window.editor->getLocalBounds());

    for (auto _ : state)
        window.paint (window.editor->getLocalBounds());
}
BENCHMARK (EditorFullPaint)->Args ({ 1180, 720 })->Args ({ 2360, 1440 })->Unit (benchmark::kMillisecond);

// The still background drawn from scratch, as after a resize.
void EditorBackgroundAfterResize (benchmark::State& state)
{
    juce::Image image (juce::Image::RGB, (int) state.range (0), (int) state.range (1), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        EditorBackdrop::paint (g, image.getWidth(), image.getHeight());
    }
}
BENCHMARK (EditorBackgroundAfterResize)->Args ({ 1180, 720 })->Args ({ 2360, 1440 })->Unit (benchmark::kMillisecond);

// One animation frame: the area of the ensemble-core control, with whatever lies beneath it.
void EnsembleCoreFrame (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0), (int) state.range (1));
    juce::Rectangle<int> area;
    for (auto* child : window.editor->getChildren())
        if (dynamic_cast<VisionCore*> (child) != nullptr)
            area = child->getBoundsInParent();

    window.paint (window.editor->getLocalBounds());

    for (auto _ : state)
        window.paint (area);
}
BENCHMARK (EnsembleCoreFrame)->Args ({ 1180, 720 })->Args ({ 2360, 1440 })->Unit (benchmark::kMillisecond);

// The window on a screen for two seconds with nothing but its timers running:
// the share of one core that the plug-in's process spends on it. The test
// loop itself polls the message queue every millisecond, so its own cost,
// measured first without the window, is taken off.
double cpuPercentOfMessageLoop (int milliseconds)
{
    const auto cpuStart = std::clock();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    const auto cpuSeconds = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    return 100.0 * cpuSeconds / wallSeconds;
}

void EditorIdleCpu (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("needs a display: run under scripts/with-display.sh");
        return;
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto loopOnly = cpuPercentOfMessageLoop (2000);

    OpenWindow window ((int) state.range (0), (int) state.range (1));
    window.editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    for (auto _ : state)
        state.counters["cpu_percent"] = cpuPercentOfMessageLoop (2000) - loopOnly;

    state.counters["loop_cpu_percent"] = loopOnly;
    window.editor->removeFromDesktop();
}
BENCHMARK (EditorIdleCpu)->Args ({ 1180, 720 })->Args ({ 2360, 1440 })->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
