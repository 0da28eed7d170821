#pragma once

#include "PresetData.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Moves a sound between a preset record and the live parameters. Runs on the
// message thread; every write goes through the host-notifying path with one
// change gesture per parameter.
class PresetParameterMapping
{
public:
    // Writes the record into the parameters: `infinite` and `breathe` to 0,
    // then the sound fields, the matrix slots (clamped), the core block and the
    // effects, in that order. IDs the layout lacks are skipped.
    static void apply (const PresetData& preset, juce::AudioProcessorValueTreeState& parameters);

    // Reads the parameters into a record (name and category left at their
    // defaults): integers rounded with halves to even, booleans on at 0.5.
    static PresetData capture (const juce::AudioProcessorValueTreeState& parameters);

    // Adds the six standard mod wheel and aftertouch routes in the next free slots.
    static void addDefaultPerformanceExpressionRoutes (PresetData& preset);

    // Adds one route in the first free slot (a slot is in use when it is on
    // and has a source and a target); false when the target parameter is not
    // a modulation target or no slot is free.
    static bool addRoute (PresetData& preset, int source, const char* targetParameterId, float amount);

    // Writes one plain value to a parameter as a host-notified gesture.
    static void writeParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float plainValue);
};
