#pragma once

#include <editor/VorlaneMervaAudioProcessorEditor.h>
#include <processor/VorlaneMervaAudioProcessor.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace editor_testing
{
// A left-button mouse event at `position` in `component`'s coordinates, for
// a button pressed at `downPosition` (by default where the event is).
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, int numberOfClicks = 1,
                                 std::optional<juce::Point<float>> downPosition = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             downPosition.value_or (position), now, numberOfClicks, downPosition.has_value());
}

inline juce::MouseWheelDetails wheel (float deltaX, float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    return details;
}

// The point at `degrees` (clockwise from the positive x axis) and `radius` from `centre`.
inline juce::Point<float> atAngle (juce::Point<float> centre, float degrees, float radius)
{
    const auto radians = juce::degreesToRadians (degrees);
    return centre + juce::Point<float> (radius * std::cos (radians), radius * std::sin (radians));
}

// Every descendant of `root` of type T that `accept` takes, in child order.
template <typename T, typename Predicate>
T* findChild (juce::Component& root, Predicate&& accept)
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && accept (*typed))
            return typed;

        if (auto* found = findChild<T> (*child, accept))
            return found;
    }

    return nullptr;
}

inline juce::TextButton& findButton (juce::Component& root, const juce::String& text)
{
    auto* button = findChild<juce::TextButton> (root, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
    if (button == nullptr)
        throw std::runtime_error (("no button " + text).toStdString());
    return *button;
}

template <typename T>
T& findTitled (juce::Component& root, const juce::String& title)
{
    auto* found = findChild<T> (root, [&] (T& c) { return c.getTitle() == title; });
    if (found == nullptr)
        throw std::runtime_error (("nothing titled " + title).toStdString());
    return *found;
}

// Lets queued messages and timers run for `milliseconds`.
inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Lets messages run until `done` holds or `timeoutMilliseconds` pass (a
// loaded machine can take a while to show a window); returns `done`.
template <typename Condition>
bool runMessageLoopUntil (Condition done, int timeoutMilliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        runMessageLoop (20);
    return done();
}

// Presses and releases a button as a click does (the click arrives as a message).
inline void click (juce::Button& button)
{
    button.triggerClick();
    runMessageLoop (5);
}

// Counts the host-visible change gestures per parameter index.
struct GestureRecorder : private juce::AudioProcessorListener
{
    explicit GestureRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureRecorder() override { processor.removeListener (this); }

    int begins (const juce::String& parameterId) const { return count (beginCounts, parameterId); }
    int ends (const juce::String& parameterId) const { return count (endCounts, parameterId); }

private:
    int count (const std::map<int, int>& counts, const juce::String& parameterId) const
    {
        auto* vorlane = dynamic_cast<VorlaneMervaAudioProcessor*> (&processor);
        auto* parameter = vorlane->getParameterState().getParameter (parameterId);
        const auto found = counts.find (parameter->getParameterIndex());
        return found == counts.end() ? 0 : found->second;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++beginCounts[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++endCounts[index]; }

    juce::AudioProcessor& processor;
    std::map<int, int> beginCounts, endCounts;
};

// A processor with its window open (not on the screen).
struct OpenEditor
{
    OpenEditor()
        : editor (dynamic_cast<VorlaneMervaAudioProcessorEditor*> (processor.createEditorIfNeeded()))
    {
    }

    ~OpenEditor() { delete editor; }

    float parameter (const juce::String& id)
    {
        return processor.getParameterState().getRawParameterValue (id)->load();
    }

    void setParameter (const juce::String& id, float plainValue)
    {
        auto* p = processor.getParameterState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    VorlaneMervaAudioProcessor processor;
    VorlaneMervaAudioProcessorEditor* editor;
};

// Whether a display is there to put windows on (the test command runs the
// suite under Xvfb).
inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
           && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}
} // namespace editor_testing
