/*
 * Assembles a .vstpreset in memory: a 48-byte header, the component state, the metadata XML, then
 * a chunk list whose offsets point back into the bytes already written. componentClassId turns the
 * two four-character codes into the 32 hex digits the header holds. presetFileName picks the file
 * name, and the caller writes the returned block to disk.
 */
#include "Vst3PresetWriter.h"

namespace
{
juce::uint32 fourCharacterCode (const juce::String& code)
{
    juce::uint32 value = 0;
    // Packs the four characters big-endian, so the first character of "Abcd" lands in the top
    // byte.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | (juce::uint32) (juce::uint8) code[i];
    return value;
}

void writeChunkId (juce::MemoryOutputStream& out, const char* id)
{
    // Exactly four bytes, with no terminating zero.
    out.write (id, 4);
}

juce::String makeMetaInfo (const juce::String& pluginName, const juce::String& pluginCategory)
{
    juce::XmlElement info ("MetaInfo");
    auto addAttribute = [&info] (const juce::String& id, const juce::String& value)
    {
        auto* attribute = info.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
        attribute->setAttribute ("flags", "writeProtected");
    };

    addAttribute ("MediaType", "VstPreset");
    addAttribute ("PlugInName", pluginName);
    addAttribute ("PlugInCategory", pluginCategory);

    juce::XmlElement::TextFormat format;
    // A fixed "\n" keeps the bytes the same on every platform.
    format.newLineChars = "\n";
    return info.toString (format);
}
} // namespace

juce::String Vst3PresetWriter::componentClassId (const juce::String& manufacturerCode, const juce::String& pluginCode)
{
    // JUCE declares the component as (0xABCDEF01, 0x9182FAEB, manufacturer,
    // plug-in); off Windows the SDK prints the four words in that order.
    juce::String id;
    // Each word becomes eight upper-case hex digits, zero-padded, so the four words give exactly
    // the 32 characters that makePresetFile asserts.
    for (const auto word : { (juce::uint32) 0xABCDEF01, (juce::uint32) 0x9182FAEB, fourCharacterCode (manufacturerCode),
                             fourCharacterCode (pluginCode) })
        id << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return id;
}

juce::MemoryBlock Vst3PresetWriter::makePresetFile (const juce::String& classId,
                                                    const juce::MemoryBlock& componentState,
                                                    const juce::String& pluginName,
                                                    const juce::String& pluginCategory)
{
    jassert (classId.length() == 32);
    const auto metaInfo = makeMetaInfo (pluginName, pluginCategory);

    // The 'VST3' id (4 bytes), the version (4), the class ID (32) and the 64-bit list offset (8)
    // make 48 bytes.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto componentSize = (juce::int64) componentState.getSize();
    const auto metaInfoSize = (juce::int64) metaInfo.getNumBytesAsUTF8();
    // A 1000-byte state with 300 bytes of metadata puts the list at 48 + 1000 + 300 = 1348, the
    // first byte after both.
    const auto listOffset = headerSize + componentSize + metaInfoSize;

    juce::MemoryOutputStream out;
    writeChunkId (out, "VST3");
    // JUCE's writeInt and writeInt64 store little-endian.
    out.writeInt (1);
    // Exactly 32 bytes, with no terminating zero, which is why the length is asserted above.
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (listOffset);

    out.write (componentState.getData(), componentState.getSize());
    out.write (metaInfo.toRawUTF8(), (size_t) metaInfoSize);

    struct Entry
    {
        const char* id;
        juce::int64 offset, size;
    };
    // 'Cont' has size zero, so it takes no bytes. With the example above, Comp covers offset 48
    // for 1000 bytes, and both Cont and Info sit at 1048, Info for 300 bytes.
    const Entry entries[] = { { "Comp", headerSize, componentSize },
                              { "Cont", headerSize + componentSize, 0 },
                              { "Info", headerSize + componentSize, metaInfoSize } };

    writeChunkId (out, "List");
    out.writeInt ((int) std::size (entries));
    for (const auto& entry : entries)
    {
        writeChunkId (out, entry.id);
        out.writeInt64 (entry.offset);
        out.writeInt64 (entry.size);
    }

    return out.getMemoryBlock();
}

juce::String Vst3PresetWriter::presetFileName (const juce::String& presetName)
{
    return juce::File::createLegalFileName (presetName) + ".vstpreset";
}
