/*
 * Turns the tool's command-line words into a RenderOptions, and builds the help text from the same
 * table of option rows. parseRenderOptions walks the arguments in order and looks each one up by
 * name or alias. When the row names a value, it hands the next argument to that row's apply
 * function, and it stops at the first message any apply returns. getRenderHelp reads the same rows
 * for spelling, value name, description and default, and lines the descriptions up in one column.
 * takeFile and takeNumber hold the checks that several rows share.
 */
#include "RenderOptions.h"

#include <ToolSupport.h>

namespace
{
// Applies an option's value (empty for a switch); returns what is wrong, or nothing.
using ApplyOption = juce::String (*) (RenderOptions& options, const juce::String& value, const juce::File& workingDirectory);

// One row per option: the parser and the help are both read from this table,
// so an option cannot be accepted without being described, or the reverse.
struct OptionDefinition
{
    // The exact spelling matched against an argument, such as "--midi"; no prefix or case folding
    // is done.
    juce::String name;
    juce::String alias;        // a short spelling, or none
    juce::String valueName;    // none for a switch
    juce::String defaultText;  // none for an option that does something and exits
    juce::String description;
    // Called once per occurrence on the command line, so a repeated option normally overwrites the
    // earlier value; --inspire and --evolve append instead.
    ApplyOption apply;
};

// Relative names resolve against the working directory. The empty check matters because the parser
// passes any next argument, including "" typed on the command line.
juce::String takeFile (juce::File& target, const juce::String& option, const juce::String& value, const juce::File& workingDirectory)
{
    if (value.isEmpty())
        return option + " needs a file name";

    target = workingDirectory.getChildFile (value);
    return {};
}

// Leaves target untouched on any failure. The whole-number check rejects fractions that are in
// range, e.g. "--block 2.5" fails because 2.5 differs from floor (2.5) = 2.
juce::String takeNumber (double& target, const juce::String& value, double minimum, double maximum, bool wholeNumber,
                         const juce::String& expectation)
{
    double number = 0.0;
    if (! ToolSupport::parseNumber (value, minimum, maximum, number) || (wholeNumber && number != std::floor (number)))
        return expectation + ", not '" + value + "'";

    target = number;
    return {};
}

// Both lists follow the order of WavFileWriter::sampleFormats, e.g. "24" on the command line
// against "24-bit PCM" for people.
juce::StringArray getSampleFormatNames (bool forPeople)
{
    juce::StringArray names;
    for (const auto& format : WavFileWriter::sampleFormats)
        names.add (forPeople ? format.description : format.name);
    return names;
}

// "a, b or c"
juce::String joinAsChoice (juce::StringArray items)
{
    // items is taken by value, so removing the last entry does not touch the caller's array;
    // ["16", "24", "32f"] gives "16, 24 or 32f", and a single item comes back alone.
    const auto last = items.strings.getLast();
    items.remove (items.size() - 1);
    return items.isEmpty() ? last : items.joinIntoString (", ") + " or " + last;
}

// Built once on first call. The --format row derives its value name and its default from
// sampleFormats and from a default RenderOptions (pcm24 gives "24"), so the help cannot drift from
// either.
const std::vector<OptionDefinition>& getOptionTable()
{
    static const std::vector<OptionDefinition> table {
        { "--midi", {}, "FILE.mid", "a built-in phrase of about 10 s", "the standard MIDI file to play, all tracks merged",
          [] (RenderOptions& options, const juce::String& value, const juce::File& folder)
          { return takeFile (options.midiFile, "--midi", value, folder); } },

        { "--out", {}, "FILE.wav", "demo.wav", "the WAV file to write; an existing one is replaced only by a complete one",
          [] (RenderOptions& options, const juce::String& value, const juce::File& folder)
          { return takeFile (options.outputFile, "--out", value, folder); } },

        { "--format", {}, getSampleFormatNames (false).joinIntoString ("|"),
          WavFileWriter::getDetails (RenderOptions().sampleFormat).name,
          "sample format: " + joinAsChoice (getSampleFormatNames (true)) + "; only float keeps peaks above 0 dBFS",
          [] (RenderOptions& options, const juce::String& value, const juce::File&)
          {
              // Only the exact command-line names match: "24" is accepted, "24-bit PCM" is not.
              const auto format = WavFileWriter::findSampleFormat (value);
              if (! format.has_value())
                  return "--format expects " + joinAsChoice (getSampleFormatNames (false)) + ", not '" + value + "'";

              options.sampleFormat = *format;
              return juce::String();
          } },

        { "--rate", {}, "HZ", "48000", "the sample rate in Hz, from 8000 to 384000",
          [] (RenderOptions& options, const juce::String& value, const juce::File&)
          { return takeNumber (options.sampleRate, value, 8000.0, 384000.0, false,
                               "--rate expects a sample rate from 8000 to 384000 Hz"); } },

        { "--block", {}, "N", "512", "samples per processing block (a host's buffer size), from 1 to 65536",
          [] (RenderOptions& options, const juce::String& value, const juce::File&)
          {
              // Parsed as a double first; the 1..65536 range and the whole-number check make the
              // int cast exact.
              double number = 0.0;
              const auto error = takeNumber (number, value, 1.0, 65536.0, true,
                                             "--block expects a whole number of samples from 1 to 65536");
              if (error.isEmpty())
                  options.blockSize = (int) number;
              return error;
          } },

        { "--tail", {}, "SECONDS", "3", "seconds rendered after the last MIDI event, from 0 to 600",
          [] (RenderOptions& options, const juce::String& value, const juce::File&)
          { return takeNumber (options.tailSeconds, value, 0.0, 600.0, false, "--tail expects seconds from 0 to 600"); } },

        { "--mono", {}, {}, "stereo", "renders on a mono output bus",
          [] (RenderOptions& options, const juce::String&, const juce::File&)
          {
              options.mono = true;
              return juce::String();
          } },

        { "--seed", {}, "N", "new draws each run", "fixes the engine's random draws, so that a render repeats sample for sample",
          [] (RenderOptions& options, const juce::String& value, const juce::File&)
          {
              double number = 0.0;
              // Limits of ±9e15 stay below 2^53, where a double still holds every whole number
              // exactly, so the int64 cast gives the number that was typed.
              const auto error = takeNumber (number, value, -9.0e15, 9.0e15, true, "--seed expects a whole number");
              if (error.isEmpty())
                  options.seed = (juce::int64) number;
              return error;
          } },

        { "--set", {}, "PARAMETER=VALUE", "none",
          "sets a parameter by its ID to a plain value; may be given more than once",
          [] (RenderOptions& options, const juce::String& value, const juce::File&)
          {
              // Splits at the first "=": "gain=0.5" gives ID "gain" and text "0.5". Without any
              // "=" the whole value would become the ID, which is why the contains check is also
              // needed.
              const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
              const auto text = value.fromFirstOccurrenceOf ("=", false, false);
              double number = 0.0;
              if (id.isEmpty() || ! value.contains ("=") || ! ToolSupport::parseNumber (text, -1.0e9, 1.0e9, number))
                  return "--set expects PARAMETER=NUMBER, not '" + value + "'";

              // Kept as text with 9 decimals and read back as a float in main; a repeated ID
              // replaces its earlier value.
              options.parameterValues.set (id, juce::String (number, 9));
              return juce::String();
          } },

        { "--preset", {}, "NAME", "Aurelium Thread", "applies a factory or user preset by name (--list-presets shows them)",
          [] (RenderOptions& options, const juce::String& value, const juce::File&)
          {
              // Not checked here; main looks the name up in the processor's preset list and fails
              // there.
              options.presetName = value;
              return juce::String();
          } },

        { "--preset-file", {}, "FILE.adpreset", "none", "applies a preset file; not together with --preset",
          [] (RenderOptions& options, const juce::String& value, const juce::File& folder)
          { return takeFile (options.presetFile, "--preset-file", value, folder); } },

        { "--inspire", {}, {}, "off", "presses INSPIRE after the preset for a new random sound; in order with --evolve",
          [] (RenderOptions& options, const juce::String&, const juce::File&)
          {
              // Every occurrence adds one press, so "--inspire --evolve --evolve" gives three
              // presses in that order.
              options.generators.push_back (RenderOptions::Generate::inspire);
              return juce::String();
          } },

        { "--evolve", {}, {}, "off", "presses EVOLVE after the preset, nudging the current sound",
          [] (RenderOptions& options, const juce::String&, const juce::File&)
          {
              options.generators.push_back (RenderOptions::Generate::evolve);
              return juce::String();
          } },

        { "--scl", {}, "FILE.scl", "12-tone equal", "tunes the notes to a Scala scale",
          [] (RenderOptions& options, const juce::String& value, const juce::File& folder)
          { return takeFile (options.scaleFile, "--scl", value, folder); } },

        { "--kbm", {}, "FILE.kbm", "note 60 on degree 0 at 261.63 Hz",
          "maps the keys to the scale's degrees with a Scala keyboard mapping (x: the key plays nothing)",
          [] (RenderOptions& options, const juce::String& value, const juce::File& folder)
          { return takeFile (options.keyboardMappingFile, "--kbm", value, folder); } },

        { "--save-preset", {}, "FILE.adpreset", "none", "saves the rendered sound as a \"User\" preset named after the file",
          [] (RenderOptions& options, const juce::String& value, const juce::File& folder)
          { return takeFile (options.savePresetFile, "--save-preset", value, folder); } },

        { "--spectrogram", {}, "FILE.png", "none", "also draws the render as a spectrogram",
          [] (RenderOptions& options, const juce::String& value, const juce::File& folder)
          { return takeFile (options.spectrogramFile, "--spectrogram", value, folder); } },

        { "--list-presets", {}, {}, {}, "prints the factory presets as Category/Name, then the user presets as User/Name, and exits",
          [] (RenderOptions& options, const juce::String&, const juce::File&)
          {
              options.listPresets = true;
              return juce::String();
          } },

        { "--help", "-h", {}, {}, "prints this help and exits",
          [] (RenderOptions& options, const juce::String&, const juce::File&)
          {
              // Parsing continues after --help, so a bad later argument still ends the run with
              // the parse error and exit code 2.
              options.showHelp = true;
              return juce::String();
          } },
    };

    return table;
}

// Linear search of the table. The alias is compared only when it is set, so an empty argument
// cannot match a row that has no alias.
const OptionDefinition* findOption (const juce::String& argument)
{
    for (const auto& option : getOptionTable())
        if (argument == option.name || (option.alias.isNotEmpty() && argument == option.alias))
            return &option;

    return nullptr;
}
} // namespace

// Two passes over the table: the first builds each spelling and finds the widest, the second pads
// every spelling to that width plus two so that the descriptions start in one column.
juce::String getRenderHelp()
{
    juce::StringArray spellings;
    int widest = 0;

    for (const auto& option : getOptionTable())
    {
        // E.g. "-h, --help" for a row with an alias, or "--midi FILE.mid" for one with a value.
        auto spelling = (option.alias.isNotEmpty() ? option.alias + ", " : juce::String()) + option.name;
        if (option.valueName.isNotEmpty())
            spelling << " " << option.valueName;

        widest = std::max (widest, spelling.length());
        spellings.add (spelling);
    }

    juce::String help ("usage: vorlane-render [OPTION ...]\n"
                       "Plays a MIDI file (or a built-in phrase) through Vorlane Merva and writes a WAV file.\n\n"
                       "options:\n");
    int row = 0;

    for (const auto& option : getOptionTable())
    {
        help << "  " << spellings[row++].paddedRight (' ', widest + 2) << option.description;
        // Rows with no default text (--list-presets, --help) get no "(default: …)" suffix.
        if (option.defaultText.isNotEmpty())
            help << " (default: " << option.defaultText << ")";
        help << "\n";
    }

    // Drops the newline after the last row.
    return help.trimEnd();
}

ParsedRenderOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ParsedRenderOptions parsed;
    auto& options = parsed.options;
    // Set before the loop, so an --out anywhere on the line replaces it.
    options.outputFile = workingDirectory.getChildFile ("demo.wav");

    // The error check in the loop condition stops at the first problem, so only one message is
    // ever reported.
    for (int i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i)
    {
        const auto& argument = arguments[i];
        const auto* option = findOption (argument);

        if (option == nullptr)
        {
            parsed.error = "unknown option '" + argument + "'";
        }
        else if (option->valueName.isEmpty())
        {
            // A switch takes no value, so the next argument is looked up as an option of its own.
            parsed.error = option->apply (options, {}, workingDirectory);
        }
        else if (i + 1 >= arguments.size())
        {
            parsed.error = argument + " needs a value";
        }
        else
        {
            // The pre-increment consumes the value so the loop does not read it as an option; any
            // word is accepted, even one that starts with "--".
            parsed.error = option->apply (options, arguments[++i], workingDirectory);
        }
    }

    // Checked after the loop, so the order of the two options does not matter, and only when
    // nothing failed earlier.
    if (parsed.error.isEmpty() && options.presetName.isNotEmpty() && options.presetFile != juce::File())
        parsed.error = "--preset and --preset-file cannot be used together";

    return parsed;
}
