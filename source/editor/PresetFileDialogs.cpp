/*
 * Runs the preset row's file choosers and alert windows, keeping whichever is open in a member so
 * that it closes when this object is destroyed. Both kinds of callback capture a SafePointer to
 * the owner component and return early once the owner is gone. A chooser is released only after
 * its callback returns, by handing it to a message-thread task; an alert is released inside its
 * callback, before the result is passed on. While either one is held, isBusy turns away new
 * choosers; only a held alert turns away new alerts.
 */
#include "PresetFileDialogs.h"

namespace
{
constexpr const char* dialogTitle = "Vorlane Merva";
// Result code of the Replace button; Cancel and OK both use 0, so only Replace runs the action.
constexpr int replaceResult = 1;
} // namespace

PresetFileDialogs::PresetFileDialogs (juce::Component& ownerComponent)
    : owner (&ownerComponent)
{
}

// Destroying a chooser closes its dialog (JUCE's own or the desktop's) without
// calling back; a destroyed alert's late callback finds the owner gone.
PresetFileDialogs::~PresetFileDialogs() = default;

void PresetFileDialogs::chooseFileToOpen (const juce::String& title, const juce::File& folder,
                                          std::function<void (const juce::File&)> onChosen, const juce::String& pattern)
{
    // `true` asks JUCE for the platform's own dialog where one exists.
    launch (std::make_unique<juce::FileChooser> (title, folder, pattern, true),
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, std::move (onChosen));
}

void PresetFileDialogs::chooseFileToSave (const juce::String& title, const juce::File& suggestedFile,
                                          std::function<void (const juce::File&)> onChosen)
{
    // No overwrite warning here: the extension is added after the dialog, so
    // the question comes then, about the file really written.
    launch (std::make_unique<juce::FileChooser> (title, suggestedFile, filePattern, true),
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, std::move (onChosen));
}

void PresetFileDialogs::launch (std::unique_ptr<juce::FileChooser> newChooser, int flags,
                                std::function<void (const juce::File&)> onChosen)
{
    // A request made while anything is open is dropped, not queued.
    if (isBusy())
        return;

    chooser = std::move (newChooser);
    // The guard is a SafePointer copy, so the callback can check that the owner still exists
    // before touching this object.
    chooser->launchAsync (flags, [this, guard = owner, onChosen = std::move (onChosen)] (const juce::FileChooser& closed)
    {
        if (guard == nullptr)
            return;

        // Read before the chooser is released below, since `closed` refers to it.
        const auto file = closed.getResult();

        // The chooser is in the middle of calling back: let it go once it has returned.
        juce::MessageManager::callAsync ([finished = std::shared_ptr<juce::FileChooser> (std::move (chooser))] {});

        // Cancel yields the default File, so onChosen is skipped.
        if (file != juce::File())
            onChosen (file);
    });
}

void PresetFileDialogs::askToReplace (const juce::File& file, std::function<void()> onReplace)
{
    // An alert already on screen drops this question; an open file chooser does not.
    if (alert != nullptr)
        return;

    const auto message = "\"" + file.getFileName() + "\" already exists in \""
                         + file.getParentDirectory().getFullPathName() + "\". Replace it?";
    auto question = std::make_unique<juce::AlertWindow> (dialogTitle, message, juce::MessageBoxIconType::QuestionIcon,
                                                         owner.getComponent());
    question->addButton ("Replace", replaceResult, juce::KeyPress (juce::KeyPress::returnKey));
    question->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    showAlert (std::move (question), message, [onReplace = std::move (onReplace)] (int result)
    {
        if (result == replaceResult)
            onReplace();
    });
}

void PresetFileDialogs::showProblem (const juce::String& message)
{
    if (alert != nullptr)
        return;

    auto box = std::make_unique<juce::AlertWindow> (dialogTitle, message, juce::MessageBoxIconType::WarningIcon,
                                                    owner.getComponent());
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    showAlert (std::move (box), message, [] (int) {});
}

void PresetFileDialogs::showAlert (std::unique_ptr<juce::AlertWindow> newAlert, const juce::String& message,
                                   std::function<void (int)> onResult)
{
    alert = std::move (newAlert);
    alert->setDescription (message);  // what screen readers (and the tests) read
    // The final false means JUCE does not delete the window when it is dismissed, so ownership
    // stays with `alert`.
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([this, guard = owner, onResult = std::move (onResult)] (int result)
    {
        if (guard == nullptr)
            return;

        // Cleared before onResult, so a handler can open another alert straight away.
        alert.reset();
        onResult (result);
    }), false);
}
