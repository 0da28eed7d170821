// Scala scales and keyboard mappings: what the parser accepts and refuses,
// the tables they make, and the pitch a tuned note really sounds at.

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <engine/ScalaTuning.h>
#include <engine/TuningExchange.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace testing_support;

namespace
{
// The scale lists 18 degrees in cents and then 2/1 as the period, 19 pitches in all, matching its
// count line. Degree n is 1200·n/19 cents to five decimals, so degree 1 is 63.15789.
const char* const nineteenToneEqual = "! 19edo.scl\n19-tone equal temperament\n 19\n!\n"
                                      "63.15789\n126.31579\n189.47368\n252.63158\n315.78947\n378.94737\n"
                                      "442.10526\n505.26316\n568.42105\n631.57895\n694.73684\n757.89474\n"
                                      "821.05263\n884.21053\n947.36842\n1010.52632\n1073.68421\n1136.84211\n2/1\n";

// Two "!" lines come before the description, so comments must be skipped there as well. "5/4 major
// third" has text after the pitch, and the final "2" is a bare whole number taken as the ratio
// 2/1, the period.
const char* const justMajor = "! just.scl\n!\nJust major scale\n7\n!\n9/8\n5/4 major third\n4/3\n3/2\n5/3\n15/8\n2\n";

// Twelve keys to the seven degrees, the black keys silent, A4 (degree 5) at 440 Hz.
const char* const whiteKeysA440 = "! white.kbm\n12\n0\n127\n60\n69\n440.0\n7\n! mapping\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";

// Loads a scale and an optional mapping and returns the resulting table. The tests below pass
// empty text for an absent file: an empty mapping gives each key one degree, and an empty scale
// with a linear A440 mapping gives the standard table. A refused load records a non-fatal failure
// carrying the parser's message, so the test goes on with a default table.
TuningTable tableOf (const char* scale, const char* mapping = "")
{
    const auto loaded = ScalaTuning::load (scale, mapping);
    EXPECT_TRUE (loaded.value.has_value()) << loaded.error;
    return loaded.value.has_value() ? loaded.value->table : TuningTable();
}

// Worked values: a ratio of 2 gives 1200 cents, 3/2 gives about 701.955, and 1 gives 0.
double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

// The frequency of the strongest sinusoid near `guess`, found as the peak of
// the windowed spectrum evaluated at any frequency: far finer than 0.1 cent
// over a second of a steady tone.
double measureFundamental (const juce::AudioBuffer<float>& audio, int start, int length, double guess, double sampleRate)
{
    // The samples are weighted once up front, so the many spectrum evaluations in the search do
    // not repeat the window.
    std::vector<double> windowed ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        // x runs from 0 to 2π across the block. The window therefore falls almost to zero at both
        // ends (0.35875 − 0.48829 + 0.14128 − 0.01168 ≈ −0.00006) and peaks at the centre, which
        // keeps the block's cut edges from smearing the peak.
        const auto x = juce::MathConstants<double>::twoPi * i / (length - 1);
        const auto blackmanHarris = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        // Only channel 0 is read, and start + length must lie inside the buffer. The caller reads
        // 24000 + 48000 = 72000 of 96000 samples.
        windowed[(size_t) i] = audio.getSample (0, start + i) * blackmanHarris;
    }

    // Evaluates the transform at any frequency, not only on bin centres. rotation is advanced by a
    // unit phasor each sample, giving Σ w[n]·e^(−i2π·hz·n/rate) with one complex multiply per
    // sample and no trigonometric calls inside the loop.
    auto magnitudeAt = [&] (double hz)
    {
        const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / sampleRate);
        std::complex<double> rotation (1.0, 0.0), sum;
        for (const auto sample : windowed)
        {
            sum += sample * rotation;
            rotation *= step;
        }
        return std::abs (sum);
    };

    // Golden-section search within a few hertz of the guess (the window's main lobe).
    auto low = guess * std::pow (2.0, -60.0 / 1200.0), high = guess * std::pow (2.0, 60.0 / 1200.0);
    // This is about 0.618. Because its square equals one minus itself, one interior point of each
    // new bracket is the old other point, so each iteration needs only one new magnitude
    // evaluation.
    const auto golden = (std::sqrt (5.0) - 1.0) / 2.0;
    // The two probes sit symmetrically, with a below b, each 0.382 of the width in from an end.
    auto a = high - golden * (high - low), b = low + golden * (high - low);
    auto fa = magnitudeAt (a), fb = magnitudeAt (b);
    // The bracket starts at ±60 cents, about 0.069 of the guess, and stops below 1e-7 of the
    // guess, about 0.00017 cents. That takes roughly 28 iterations of 48000 samples each.
    while (high - low > guess * 1.0e-7)
    {
        // The higher probe tells which side holds the peak. Assuming one maximum in the bracket,
        // the part beyond the lower probe is dropped.
        if (fa > fb)
        {
            high = b;
            // The old a lands exactly where the new b belongs, so its magnitude is reused rather
            // than recomputed.
            b = a;
            fb = fa;
            a = high - golden * (high - low);
            fa = magnitudeAt (a);
        }
        else
        {
            low = a;
            // Mirror of the branch above: the old b becomes the new a.
            a = b;
            fa = fb;
            b = low + golden * (high - low);
            fb = magnitudeAt (b);
        }
    }
    return (low + high) / 2.0;
}

// A file the parser must refuse, and words its message must hold.
struct MalformedFile
{
    // Labels the case in failure output.
    const char* name;
    std::string text;
    // A substring that must occur in the parser's error text, so a message can be checked without
    // matching it whole.
    const char* message;
};

// size is deduced from the array reference, so callers pass their brace-initialised array
// directly. Parse may be any callable returning a result with value and error.
template <size_t size, typename Parse>
void expectEachRefused (const MalformedFile (&cases)[size], Parse&& parse)
{
    for (const auto& test : cases)
    {
        const auto parsed = parse (test.text);
        EXPECT_FALSE (parsed.value.has_value()) << test.name;
        // The case is checked even when the value is already wrongly present, so both failures
        // show.
        EXPECT_NE (parsed.error.find (test.message), std::string::npos) << test.name << ": " << parsed.error;
    }
}

// One steady player at exactly the note's frequency: no seat detune.
VorlaneEngineParameters undetunedRecord()
{
    auto record = steadyRecord();
    record.ensembleControlledDetune = -0.66f;
    return record;
}

// Plays `note` alone through `table` (and a bend) and measures what sounds
// near `expectedHz`.
double playedFrequency (const TuningTable& table, int note, double expectedHz, int bendValue = 8192)
{
    // At 48 kHz, the 48000-sample analysis block is one second, and the window's bin spacing is 1
    // Hz.
    constexpr double rate = 48000.0;
    auto engine = makeEngine (rate);
    engine->setTuning (table);
    const auto record = undetunedRecord();
    // The pitch wheel is sent before the note-on, so the note starts already bent. 8192 is the
    // wheel's centre, meaning no bend.
    engine->handleMidiMessage (juce::MidiMessage::pitchWheel (1, bendValue), record);
    noteOn (*engine, record, note);
    const auto audio = renderEngine (*engine, record, 96000, 2, 512);
    // Measuring starts half a second in, past the attack, and covers one second of the steady
    // tone.
    return measureFundamental (audio, 24000, 48000, expectedHz, rate);
}
} // namespace

//==============================================================================
TEST (ScalaScale, ReadsCentsRatiosWholeNumbersCommentsAndTheDescription)
{
    // Covers CRLF endings, padding around the description that must be trimmed, "-25." with a
    // trailing dot still read as cents, and a bare "3" read as the ratio 3/1, which becomes the
    // period.
    const auto parsed = ScalaTuning::parseScale ("! comment\r\n  Mixed  \r\n! another\r\n4\r\n150.5\r\n3/2 fifth\r\n  -25.\r\n3\r\n");
    ASSERT_TRUE (parsed.value.has_value()) << parsed.error;
    const auto& scale = *parsed.value;

    EXPECT_EQ (scale.description, "Mixed");
    ASSERT_EQ (scale.size(), 4);
    EXPECT_DOUBLE_EQ (scale.cents[0], 150.5);
    EXPECT_NEAR (scale.cents[1], 701.955, 1.0e-3);
    EXPECT_DOUBLE_EQ (scale.cents[2], -25.0);
    EXPECT_NEAR (scale.periodCents(), cents (3.0), 1.0e-9);
    // Degree 5 of this 4-degree scale is one period (degree 4) plus degree 1, the first listed
    // pitch, 150.5.
    EXPECT_NEAR (scale.degreeCents (5), cents (3.0) + 150.5, 1.0e-9);
    EXPECT_NEAR (scale.degreeCents (-1), -25.0 - cents (3.0), 1.0e-9);  // degree 3, one period down
}

TEST (ScalaScale, AllowsABlankDescription)
{
    // The empty first line is itself the description, so "1" is read as the count, not as a
    // description.
    const auto parsed = ScalaTuning::parseScale ("\n1\n2/1\n");
    ASSERT_TRUE (parsed.value.has_value()) << parsed.error;
    EXPECT_EQ (parsed.value->description, "");
    EXPECT_EQ (parsed.value->size(), 1);
}

TEST (ScalaScale, RefusesEachMalformedFileWithItsReason)
{
    // A count of 0 and a negative count are refused with the same wording as a non-number. A
    // 20-digit ratio term is refused rather than overflowing. 70000 "!" bytes push the file past
    // 64 KB (65536). The binary case gives its length of 15 so the embedded NUL stays in the
    // string.
    const MalformedFile cases[] {
        { "empty file", "", "no degree count" },
        { "only comments", "! a\n! b", "no description line" },
        { "missing degree count", "A scale\n", "no degree count" },
        { "count not a number", "A scale\ntwelve\n100.0\n", "degree count 'twelve'" },
        { "negative count", "A scale\n-3\n100.0\n", "degree count '-3'" },
        { "zero count", "A scale\n0\n", "degree count '0'" },
        { "count over the limit", "A scale\n1025\n", "from 1 to 1024" },
        { "pitch not a number", "A scale\n2\nabc\n2/1\n", "line 3: 'abc' is not a ratio" },
        { "cents not a number", "A scale\n2\n1.2.3\n2/1\n", "line 3: '1.2.3' is not a number of cents" },
        { "cents with an exponent", "A scale\n1\n1.0e3\n", "is not a number of cents" },
        { "zero ratio", "A scale\n2\n0/1\n2/1\n", "zero or divides by zero" },
        { "zero denominator", "A scale\n2\n3/0\n2/1\n", "zero or divides by zero" },
        { "negative ratio", "A scale\n2\n-3/2\n2/1\n", "is negative" },
        { "ratio with junk", "A scale\n2\n3/2x\n2/1\n", "is not a ratio" },
        { "huge ratio term", "A scale\n1\n99999999999999999999/1\n", "is not a ratio" },
        { "cents too far", "A scale\n1\n1000000.0\n", "too far from the unison" },
        { "more degrees than listed", "A scale\n2\n100.0\n2/1\n3/1\n", "more degrees than its count of 2" },
        { "fewer degrees than listed", "A scale\n3\n100.0\n2/1\n", "lists 2 degrees but its count says 3" },
        { "huge file", "A scale\n1\n2/1\n" + std::string (70000, '!'), "larger than 64 KB" },
        { "binary", std::string ("A scale\n1\n2/1\0\n", 15), "not text" },
    };

    // The lambda wraps the static parser so it can be handed to the template as a callable.
    expectEachRefused (cases, [] (const std::string& text) { return ScalaTuning::parseScale (text); });
}

TEST (KeyboardMapping, ReadsTheHeaderAndTheKeysWithUnmappedOnes)
{
    const auto parsed = ScalaTuning::parseKeyboardMapping (whiteKeysA440);
    ASSERT_TRUE (parsed.value.has_value()) << parsed.error;
    const auto& mapping = *parsed.value;

    EXPECT_EQ (mapping.mapSize, 12);
    EXPECT_EQ (mapping.firstNote, 0);
    EXPECT_EQ (mapping.lastNote, 127);
    EXPECT_EQ (mapping.middleNote, 60);
    EXPECT_EQ (mapping.referenceNote, 69);
    EXPECT_DOUBLE_EQ (mapping.referenceFrequency, 440.0);
    EXPECT_EQ (mapping.octaveDegree, 7);
    // Each "x" key is stored as −1.
    EXPECT_EQ (mapping.keys, (std::vector<int> { 0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6 }));
}

TEST (KeyboardMapping, RefusesEachMalformedFileWithItsReason)
{
    // Most cases use map size 0, so the header alone forms a complete file and only the tested
    // field is at fault.
    const MalformedFile cases[] {
        { "empty", "", "ends before its map size" },
        { "header cut short", "12\n0\n127\n60\n", "ends before its reference note" },
        { "map size not a number", "many\n0\n127\n60\n69\n440.0\n12\n", "map size 'many'" },
        { "note out of range", "0\n0\n128\n60\n69\n440.0\n12\n", "last note '128'" },
        { "first above last", "0\n100\n20\n60\n69\n440.0\n12\n", "first note 100 is above the last note 20" },
        { "zero frequency", "0\n0\n127\n60\n69\n0.0\n12\n", "reference frequency '0.0'" },
        { "negative frequency", "0\n0\n127\n60\n69\n-440\n12\n", "reference frequency '-440'" },
        { "frequency not a number", "0\n0\n127\n60\n69\nA4\n12\n", "reference frequency 'A4'" },
        { "no octave degree", "0\n0\n127\n60\n69\n440\n", "ends before its octave degree" },
        { "key not a degree", "2\n0\n127\n60\n69\n440\n12\n0\nseven\n", "key 'seven' is neither" },
        { "negative key", "2\n0\n127\n60\n69\n440\n12\n0\n-1\n", "key '-1' is neither" },
        { "more keys than the map size", "1\n0\n127\n60\n69\n440\n12\n0\n1\n", "more keys than its map size of 1" },
        { "huge file", "0\n0\n127\n60\n69\n440\n12\n" + std::string (70000, '!'), "larger than 64 KB" },
    };

    expectEachRefused (cases, [] (const std::string& text) { return ScalaTuning::parseKeyboardMapping (text); });
}

TEST (KeyboardMapping, AReferenceNoteOnAnUnmappedKeyIsRefused)
{
    // The reference note 61 sits one key above middle note 60, and key 1 of the mapping is "x".
    // The scale and mapping are only checked against each other when loaded together, so load
    // refuses what each file allows alone.
    const auto loaded = ScalaTuning::load (justMajor, "12\n0\n127\n60\n61\n440.0\n7\n0\nx\n1\n");
    EXPECT_FALSE (loaded.value.has_value());
    EXPECT_NE (loaded.error.find ("reference note 61 is mapped to no scale degree"), std::string::npos) << loaded.error;
}

//==============================================================================
TEST (TuningTableFromScala, TwelveToneEqualScalesMakeExactlyTheStandardTable)
{
    // The last degree, 2/1, makes the period 1200 cents.
    const char* const asCents = "12 equal\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n";
    // Map size 0 is the linear mapping: each key is one degree further, with A4 at 440 Hz.
    const char* const a440Linear = "0\n0\n127\n60\n69\n440.0\n0\n";
    const char* const a440Mapped = "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";

    // EXPECT_EQ compares exactly, so each route must reproduce the standard frequencies bit for
    // bit, not merely within rounding.
    EXPECT_EQ (tableOf (asCents), TuningTable::standard());
    EXPECT_EQ (tableOf (asCents, a440Linear), TuningTable::standard());
    EXPECT_EQ (tableOf (asCents, a440Mapped), TuningTable::standard());
    EXPECT_EQ (tableOf ("", a440Linear), TuningTable::standard());

    // Another reference pitch is another table.
    EXPECT_NE (tableOf (asCents, "0\n0\n127\n60\n69\n432.0\n0\n"), TuningTable::standard());
}

TEST (TuningTableFromScala, MapsDegreesPeriodsAndUnmappedKeys)
{
    const auto nineteen = tableOf (nineteenToneEqual);
    // About 261.63 Hz, the 12-tone C4. With no mapping, note 60 is degree 0 here and each key is
    // one 19th of an octave.
    const auto middleC = 440.0 * std::exp2 (-9.0 / 12.0);
    for (const auto note : { 0, 41, 60, 61, 79, 98, 127 })
        EXPECT_NEAR (cents (nineteen.getFrequency (note) / (middleC * std::exp2 ((note - 60) / 19.0))), 0.0, 0.001) << note;

    // A4 is degree 5, the ratio 5/3, at 440 Hz, so degree 0 at C4 is 440·3/5 = 264. C5 is one
    // period up at 528, and C3 and A3 are one period down at 132 and 220.
    const auto just = tableOf (justMajor, whiteKeysA440);
    const std::pair<int, double> expected[] { { 60, 264.0 }, { 62, 297.0 }, { 64, 330.0 }, { 65, 352.0 }, { 67, 396.0 },
                                              { 69, 440.0 }, { 71, 495.0 }, { 72, 528.0 }, { 48, 132.0 }, { 57, 220.0 } };
    for (const auto& [note, hz] : expected)
    {
        EXPECT_TRUE (just.isMapped (note)) << note;
        EXPECT_NEAR (cents (just.getFrequency (note) / hz), 0.0, 0.001) << note;
    }
    // These are the black keys, each marked "x" in the mapping.
    for (const auto note : { 61, 63, 66, 68, 70, 73 })
        EXPECT_FALSE (just.isMapped (note)) << note;

    // Keys outside the mapping's range keep their standard pitch.
    const auto ranged = tableOf (nineteenToneEqual, "0\n48\n72\n60\n60\n261.6255653\n0\n");
    EXPECT_EQ (ranged.getFrequency (47), TuningTable::standardFrequency (47));
    EXPECT_EQ (ranged.getFrequency (73), TuningTable::standardFrequency (73));
    EXPECT_NE (ranged.getFrequency (61), TuningTable::standardFrequency (61));
}

TEST (TuningTableFromScala, ExtremeScalesStayFinite)
{
    // A one-degree scale makes each key a whole period apart, ±90000 cents (75 octaves). The table
    // must clamp these instead of overflowing or turning negative, even though 1000000 cents is
    // refused outright.
    const auto wide = tableOf ("Wide\n1\n90000.0\n");
    const auto narrow = tableOf ("Narrow\n1\n-90000.0\n");
    for (int note = 0; note < TuningTable::numNotes; ++note)
    {
        EXPECT_TRUE (std::isfinite (wide.getFrequency (note)));
        EXPECT_LE (wide.getFrequency (note), TuningTable::maxFrequency);
        EXPECT_GE (narrow.getFrequency (note), 0.0f);
    }
}

TEST (TuningExchange, TheReaderSeesTheNewestPublishedTable)
{
    TuningExchange exchange;
    // Before any publish, a reader gets the standard table.
    EXPECT_EQ (exchange.acquire(), TuningTable::standard());

    const auto nineteen = tableOf (nineteenToneEqual);
    const auto just = tableOf (justMajor, whiteKeysA440);
    exchange.publish (nineteen);
    EXPECT_EQ (exchange.acquire(), nineteen);
    // A second acquire still returns the same table, so reading does not consume it.
    EXPECT_EQ (exchange.acquire(), nineteen);

    exchange.publish (just);
    exchange.publish (TuningTable::standard());
    exchange.publish (nineteen);
    // Three publishes between reads leave only the newest visible.
    EXPECT_EQ (exchange.acquire(), nineteen);
    exchange.publish (just);
    EXPECT_EQ (exchange.acquire(), just);
}

//==============================================================================
TEST (TunedPitch, NotesSoundAtTheirScaleFrequenciesWithinATenthOfACent)
{
    const auto middleC = 440.0 * std::exp2 (-9.0 / 12.0);
    const auto nineteen = tableOf (nineteenToneEqual);
    const auto just = tableOf (justMajor, whiteKeysA440);

    struct Case
    {
        const char* name;
        // A reference is safe here because both tables outlive the case array.
        const TuningTable& table;
        int note;
        double hz;
    };
    const Case cases[] {
        { "19-tone C4", nineteen, 60, middleC },
        { "19-tone step 5", nineteen, 65, middleC * std::exp2 (5.0 / 19.0) },
        { "19-tone one period up", nineteen, 79, middleC * 2.0 },
        { "19-tone step -7", nineteen, 53, middleC * std::exp2 (-7.0 / 19.0) },
        { "just A4", just, 69, 440.0 },
        { "just C4", just, 60, 264.0 },
        { "just E4", just, 64, 330.0 },
        { "just G4", just, 67, 396.0 },
        { "just C5", just, 72, 528.0 },
    };

    for (const auto& test : cases)
        EXPECT_NEAR (cents (playedFrequency (test.table, test.note, test.hz) / test.hz), 0.0, 0.1) << test.name;
}

TEST (TunedPitch, ThePitchBendActsOnTheTunedFrequency)
{
    const auto nineteen = tableOf (nineteenToneEqual);
    // Just short of the top: +2 semitones less a step.
    const auto expected = nineteen.getFrequency (65) * std::exp2 ((8191.0 / 8192.0 * 2.0) / 12.0);
    const auto bent = playedFrequency (nineteen, 65, expected, 16383);
    EXPECT_NEAR (cents (bent / expected), 0.0, 0.1);
}

TEST (TunedPitch, AnUnmappedKeyPlaysNothing)
{
    auto engine = makeEngine();
    const auto just = tableOf (justMajor, whiteKeysA440);
    engine->setTuning (just);
    const auto record = undetunedRecord();

    // Key 61 is "x" in the white-key mapping, so no voice should start and 4800 rendered samples
    // should stay silent.
    noteOn (*engine, record, 61);
    EXPECT_EQ (engine->getNumActiveVoices(), 0);
    EXPECT_EQ (peak (renderEngine (*engine, record, 4800)), 0.0f);

    // A mapped key still starts a voice, so the silence above is not down to a dead engine.
    noteOn (*engine, record, 60);
    EXPECT_EQ (engine->getNumActiveVoices(), 1);
}
