#pragma once

#include <array>

// The five kinds of host parameter, each built by its own layout builder.
enum class ParameterKind
{
    linear,   // NormalisableRange (min, max, interval)
    centred,  // NormalisableRange skewed so that `centre` sits at normalised 0.5
    rate,     // 0.001..20 Hz on a quadratic curve, snapped to 0.0001
    toggle,   // AudioParameterBool
    choice    // AudioParameterChoice
};

// Where a choice parameter takes its item names from.
struct ChoiceList
{
    enum class Source { none, own, matrixSources, matrixTargets };

    Source source = Source::none;
    const char* const* items = nullptr;
    int numItems = 0;
};

// One row of the parameter table. Values are plain (unnormalised); a choice
// parameter's default is its item index, a toggle's default is 0 or 1.
struct ParameterDefinition
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float interval;
    float defaultValue;
    float centre;
    ChoiceList choices;
};

constexpr int numVorlaneParameters = 385;

// Every host parameter in creation order (index 0 first), which is also the
// order the host sees.
const std::array<ParameterDefinition, numVorlaneParameters>& getVorlaneParameterDefinitions();

// The row with this ID, or nullptr.
const ParameterDefinition* findVorlaneParameterDefinition (const char* parameterId);
