#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The open and save dialogs of the preset row, the question before a file is
// replaced and the message when something failed. One at a time: while one
// is open, new requests are ignored. Everything open closes with this object,
// and no callback reaches its owner once the owner is gone.
class PresetFileDialogs
{
public:
    explicit PresetFileDialogs (juce::Component& owner);
    ~PresetFileDialogs();

    bool isBusy() const noexcept { return chooser != nullptr || alert != nullptr; }

    // The open dialog; `onChosen` gets the file, and is not called on Cancel.
    void chooseFileToOpen (const juce::String& title, const juce::File& folder, std::function<void (const juce::File&)> onChosen,
                           const juce::String& pattern = filePattern);

    // The save dialog, starting at `suggestedFile`.
    void chooseFileToSave (const juce::String& title, const juce::File& suggestedFile,
                           std::function<void (const juce::File&)> onChosen);

    // Asks whether `file` may be replaced; `onReplace` runs only on yes.
    void askToReplace (const juce::File& file, std::function<void()> onReplace);

    // Tells the user what went wrong.
    void showProblem (const juce::String& message);

    // The question or message on screen, or nullptr.
    juce::AlertWindow* getOpenAlert() const noexcept { return alert.get(); }

    static constexpr const char* filePattern = "*.adpreset";

private:
    void launch (std::unique_ptr<juce::FileChooser> newChooser, int flags, std::function<void (const juce::File&)> onChosen);
    void showAlert (std::unique_ptr<juce::AlertWindow> newAlert, const juce::String& message,
                    std::function<void (int)> onResult);

    juce::Component::SafePointer<juce::Component> owner;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> alert;

    JUCE_DECLARE_NON_COPYABLE (PresetFileDialogs)
};
