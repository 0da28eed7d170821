/*
 * Two helpers for the command-line tools. parseNumber accepts text only when it is a finite number
 * inside a range. writePngFile encodes an image as PNG into a temporary file, which replaces the
 * target only after the whole write has succeeded.
 */
#include "ToolSupport.h"

namespace ToolSupport
{
bool parseNumber (const juce::String& text, double minimum, double maximum, double& result)
{
    const auto trimmed = text.trim();

    // The character filter rejects text such as "12abc", which getDoubleValue would otherwise read
    // as 12.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return false;

    const auto value = trimmed.getDoubleValue();

    // Overflowing text such as "1e999" reads as infinity, which isfinite rejects.
    if (! std::isfinite (value) || value < minimum || value > maximum)
        return false;

    result = value;
    return true;
}

bool writePngFile (const juce::Image& image, const juce::File& file, juce::String& error)
{
    if (file.isDirectory() || ! file.getParentDirectory().isDirectory())
    {
        error = "cannot write a picture to '" + file.getFullPathName() + "'";
        return false;
    }

    juce::TemporaryFile temporary (file);

    {
        // The inner scope closes the stream before the temporary file is moved over the target.
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            error = "writing the picture '" + file.getFullPathName() + "' failed";
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace '" + file.getFullPathName() + "'";
        return false;
    }

    return true;
}
} // namespace ToolSupport
