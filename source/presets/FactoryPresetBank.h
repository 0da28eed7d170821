#pragma once

#include "PresetData.h"

#include <vector>

// The 32 factory presets in bank order, each with its own routes in slots 1
// (and 2) followed by the six standard controller routes.
std::vector<PresetData> makeFactoryPresetBank();

// The eight bank categories in bank order.
const juce::StringArray& getFactoryCategoryNames();
