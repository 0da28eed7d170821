/*
 * Feeds hostile input to the processor's state restore, the preset file reader, the strict XML
 * reader, the finite-number reader and the engine. Each must either refuse the input or fall back
 * to defaults, and never produce non-finite audio. The helpers in the anonymous namespace build
 * the inputs: blobAround frames text the way host state arrives, nested and entityBomb make deep
 * or exploding XML, and stateWithValues edits a saved state by parameter id. valuesOf and
 * savesOnlyFiniteValues read back what the processor holds and saves, so most tests take a
 * snapshot, feed the input, then compare.
 */
#include "TestSupport.h"
#include "engine/EngineTestSupport.h"

#include <presets/FiniteValueReader.h>
#include <presets/PresetFileFormat.h>
#include <presets/SafeXmlReader.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// A host state blob around any text, as AudioProcessor::copyXmlToBinary frames it.
juce::MemoryBlock blobAround (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    // The header word JUCE's getXmlFromBinary looks for before it reads the length.
    stream.writeInt (0x21324356);
    // The length counts the terminating zero written below: for "<R/>", which is 4 bytes of text,
    // it holds 5.
    stream.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    stream.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    stream.writeByte (0);
    return block;
}

juce::String nested (int depth)
{
    juce::String text;
    // Each level adds "<a>" and "</a>", which is 7 bytes, so 8 bytes per level reserves enough up
    // front; 60000 levels make 420000 bytes of text.
    text.preallocateBytes ((size_t) depth * 8);
    for (int i = 0; i < depth; ++i)
        text << "<a>";
    for (int i = 0; i < depth; ++i)
        text << "</a>";
    return text;
}

// One entity repeating another six times, nine levels deep, used once.
juce::String entityBomb (const juce::String& root)
{
    juce::String text ("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">");
    juce::String previous ("a");
    // "a" holds 10 characters and each of the nine further entities repeats the one before six
    // times, so "j" would expand to 10 × 6^9 = 100,776,960 characters while the text itself stays
    // a few hundred bytes.
    for (const auto* name : { "b", "c", "d", "e", "f", "g", "h", "i", "j" })
    {
        text << "<!ENTITY " << name << " \"";
        for (int i = 0; i < 6; ++i)
            text << "&" << previous << ";";
        text << "\">";
        previous = name;
    }
    // The single reference sits in one attribute of the root, so any reader that expands entities
    // has to build the whole string.
    return text + "]><" + root + " name=\"&j;\"/>";
}

juce::String stateText (VorlaneMervaAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Round-trips through getStateInformation and JUCE's binary XML decoder, so the text is what a
    // host would store.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString();
}

// Every PARAM value the processor saves is a finite number.
bool savesOnlyFiniteValues (VorlaneMervaAudioProcessor& processor)
{
    // Each child of the saved root must carry a value that FiniteValueReader accepts; one
    // unreadable or non-finite value fails the whole check.
    const auto xml = juce::parseXML (stateText (processor));
    for (auto* child : xml->getChildIterator())
        if (! FiniteValueReader::readNumber (child->getStringAttribute ("value")).has_value())
            return false;
    return true;
}

float defaultOf (VorlaneMervaAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    // getDefaultValue is normalised 0–1, so convertFrom0to1 brings it to the parameter's own
    // units, e.g. 10000 Hz for filter1Cutoff.
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

std::vector<float> valuesOf (VorlaneMervaAudioProcessor& processor)
{
    std::vector<float> values;
    // Normalised values in getParameters order, so two snapshots compare equal only if every
    // parameter is unchanged.
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// The current state with the given PARAM values replaced by raw text.
juce::MemoryBlock stateWithValues (VorlaneMervaAudioProcessor& processor, const std::vector<std::pair<const char*, const char*>>& values)
{
    auto xml = juce::parseXML (stateText (processor));
    for (auto* child : xml->getChildIterator())
        for (const auto& [id, text] : values)
            if (child->getStringAttribute ("id") == id)
                child->setAttribute ("value", text);
    // Reframes the edited document with blobAround so it arrives like a host blob.
    return blobAround (xml->toString());
}
} // namespace

TEST (HostileState, RefusesDeepNestingDtdsAndOversizedBlobsChangingNothing)
{
    VorlaneMervaAudioProcessor processor;
    // A non-default value makes the snapshot differ from a fresh processor, so a refused blob that
    // reset parameters would show up.
    setParameter (processor, "mainSpread", 0.77f);
    const auto before = valuesOf (processor);
    const auto name = processor.getCurrentPresetName();

    // Four inputs: 60000 nested elements, an entity expansion bomb, a DOCTYPE with an external
    // SYSTEM reference, and 40000 PARAM children of 33 bytes each, about 1.3 MB. Each must leave
    // every value and the preset name untouched.
    const juce::String cases[] = {
        "<VorlaneMervaParameters>" + nested (60000) + "</VorlaneMervaParameters>",
        entityBomb ("VorlaneMervaParameters"),
        "<!DOCTYPE VorlaneMervaParameters SYSTEM \"/etc/passwd\"><VorlaneMervaParameters currentPresetName=\"x\"/>",
        "<VorlaneMervaParameters currentPresetName=\"x\">" + juce::String::repeatedString ("<PARAM id=\"mainAir\" value=\"0.1\"/>", 40000)
            + "</VorlaneMervaParameters>",
    };

    for (const auto& text : cases)
    {
        const auto blob = blobAround (text);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        // Only the first 80 characters are printed, since the cases run to hundreds of kilobytes.
        EXPECT_EQ (valuesOf (processor), before) << text.substring (0, 80);
        EXPECT_EQ (processor.getCurrentPresetName(), name);
    }

    // A length field that claims more than the block holds reads only what is there.
    auto truncated = blobAround ("<VorlaneMervaParameters currentPresetName=\"Cut\"/>");
    // Ten bytes take off the terminating zero and the end of the tag, leaving an unclosed element;
    // only parameter values are compared afterwards.
    truncated.setSize (truncated.getSize() - 10);
    processor.setStateInformation (truncated.getData(), (int) truncated.getSize());
    EXPECT_EQ (valuesOf (processor), before);

    // Some hosts hand over nothing at all.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (valuesOf (processor), before);
}

TEST (HostileState, NonFiniteOrUnreadableValuesCountAsMissing)
{
    VorlaneMervaAudioProcessor source;
    setParameter (source, "output", 0.6f);
    setParameter (source, "filter1Cutoff", 2000.0f);
    setParameter (source, "lfo1Enabled", 0.0f);
    // nan, -nan and inf are non-finite, 1e999 overflows a double, and "loud" is not a number;
    // lfo1Enabled and matrix3Target check that switches and choices get the same treatment.
    const auto blob = stateWithValues (source, { { "output", "nan" }, { "filter1Cutoff", "-nan" }, { "mainAir", "inf" },
                                                 { "mainDensity", "1e999" }, { "mainSpread", "loud" },
                                                 { "lfo1Enabled", "nan" }, { "matrix3Target", "nan" } });

    VorlaneMervaAudioProcessor restored;
    // Restores into a fresh processor, so any non-default value after this came from the blob.
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    for (auto* parameter : restored.getParameters())
        ASSERT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (50);

    // A missing value takes the parameter's default; a missing module switch turns on.
    for (const auto* id : { "output", "filter1Cutoff", "mainAir", "mainDensity", "mainSpread", "matrix3Target" })
        EXPECT_FLOAT_EQ (getParameter (restored, id), defaultOf (restored, id)) << id;
    EXPECT_EQ (getParameter (restored, "lfo1Enabled"), 1.0f);
    // The restored state must also save back clean, so a bad value cannot survive one more save
    // and load.
    EXPECT_TRUE (savesOnlyFiniteValues (restored));
}

TEST (HostileState, ANonFiniteValueFromTheHostIsNeitherPlayedNorSaved)
{
    PreparedProcessor host;
    // Writes NaN straight onto the parameters, bypassing any state reader.
    for (const auto* id : { "output", "filter1Cutoff", "mainBrightness", "reverbAmount" })
        host.processor.getParameterState().getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // 40 blocks with one held note; the output must stay finite and reach an RMS above 0.001, so
    // simply silencing the voice would also fail.
    const auto out = host.render (40, midi);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 1.0e-3f);

    // Both save paths are checked: the host state, and the preset record together with its
    // ValueTree form.
    EXPECT_TRUE (savesOnlyFiniteValues (host.processor));
    const auto preset = host.processor.captureCurrentPresetData();
    EXPECT_TRUE (std::isfinite (preset.mainBrightness));
    EXPECT_TRUE (std::isfinite ((double) PresetFileFormat::toValueTree (preset).getProperty ("filter1Cutoff")));
}

TEST (HostilePresetFile, RefusesEmptyDeepDtdAndOversizedFiles)
{
    // A temporary file with the preset extension, rewritten for each case and deleted when holder
    // goes out of scope.
    const juce::TemporaryFile holder (".adpreset");
    const auto& file = holder.getFile();

    // The empty file must be refused too. The last case puts maxTextBytes characters into the name
    // alone, so with the surrounding markup the file is larger than SafeXmlReader::maxTextBytes.
    for (const auto& text : { juce::String(), "<VorlaneMervaPreset>" + nested (60000) + "</VorlaneMervaPreset>", entityBomb ("VorlaneMervaPreset"),
                              "<VorlaneMervaPreset name=\"" + juce::String::repeatedString ("x", SafeXmlReader::maxTextBytes) + "\"/>" })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_FALSE (PresetFileFormat::readFile (file).has_value()) << text.substring (0, 60);
    }

    // Within the limits, comments, CDATA and '>' in values are fine.
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?><!-- <!DOCTYPE no> --><VorlaneMervaPreset name=\"a > b\" "
                                       "mainAir=\"0.3\"><![CDATA[<<<]]></VorlaneMervaPreset>"));
    // The DOCTYPE here sits inside a comment, so it does not count as the declaration that the
    // strict reader refuses.
    const auto preset = PresetFileFormat::readFile (file);
    ASSERT_TRUE (preset.has_value());
    EXPECT_EQ (preset->name, "a > b");
    EXPECT_FLOAT_EQ (preset->mainAir, 0.3f);
}

TEST (SafeXml, ReadsTheFormatsSubsetStrictly)
{
    // Each case is a whole document paired with whether readText must accept it.
    struct Case
    {
        const char* text;
        bool readable;
    };

    for (const auto& c : {
             // Accepted: an XML declaration, CRLF line ends, single-quoted values and a root named
             // R, so readText does not insist on the preset's own element name.
             Case { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R a=\"1\"><P id='x' value=\"0.5\"/></R>\r\n", true },
             Case { "<!-- before --><R><!-- inside --><![CDATA[ <x> ]]>text<?pi x?><P/></R><!-- after -->", true },
             Case { "<R><a><a><a><a><a><a><a/></a></a></a></a></a></a></R>", true },          // 8 levels
             Case { "<R><a><a><a><a><a><a><a><a/></a></a></a></a></a></a></a></R>", false },  // 9 levels
             Case { "<R>", false },
             Case { "<R></S>", false },
             Case { "<R a=1/>", false },
             Case { "<R a=\"1\"b=\"2\"/>", false },
             Case { "<R a=\"<\"/>", false },
             Case { "<R a=\"&unknown;\"/>", false },
             Case { "<R a=\"&#0;\"/>", false },
             Case { "<R a=\"&#x110000;\"/>", false },
             Case { "<R/><S/>", false },
             Case { "<R/>trailing", false },
             Case { "<!DOCTYPE R><R/>", false },
             Case { "", false },
         })
    {
        const auto preset = PresetFileFormat::readText (c.text);
        EXPECT_EQ (preset.has_value(), c.readable) << c.text;
    }

    // References are decoded; the first of two equal attributes counts.
    const auto decoded = PresetFileFormat::readText ("<R name=\"a &amp; b &lt;&gt;&quot;&apos; &#x2605;&#9733;\" name=\"second\"/>");
    ASSERT_TRUE (decoded.has_value());
    // &#x2605; and &#9733; are the same code point written in hex and in decimal, so both decode
    // to the same three UTF-8 bytes.
    EXPECT_EQ (decoded->name, juce::String (juce::CharPointer_UTF8 ("a & b <>\"' \xe2\x98\x85\xe2\x98\x85")));
}

TEST (HostileState, AMalformedStateThatOnceHungTheParserIsRefusedAtOnce)
{
    // Found by the fuzzer: a damaged attribute made the general XML parser loop for ever.
    juce::MemoryBlock blob;
    // Reads a captured blob from the test data directory; the test fails outright if the file is
    // missing rather than passing with nothing read.
    ASSERT_TRUE (juce::File (VORLANE_TEST_DATA_DIR).getChildFile ("hostile/fuzz-parser-loop-state.bin").loadFileAsData (blob));

    VorlaneMervaAudioProcessor processor;
    const auto before = valuesOf (processor);
    // If the parser still looped, this call would never return; returning with every value
    // unchanged is the pass.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (valuesOf (processor), before);
}

TEST (HostilePresetFile, RefusesTextThatIsNotWellFormedUtf8)
{
    // The first input the fuzzer found: bytes 0xff inside a value made the parser read past the text.
    EXPECT_FALSE (PresetFileFormat::readFile (juce::File (VORLANE_TEST_DATA_DIR).getChildFile ("hostile/fuzz-invalid-utf8.adpreset"))
                      .has_value());

    const juce::TemporaryFile holder (".adpreset");
    const auto& file = holder.getFile();

    // Bytes with an explicit size, so embedded zeros and invalid bytes are written exactly as they
    // are.
    struct Case
    {
        const char* bytes;
        size_t size;
        bool readable;
    };

    // A three-byte UTF-8 lead followed by only one continuation byte, at the very end of the text.
    const char truncatedAtEnd[] = "<VorlaneMervaPreset name=\"a\"/>\xe2\x98";
    // A continuation byte with no lead before it.
    const char loneContinuation[] = "<VorlaneMervaPreset name=\"\x98\"/>";
    // Expected readable, so the bytes after the zero are not judged.
    const char afterNul[] = "<VorlaneMervaPreset name=\"a\"/>\0\xff\xfe";
    // A two-byte sequence with a 0xC0 lead is overlong and must be refused.
    const char overlongLead[] = "<VorlaneMervaPreset name=\"\xc0\xaf\"/>";
    // A leading UTF-8 byte order mark, followed by a valid multibyte name.
    const char withBom[] = "\xef\xbb\xbf<VorlaneMervaPreset name=\"\xe2\x98\x85 Star\"/>";

    // sizeof minus one drops only the array's own terminator, so afterNul keeps its embedded zero
    // and the bytes after it.
    for (const auto& c : { Case { truncatedAtEnd, sizeof (truncatedAtEnd) - 1, false },
                           Case { loneContinuation, sizeof (loneContinuation) - 1, false },
                           Case { afterNul, sizeof (afterNul) - 1, true },
                           Case { overlongLead, sizeof (overlongLead) - 1, false },
                           Case { withBom, sizeof (withBom) - 1, true } })
    {
        ASSERT_TRUE (file.replaceWithData (c.bytes, c.size));
        const auto preset = PresetFileFormat::readFile (file);
        EXPECT_EQ (preset.has_value(), c.readable) << c.bytes;
    }

    ASSERT_TRUE (file.replaceWithData (withBom, sizeof (withBom) - 1));
    // The name comes back without the byte order mark.
    EXPECT_EQ (PresetFileFormat::readFile (file)->name, juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 Star")));
}

TEST (HostilePresetFile, NonFiniteOrUnreadableValuesTakeTheRecordsDefaults)
{
    // A default-constructed record supplies the fallback for each unreadable field.
    const auto defaults = PresetData();
    // Each attribute is broken differently: nan and inf forms, an overflow, a hex literal and a
    // non-flag word for a switch, while tension has spaces around a valid number.
    const auto preset = PresetFileFormat::readText (
        "<VorlaneMervaPreset output=\"nan\" mainAir=\"-nan\" filter1Cutoff=\"inf\" mainDensity=\"1e999\" mainSpread=\"0x10\" "
        "lfo1Shape=\"nan\" filter1Enabled=\"maybe\" matrix1Source=\"2\" matrix1Target=\"5\" matrix1Amount=\"nan\" mainTension=\" 0.25 \"/>");
    ASSERT_TRUE (preset.has_value());

    // nan for output gives 0.8181818, the same value the parameter layout lists as output's
    // default.
    EXPECT_EQ (preset->output, 0.8181818f);
    EXPECT_EQ (preset->mainAir, defaults.mainAir);
    EXPECT_EQ (preset->filter1Cutoff, defaults.filter1Cutoff);
    EXPECT_EQ (preset->mainDensity, defaults.mainDensity);
    EXPECT_EQ (preset->mainSpread, defaults.mainSpread);
    EXPECT_EQ (preset->lfo1Shape, defaults.lfo1Shape);
    EXPECT_EQ (preset->filter1Enabled, defaults.filter1Enabled);
    // The matrix slot with an unreadable amount does not take the layout's default amount of 1:
    // its amount reads 0 and the slot is off, even though source 2 and target 5 are readable.
    EXPECT_EQ (preset->matrixAmount[0], 0.0f);
    EXPECT_FALSE (preset->matrixEnabled[0]);
    EXPECT_FLOAT_EQ (preset->mainTension, 0.25f);

    // Applied, it plays.
    PreparedProcessor host;
    // applyPresetData takes the record as read; the render checks that the fallback values still
    // play.
    host.processor.applyPresetData (*preset);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const auto out = host.render (40, midi);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 1.0e-3f);
}

TEST (FiniteValues, ReadOnlyPlainFiniteNumbers)
{
    struct Case
    {
        juce::var value;
        std::optional<double> number;
    };

    // Accepted: spaces around the number, a leading plus, an omitted integer or fraction part, and
    // int, double or bool vars, with true as 1. Refused: NaN and infinity in any spelling, 1e999
    // which overflows, hex, an empty string, a lone point, a dangling exponent, trailing letters,
    // a NaN double and a void var.
    for (const auto& c : { Case { "0.5", 0.5 }, Case { " -3e2 ", -300.0 }, Case { "+.25", 0.25 }, Case { "7.", 7.0 },
                           Case { 2, 2.0 }, Case { 1.5, 1.5 }, Case { true, 1.0 }, Case { "nan", {} }, Case { "-nan", {} },
                           Case { "inf", {} }, Case { "-Infinity", {} }, Case { "1e999", {} }, Case { "0x10", {} },
                           Case { "", {} }, Case { ".", {} }, Case { "1e", {} }, Case { "12abc", {} },
                           Case { std::numeric_limits<double>::quiet_NaN(), {} }, Case { juce::var(), {} } })
        EXPECT_EQ (FiniteValueReader::readNumber (c.value), c.number) << c.value.toString();

    // Out-of-range whole numbers saturate at the int limit instead of wrapping.
    EXPECT_EQ (FiniteValueReader::readWhole ("1e12"), std::numeric_limits<int>::max());
    // Fractions are truncated toward zero, not rounded: -2.9 gives -2.
    EXPECT_EQ (FiniteValueReader::readWhole ("-2.9"), -2);
    // Upper-case TRUE reads as true and 0 as false, while other words give nullopt.
    EXPECT_EQ (FiniteValueReader::readFlag ("TRUE"), true);
    EXPECT_EQ (FiniteValueReader::readFlag ("0"), false);
    EXPECT_EQ (FiniteValueReader::readFlag ("yes"), std::nullopt);
}

TEST (HostileEngine, AVoiceThatGoesNonFiniteIsDroppedNotPlayed)
{
    VorlaneEngineParameters record;
    // The engine is driven directly, without the processor's checks on parameter values.
    auto engine = makeEngine();
    noteOn (*engine, record, 60);
    noteOn (*engine, record, 64);
    // 2048 samples first, so both notes are sounding before the bad values arrive.
    renderEngine (*engine, record, 2048);

    // Settings the processor never passes on, straight into the engine.
    auto poisoned = record;
    // Filter 1 is switched on so its NaN cutoff is in use, with an infinite density alongside.
    poisoned.filter1Enabled = true;
    poisoned.filter1Cutoff = std::numeric_limits<float>::quiet_NaN();
    poisoned.macroDensity = std::numeric_limits<float>::infinity();
    // Voices fed these values must be dropped: all 4096 samples of output must stay finite.
    const auto out = renderEngine (*engine, poisoned, 4096);
    EXPECT_TRUE (allFinite (out));

    // The engine plays on afterwards.
    noteOn (*engine, record, 67);
    const auto after = renderEngine (*engine, record, 4096);
    EXPECT_TRUE (allFinite (after));
    EXPECT_GT (after.getRMSLevel (0, 0, after.getNumSamples()), 1.0e-4f);
}
