#pragma once

#include "PresetData.h"

#include <juce_core/juce_core.h>

// The two sound generators behind INSPIRE and EVOLVE. Both take the current
// sound as a record and return a new one without applying it; every random
// draw comes from the generator passed in, so a seeded generator repeats a
// result exactly.
class PresetGenerator
{
public:
    // A new sound: an archetype, main values, values drawn around them, a body
    // material, at most one modulation effect, a modulation recipe and the six
    // standard controller routes. The core block stays as captured.
    static PresetData createRandom (const PresetData& current, juce::Random& random);

    // The current sound with every continuous value moved by a small step
    // inside fixed limits; switches, choices, the matrix and the core block
    // stay as they are.
    static PresetData evolve (const PresetData& current, juce::Random& random);

    // A repeatable generator for a seed. Neighbouring seeds would start JUCE's
    // generator on nearly the same first draws, so the seed is mixed first.
    static juce::Random makeSeededGenerator (juce::int64 seed);
};
