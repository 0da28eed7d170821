#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// The current preset's name, category and origin as one step of the undo
// history. Applying a preset changes the parameters (recorded by the parameter
// tree) and this identity, which lives outside the tree; undoing the step puts
// both back, so the preset row names the sound that plays.
//
// The action is added before the identity changes and does nothing then; the
// identity it swaps in on undo is the one current at that moment, which picks
// up anything set after the preset was applied (whether it is a factory entry).
template <typename Identity>
class PresetIdentityUndoAction : public juce::UndoableAction
{
public:
    using Get = std::function<Identity()>;
    using Set = std::function<void (const Identity&)>;

    PresetIdentityUndoAction (Identity before, Get getIdentity, Set setIdentity)
        : stored (std::move (before)), get (std::move (getIdentity)), set (std::move (setIdentity))
    {
    }

    bool perform() override
    {
        if (std::exchange (firstPerform, false))
            return true;

        return swap();
    }

    bool undo() override { return swap(); }

    int getSizeInUnits() override { return 1; }

private:
    bool swap()
    {
        auto current = get();
        set (stored);
        stored = std::move (current);
        return true;
    }

    Identity stored;
    Get get;
    Set set;
    bool firstPerform = true;
};
