/*
 * Turns the static parameter definition table into the plugin's host parameters, one JUCE
 * parameter per definition, in table order. addFromDefinition picks a builder from each
 * definition's kind: linear or centred floats, LFO rates on a quadratic range, booleans, and
 * choice lists. Choice items come either from the definition itself or from the shared modulation
 * source and target name lists. skewForCentre and makeLfoRateRange supply the non-linear ranges,
 * and the target-name list is built on first use and then shared.
 */
#include "VorlaneParameterLayout.h"

#include "../modulation/VorlaneModulationTargets.h"
#include "VorlaneParameterTable.h"

namespace
{
using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

constexpr float rateStart = 0.001f;
constexpr float rateEnd = 20.0f;
constexpr float rateStep = 0.0001f;

// Every parameter gets version hint 0 in its ID.
juce::ParameterID makeId (const juce::String& id)
{
    return { id, 0 };
}

void addLinearFloat (ParameterList& list, const juce::String& id, const juce::String& name,
                     float minimum, float maximum, float interval, float defaultValue)
{
    // A skew of 1 with symmetric skew off keeps the mapping linear, and the interval sets the step
    // that values snap to.
    list.push_back (std::make_unique<juce::AudioParameterFloat> (
        makeId (id), name, juce::NormalisableRange<float> (minimum, maximum, interval, 1.0f, false), defaultValue));
}

void addCentredFloat (ParameterList& list, const juce::String& id, const juce::String& name,
                      float minimum, float maximum, float interval, float defaultValue, float centre)
{
    // The skew is chosen so that centre sits at the middle of the control's travel; see
    // skewForCentre.
    list.push_back (std::make_unique<juce::AudioParameterFloat> (
        makeId (id), name,
        juce::NormalisableRange<float> (minimum, maximum, interval, skewForCentre (minimum, maximum, centre)),
        defaultValue));
}

void addRateFloat (ParameterList& list, const juce::String& id, const juce::String& name, float defaultValue)
{
    // Every rate parameter shares the same range, so only its default differs.
    list.push_back (std::make_unique<juce::AudioParameterFloat> (makeId (id), name, makeLfoRateRange(), defaultValue));
}

void addBool (ParameterList& list, const juce::String& id, const juce::String& name, bool defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (makeId (id), name, defaultValue));
}

void addChoice (ParameterList& list, const juce::String& id, const juce::String& name,
                const juce::StringArray& items, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (makeId (id), name, items, defaultIndex));
}

void addChoiceFromArray (ParameterList& list, const juce::String& id, const juce::String& name,
                         const juce::StringArray& items)
{
    // Choices built from a shared list always default to the first item.
    addChoice (list, id, name, items, 0);
}

juce::StringArray makeVorlaneTargetNames()
{
    juce::StringArray names;

    // Labels follow the order of getMatrixTargetDescriptors, so a choice index equals a descriptor
    // position.
    for (const auto& target : getMatrixTargetDescriptors())
        names.add (target.label);

    return names;
}

juce::StringArray makeSourceNames()
{
    juce::StringArray names;

    for (const auto* name : getMatrixSourceNames())
        names.add (name);

    return names;
}

void addFromDefinition (ParameterList& list, const ParameterDefinition& definition)
{
    switch (definition.kind)
    {
        case ParameterKind::linear:
            addLinearFloat (list, definition.id, definition.name, definition.minimum, definition.maximum, definition.interval, definition.defaultValue);
            break;

        case ParameterKind::centred:
            addCentredFloat (list, definition.id, definition.name, definition.minimum, definition.maximum, definition.interval,
                             definition.defaultValue, definition.centre);
            break;

        case ParameterKind::rate:
            addRateFloat (list, definition.id, definition.name, definition.defaultValue);
            break;

        case ParameterKind::toggle:
            // The table stores a toggle's default as a float, and 0.5 or above means on.
            addBool (list, definition.id, definition.name, definition.defaultValue >= 0.5f);
            break;

        case ParameterKind::choice:
            switch (definition.choices.source)
            {
                case ChoiceList::Source::matrixSources:
                    addChoiceFromArray (list, definition.id, definition.name, makeSourceNames());
                    break;

                case ChoiceList::Source::matrixTargets:
                    // Each target parameter gets its own copy of the shared list.
                    addChoiceFromArray (list, definition.id, definition.name, juce::StringArray (getVorlaneMatrixTargetNames()));
                    break;

                case ChoiceList::Source::own:
                case ChoiceList::Source::none:
                    // The float default is truncated toward zero to give the default index, so 2.0
                    // selects the third item.
                    addChoice (list, definition.id, definition.name,
                               juce::StringArray (definition.choices.items, definition.choices.numItems),
                               (int) definition.defaultValue);
                    break;
            }
            break;
    }
}
} // namespace

float skewForCentre (float minimum, float maximum, float centre)
{
    // A range with skew s maps proportion p to p^s, so solving p^s = 0.5 gives s = ln 0.5 / ln p.
    // For example, with min 0, max 100 and centre 10, p is 0.1, s is about 0.301, and 0.1^0.301 is
    // about 0.5. Centre must lie strictly between minimum and maximum so that the log's argument
    // falls in (0, 1).
    return -0.6931472f / std::log ((centre - minimum) / (maximum - minimum));
}

juce::NormalisableRange<float> makeLfoRateRange()
{
    auto fromNormalised = [] (float start, float end, float normalised)
    {
        const auto c = juce::jlimit (0.0f, 1.0f, normalised);
        // Squaring gives finer control at the slow end. Normalised 0.5 gives 0.001 + 19.999 ×
        // 0.25, about 5.0008 Hz, and normalised 0.1 gives about 0.201 Hz.
        return start + (end - start) * c * c;
    };

    auto toNormalised = [] (float start, float end, float value)
    {
        const auto v = juce::jlimit (start, end, value);
        // This is the exact inverse of fromNormalised, and clamping first keeps the square root's
        // argument within 0..1.
        return std::sqrt ((v - start) / (end - start));
    };

    // Round half away from zero to a multiple of the step, inside the range.
    auto snap = [] (float start, float end, float value)
    {
        // The clamped value is at least rateStart, so quotient is always positive and copysign
        // adds the offset upward. For example, 1.23456 Hz gives a quotient of about 12345.6, which
        // becomes about 12346.1 and truncates to 12346, so the result is 1.2346 Hz.
        const auto quotient = juce::jlimit (start, end, value) / rateStep;
        const auto rounded = std::trunc (quotient + std::copysign (0.49999997f, quotient));
        // Clamping a second time stops a rounded value from landing just outside the range.
        return juce::jlimit (start, end, rounded * rateStep);
    };

    // The custom lambdas replace the skew, and the range passes its own start and end to each of
    // them.
    return { rateStart, rateEnd, fromNormalised, toNormalised, snap };
}

const juce::StringArray& getVorlaneMatrixTargetNames()
{
    // A function-local static is initialised once, even if the first calls happen at the same
    // time, and every caller gets a reference to the same array.
    static const juce::StringArray names = makeVorlaneTargetNames();
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout createVorlaneParameterLayout()
{
    ParameterList list;
    // Reserving up front avoids reallocations while the list grows to the table's size.
    list.reserve ((size_t) numVorlaneParameters);

    for (const auto& definition : getVorlaneParameterDefinitions())
        addFromDefinition (list, definition);

    // A unique_ptr cannot be copied, so ownership of each parameter passes from list to the
    // layout.
    return { list.begin(), list.end() };
}
