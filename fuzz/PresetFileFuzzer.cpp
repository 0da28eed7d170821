// Preset files, as a user may load any file: reading never crashes or hangs,
// and what it yields holds only finite values, also once applied.

#include "FuzzSupport.h"

#include <presets/PresetFields.h>
#include <presets/PresetFileFormat.h>

namespace
{
void checkRecord (const PresetData& preset)
{
    for (const auto& fields : { getPresetSoundFields(), getPresetEffectFields(), getPresetCoreFields() })
        for (const auto& field : fields)
            if (field.type == PresetField::Type::real && ! std::isfinite (preset.*field.real))
                fuzz_support::fail ("a preset field is not finite");

    if (! std::isfinite (preset.output))
        fuzz_support::fail ("the preset's output is not finite");

    for (const auto amount : preset.matrixAmount)
        if (! std::isfinite (amount))
            fuzz_support::fail ("a matrix amount is not finite");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::startJuceOnce();
    static auto* processor = new VorlaneMervaAudioProcessor();

    const auto preset = PresetFileFormat::readText (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));

    if (preset.has_value())
    {
        checkRecord (*preset);
        processor->applyPresetData (*preset);
        fuzz_support::checkParameters (*processor);
    }

    return 0;
}
