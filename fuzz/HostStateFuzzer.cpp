// Host state blobs, as a host (or a damaged project file) hands them to
// setStateInformation: the plug-in must never crash, hang or take a value
// that is not finite, and must save a state it can read back.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::startJuceOnce();
    static auto* processor = new VorlaneMervaAudioProcessor();
    fuzz_support::resetParameters (*processor);

    // The first byte chooses: the bytes as they are, or the rest wrapped in
    // JUCE's binary header so that the XML reader sees more of them.
    if (size > 0 && data[0] % 2 == 1)
    {
        juce::MemoryBlock wrapped;
        juce::MemoryOutputStream stream (wrapped, false);
        stream.writeInt (0x21324356);
        stream.writeInt ((int) size - 1);
        stream.write (data + 1, size - 1);
        stream.writeByte (0);
        processor->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }
    else
    {
        processor->setStateInformation (data, (int) size);
    }

    fuzz_support::checkParameters (*processor);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    if (saved.getSize() < 9)
        fuzz_support::fail ("the saved state is empty");

    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    fuzz_support::checkParameters (*processor);
    return 0;
}
