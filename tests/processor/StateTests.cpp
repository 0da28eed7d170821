/*
 * Tests of the host state the processor saves and restores: a round trip of every parameter with
 * the preset's name and category, refusal of foreign, truncated, lying or random blobs, a root tag
 * in any letter case, the renumbering of matrix targets in states without a schema version, and
 * defaults for switches that older states lack. Blobs are built either from raw XML text or from a
 * fresh processor's parameter tree edited in place, then wrapped with copyXmlToBinary as a host
 * stores them, and fed back through setStateInformation.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Wraps XML text in the binary form that getXmlFromBinary reads; the text must parse, which the
// assertion checks in debug builds only.
juce::MemoryBlock blobFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    jassert (xml != nullptr);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// A saved state whose tree is edited before it is restored.
juce::MemoryBlock editedState (std::function<void (juce::ValueTree&)> edit)
{
    // A fresh processor, so every parameter the edit leaves alone holds its default.
    VorlaneMervaAudioProcessor source;
    // The edit works on this copy and leaves the source's own state untouched.
    auto tree = source.getParameterState().copyState();
    edit (tree);
    juce::MemoryBlock block;
    // The written tree carries no matrixTargetSchemaVersion unless the edit adds one, and the
    // tests below read its absence as version 1.
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

void setParam (juce::ValueTree& tree, const juce::String& id, double value)
{
    // Sets the PARAM child whose id matches; the value is in the parameter's own units as the tree
    // stores them (127 for a target, not a normalised number).
    tree.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
}

void removeParam (juce::ValueTree& tree, const juce::String& id)
{
    // Drops the PARAM child entirely, as a state saved before that parameter existed would lack
    // it.
    tree.removeChild (tree.getChildWithProperty ("id", id), nullptr);
}

std::vector<float> allValues (VorlaneMervaAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

TEST (HostState, RoundTripsEveryParameterAndThePresetIdentity)
{
    VorlaneMervaAudioProcessor original;
    setParameter (original, "mainBrightness", 0.91f);
    setParameter (original, "filter1Cutoff", 4321.0f);
    setParameter (original, "reverbType", 4.0f);
    setParameter (original, "matrix3Target", 150.0f);
    setParameter (original, "matrix3Enabled", 1.0f);
    setParameter (original, "lfo2Rate", 3.3333f);
    // Renaming program 0 renames the current preset; the category stays that of the preset loaded
    // at start.
    original.changeProgramName (0, "Night Choir");

    const auto blob = stateOf (original);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VorlaneMervaParameters");
    // The save is tagged with schema version 2 and carries the preset's category beside the
    // parameters.
    EXPECT_EQ (xml->getIntAttribute ("matrixTargetSchemaVersion"), 2);
    EXPECT_EQ (xml->getStringAttribute ("currentPresetCategory"), "Luminous Filaments");

    VorlaneMervaAudioProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (allValues (restored), allValues (original));
    EXPECT_EQ (restored.getCurrentPresetName(), "Night Choir");
    EXPECT_EQ (restored.getCurrentPresetCategory(), "Luminous Filaments");
    // The preset still counts as factory after the round trip, even though its name was changed.
    EXPECT_TRUE (restored.isCurrentPresetFactory());
    EXPECT_FLOAT_EQ (getParameter (restored, "matrix3Target"), 150.0f);
}

TEST (HostState, ForeignOrBrokenBlobsChangeNothing)
{
    VorlaneMervaAudioProcessor processor;
    setParameter (processor, "mainAir", 0.11f);
    processor.changeProgramName (0, "Kept");
    const auto before = allValues (processor);

    auto valid = stateOf (processor);
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock lyingLength (valid);
    // In JUCE's binary wrapper the second 32-bit word is the XML's length; here it claims far more
    // bytes than the blob holds.
    static_cast<juce::uint32*> (lyingLength.getData())[1] = 0x7fffffff;

    // The wrapper's magic followed by four bytes read as its length and no XML, four zero bytes,
    // half a valid blob, the lying length, and well-formed XML under a foreign root tag.
    std::vector<juce::MemoryBlock> blobs = {
        juce::MemoryBlock ("VC2!abcd", 8),
        juce::MemoryBlock ("\0\0\0\0", 4),
        truncated,
        lyingLength,
        blobFromXml ("<SomethingElse><PARAM id=\"mainAir\" value=\"0.9\"/></SomethingElse>"),
    };

    juce::Random random (7);
    for (int i = 0; i < 20; ++i)
    {
        // Twenty blobs of 1 to 399 random bytes from a fixed seed, so any failure repeats.
        juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 400 }));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        blobs.push_back (noise);
    }

    for (const auto& blob : blobs)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        // Each refused blob leaves every value and the preset name as they were.
        EXPECT_EQ (allValues (processor), before);
        EXPECT_EQ (processor.getCurrentPresetName(), "Kept");
    }

    // A null pointer with size zero is refused the same way.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (allValues (processor), before);
}

TEST (HostState, AcceptsTheRootTagInAnyLetterCase)
{
    const auto blob = editedState ([] (juce::ValueTree& tree)
                                   {
                                       // The reference is rebound to a deep copy, and that copy is
                                       // what gets edited and serialised.
                                       tree = tree.createCopy();
                                       setParam (tree, "mainAir", 0.93);
                                       tree.setProperty ("matrixTargetSchemaVersion", 2, nullptr);
                                   });
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    // Only the letter case of the root tag differs from a normal save; the value must still load.
    xml->setTagName ("vorlanemervaPARAMETERS");
    juce::MemoryBlock renamed;
    juce::AudioProcessor::copyXmlToBinary (*xml, renamed);

    VorlaneMervaAudioProcessor processor;
    processor.setStateInformation (renamed.getData(), (int) renamed.getSize());
    EXPECT_FLOAT_EQ (getParameter (processor, "mainAir"), 0.93f);
}

TEST (HostState, RenumbersVersionOneMatrixTargets)
{
    const auto blob = editedState ([] (juce::ValueTree& tree)
                                   {
                                       // No schema version: version 1.
                                       setParam (tree, "matrix1Target", 127.0);
                                       setParam (tree, "matrix1Source", 1.0);
                                       setParam (tree, "matrix1Enabled", 1.0);
                                       setParam (tree, "matrix2Target", 128.0);
                                       setParam (tree, "matrix3Target", 150.0);
                                       setParam (tree, "matrix4Target", 206.0);
                                       setParam (tree, "matrix4Enabled", 1.0);
                                       setParam (tree, "infinite", 1.0);
                                   });

    VorlaneMervaAudioProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    // From version 1, target 127 becomes 0 and its route is switched off; 128, 150 and 206 each
    // become one lower, and the route switches are kept.
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix1Target"), 0.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix1Enabled"), 0.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix2Target"), 127.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix3Target"), 149.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix4Target"), 205.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix4Enabled"), 1.0f);
    // The infinite switch, stored as 1 in the version 1 state, comes back as 0.
    EXPECT_FLOAT_EQ (getParameter (processor, "infinite"), 0.0f);

    // The next save is version 2 and keeps the converted numbers.
    const auto saved = stateOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (xml->getIntAttribute ("matrixTargetSchemaVersion"), 2);
}

TEST (HostState, KeepsVersionTwoTargetsAsTheyAre)
{
    const auto blob = editedState ([] (juce::ValueTree& tree)
                                   {
                                       tree.setProperty ("matrixTargetSchemaVersion", 2, nullptr);
                                       setParam (tree, "matrix5Target", 127.0);
                                       setParam (tree, "matrix5Enabled", 1.0);
                                   });

    VorlaneMervaAudioProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    // With version 2 stated, target 127 is taken as it is and its route stays on, unlike in the
    // version 1 case.
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix5Target"), 127.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix5Enabled"), 1.0f);
}

TEST (HostState, FillsInSwitchesThatOlderStatesLack)
{
    const auto blob = editedState ([] (juce::ValueTree& tree)
                                   {
                                       tree.setProperty ("matrixTargetSchemaVersion", 2, nullptr);
                                       // Setting rnd2Enabled before removing it leaves it absent
                                       // all the same; only the removal reaches the blob.
                                       setParam (tree, "rnd2Enabled", 0.0);
                                       removeParam (tree, "rnd2Enabled");
                                       removeParam (tree, "matrix7Enabled");
                                       setParam (tree, "matrix7Source", 3.0);
                                       setParam (tree, "matrix7Target", 10.0);
                                       setParam (tree, "matrix7Amount", -0.5);
                                       removeParam (tree, "matrix8Enabled");
                                       setParam (tree, "matrix8Source", 3.0);
                                       setParam (tree, "matrix8Target", 10.0);
                                       setParam (tree, "matrix8Amount", 0.0);
                                       setParam (tree, "breathe", 1.0);
                                   });

    VorlaneMervaAudioProcessor processor;
    // The loader starts with these two switches opposite to what the load should give, so the
    // results come from the state and not from leftover values.
    setParameter (processor, "rnd2Enabled", 0.0f);
    setParameter (processor, "matrix8Enabled", 1.0f);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    // A missing rnd2Enabled loads as on; a missing matrix switch loads as on for slot 7, whose
    // amount is -0.5, and off for slot 8, whose amount is zero, though both have a source and a
    // target.
    EXPECT_FLOAT_EQ (getParameter (processor, "rnd2Enabled"), 1.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix7Enabled"), 1.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "matrix8Enabled"), 0.0f);
    // The breathe switch, stored as 1, loads as 0.
    EXPECT_FLOAT_EQ (getParameter (processor, "breathe"), 0.0f);
    EXPECT_FALSE (processor.isCurrentPresetFactory());  // the state carries no identity
}
