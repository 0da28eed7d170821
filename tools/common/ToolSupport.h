#pragma once

#include <juce_graphics/juce_graphics.h>

// Small pieces that the command-line tools share.
namespace ToolSupport
{
// A plain decimal number within minimum..maximum, or false.
bool parseNumber (const juce::String& text, double minimum, double maximum, double& result);

// Writes a PNG through a temporary file beside the target, so that a failed
// write never leaves a partial picture; `error` says what went wrong.
bool writePngFile (const juce::Image& image, const juce::File& file, juce::String& error);
} // namespace ToolSupport
