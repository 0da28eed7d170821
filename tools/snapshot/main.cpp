// vorlane-snapshot: draws the plug-in window at chosen sizes into PNG files,
// exactly as a host would show it, without a host: as it opens, or in one of
// a few scenes (the About overlay, an open preset list, a saving mode...).

#include "SnapshotOptions.h"

#include <ToolSupport.h>
#include <editor/VorlaneMervaAudioProcessorEditor.h>
#include <processor/VorlaneMervaAudioProcessor.h>

#include <iostream>

namespace
{
int fail (const juce::String& message, int exitCode = 1)
{
    std::cerr << "vorlane-snapshot: " << message << std::endl;
    return exitCode;
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Plays a chord for about half a second with the mod wheel held, so that the
// window's modulation rings show what the wheel does. The processor stays
// prepared: releasing it clears the offsets the rings are drawn from, so the
// caller releases it once the window has been drawn.
void playWithModWheel (VorlaneMervaAudioProcessor& processor, float modWheel)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    processor.setEngineRandomSeed (1);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, juce::roundToInt (modWheel * 127.0f)), 0);
    for (const auto note : { 48, 55, 60, 64 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    for (int block = 0; block < 48; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        midi.clear();
    }
}

template <typename T>
T* findTitled (juce::Component& root, const juce::String& title)
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && child->getTitle() == title)
            return typed;
        if (auto* found = findTitled<T> (*child, title))
            return found;
    }

    return nullptr;
}

juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

// Clicks as a user does: the click arrives as a message, and the button
// shows itself pressed for a moment (longer on a busy machine) before it is
// drawn released again.
void click (juce::Button* button)
{
    if (button != nullptr)
    {
        button->triggerClick();
        runMessageLoop (20);

        for (int waited = 0; waited < 3000 && button->getState() == juce::Button::buttonDown; waited += 20)
            runMessageLoop (20);
    }
}

const char* sceneName (SnapshotScene scene)
{
    for (const auto& entry : snapshotSceneNames)
        if (entry.scene == scene)
            return entry.name;
    return "";
}

bool isMenuScene (SnapshotScene scene)
{
    return scene == SnapshotScene::categoryMenu || scene == SnapshotScene::presetMenu;
}

// The window with its open pop-up list drawn where the screen shows it. A
// list may reach beyond the window, so the picture grows to hold it all.
juce::Image drawWithOpenMenu (juce::Component& window, juce::ComboBox& box)
{
    // The list opens asynchronously, and closes again if the window loses the
    // focus (as while a window manager starts): open it until it stays.
    auto& desktop = juce::Desktop::getInstance();
    const auto listShows = [&]
    {
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != &window && c->isVisible())
                return true;
        return false;
    };

    for (int attempt = 0; attempt < 10; ++attempt)
    {
        window.toFront (true);
        box.showPopup();

        for (int waited = 0; waited < 2000 && ! listShows(); waited += 50)
            runMessageLoop (50);

        runMessageLoop (200);

        if (listShows())
            break;
    }

    struct Layer
    {
        juce::Image picture;
        juce::Rectangle<int> area;  // on the screen
    };

    std::vector<Layer> layers { { window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), window.getScreenBounds() } };

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* menu = desktop.getComponent (i);

        if (menu != &window && menu->isVisible())
        {
            const auto area = menu->getScreenBounds();
            const auto scale = (float) area.getWidth() / (float) juce::jmax (1, menu->getWidth());
            layers.push_back ({ menu->createComponentSnapshot (menu->getLocalBounds(), true, scale), area });
        }
    }

    box.hidePopup();
    runMessageLoop (50);

    auto canvas = layers.front().area;
    for (const auto& layer : layers)
        canvas = canvas.getUnion (layer.area);

    juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff2a2d33));  // the screen around the window

    for (const auto& layer : layers)
        g.drawImageAt (layer.picture, layer.area.getX() - canvas.getX(), layer.area.getY() - canvas.getY());

    return image;
}

juce::String drawScene (SnapshotScene scene, const SnapshotOptions& options)
{
    VorlaneMervaAudioProcessor processor;

    if (options.presetName.isNotEmpty())
    {
        const auto index = processor.findFactoryPresetIndex (options.presetName, {});

        if (index < 0 || index >= (int) processor.getFactoryPresets().size())
            return "no factory preset is named '" + options.presetName + "' (vorlane-render --list-presets lists them)";

        processor.applyPresetData (processor.getFactoryPresets()[(size_t) index]);
        processor.setCurrentPresetIsFactory (true);
    }

    if (options.modWheel.has_value())
        playWithModWheel (processor, *options.modWheel);

    // Declared before the window, so that the processor is released after the
    // window is gone, as a host releases a plug-in it has stopped playing.
    struct ReleaseWhenDone
    {
        VorlaneMervaAudioProcessor& processor;
        bool prepared;
        ~ReleaseWhenDone()
        {
            if (prepared)
                processor.releaseResources();
        }
    } const releaseWhenDone { processor, options.modWheel.has_value() };

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* window = dynamic_cast<VorlaneMervaAudioProcessorEditor*> (editor.get());

    if (window == nullptr)
        return "the plug-in did not open its window";

    // The disc drifts while the window shows; stopped, every picture repeats exactly.
    if (auto* core = findTitled<VisionCore> (*window, "ENSEMBLE CORE"))
        core->setAnimated (false);

    if (options.performanceMode.has_value())
        window->selectPerformanceMode (*options.performanceMode);

    if (isMenuScene (scene))
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            return "an open list needs a display: run the tool through scripts/snapshot.sh";

        // A pop-up list stays open only while the window has the focus.
        window->addToDesktop (0);
        window->setVisible (true);
        window->toFront (true);
        runMessageLoop (200);
    }

    switch (scene)
    {
        case SnapshotScene::cpuSaver: click (findButton (*window, "CPU SAVER")); break;
        case SnapshotScene::ultraSaver: click (findButton (*window, "ULTRA SAVER")); break;
        case SnapshotScene::favourite:
        case SnapshotScene::presetMenu: click (findTitled<juce::TextButton> (*window, "Favourite")); break;
        case SnapshotScene::window:
        case SnapshotScene::about:
        case SnapshotScene::categoryMenu: break;
    }

    window->refresh();

    for (const auto size : options.sizes)
    {
        window->setSize (size.x, size.y);

        if (scene == SnapshotScene::about)
            click (findButton (*window, "ABOUT"));

        juce::Image image;

        if (isMenuScene (scene))
        {
            runMessageLoop (100);
            auto* box = findTitled<juce::ComboBox> (*window, scene == SnapshotScene::categoryMenu ? "CATEGORY" : "PRESET");
            image = drawWithOpenMenu (*window, *box);
        }
        else
        {
            image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
        }

        const auto suffix = scene == SnapshotScene::window ? juce::String() : "-" + juce::String (sceneName (scene));
        const auto file = options.outputFolder.getChildFile (options.namePrefix + suffix + "-" + juce::String (size.x)
                                                             + "x" + juce::String (size.y) + ".png");
        juce::String error;

        if (! ToolSupport::writePngFile (image, file, error))
            return error;

        std::cout << file.getFullPathName() << std::endl;
    }

    return {};
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseSnapshotOptions (arguments, juce::File::getCurrentWorkingDirectory());

    if (parsed.error.isNotEmpty())
        return fail (parsed.error + "\n" + getSnapshotUsage(), 2);

    const auto& options = parsed.options;

    if (options.showHelp)
    {
        std::cout << getSnapshotUsage() << std::endl;
        return 0;
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    if (! options.outputFolder.isDirectory() && ! options.outputFolder.createDirectory().wasOk())
        return fail ("cannot create the folder '" + options.outputFolder.getFullPathName() + "'");

    for (const auto scene : options.scenes)
        if (const auto error = drawScene (scene, options); error.isNotEmpty())
            return fail (error);

    return 0;
}
