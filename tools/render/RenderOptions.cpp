#include "RenderOptions.h"

#include <ToolSupport.h>

juce::String getRenderUsage()
{
    return "usage: vorlane-render [--midi FILE.mid] [--out FILE.wav] [--rate HZ] [--block N] [--tail SECONDS] "
           "[--mono] [--seed N] [--spectrogram FILE.png] [--set PARAMETER=VALUE ...]\n"
           "       [--preset NAME | --preset-file FILE.adpreset] [--inspire] [--evolve] [--save-preset FILE.adpreset]\n"
           "       [--list-presets]";
}

ParsedRenderOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ParsedRenderOptions parsed;
    auto& options = parsed.options;
    options.outputFile = workingDirectory.getChildFile ("demo.wav");

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        auto takeValue = [&] (juce::String& value)
        {
            if (i + 1 >= arguments.size())
            {
                parsed.error = argument + " needs a value";
                return false;
            }

            value = arguments[++i];
            return true;
        };

        juce::String value;
        double number = 0.0;

        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
        }
        else if (argument == "--mono")
        {
            options.mono = true;
        }
        else if (argument == "--inspire")
        {
            options.generators.push_back (RenderOptions::Generate::inspire);
        }
        else if (argument == "--evolve")
        {
            options.generators.push_back (RenderOptions::Generate::evolve);
        }
        else if (argument == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (argument == "--preset")
        {
            if (! takeValue (value))
                break;
            options.presetName = value;
        }
        else if (argument == "--preset-file" || argument == "--save-preset")
        {
            if (! takeValue (value))
                break;
            if (value.isEmpty())
            {
                parsed.error = argument + " needs a file name";
                break;
            }
            (argument == "--preset-file" ? options.presetFile : options.savePresetFile) = workingDirectory.getChildFile (value);
        }
        else if (argument == "--midi")
        {
            if (! takeValue (value))
                break;
            options.midiFile = workingDirectory.getChildFile (value);
        }
        else if (argument == "--out")
        {
            if (! takeValue (value))
                break;
            if (value.isEmpty())
            {
                parsed.error = "--out needs a file name";
                break;
            }
            options.outputFile = workingDirectory.getChildFile (value);
        }
        else if (argument == "--spectrogram")
        {
            if (! takeValue (value))
                break;
            if (value.isEmpty())
            {
                parsed.error = "--spectrogram needs a file name";
                break;
            }
            options.spectrogramFile = workingDirectory.getChildFile (value);
        }
        else if (argument == "--set")
        {
            if (! takeValue (value))
                break;
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = value.fromFirstOccurrenceOf ("=", false, false);
            if (id.isEmpty() || ! value.contains ("=") || ! ToolSupport::parseNumber (text, -1.0e9, 1.0e9, number))
            {
                parsed.error = "--set expects PARAMETER=NUMBER, not '" + value + "'";
                break;
            }
            options.parameterValues.set (id, juce::String (number, 9));
        }
        else if (argument == "--rate")
        {
            if (! takeValue (value))
                break;
            if (! ToolSupport::parseNumber (value, 8000.0, 384000.0, number))
            {
                parsed.error = "--rate expects a sample rate from 8000 to 384000 Hz, not '" + value + "'";
                break;
            }
            options.sampleRate = number;
        }
        else if (argument == "--block")
        {
            if (! takeValue (value))
                break;
            if (! ToolSupport::parseNumber (value, 1.0, 65536.0, number) || number != std::floor (number))
            {
                parsed.error = "--block expects a whole number of samples from 1 to 65536, not '" + value + "'";
                break;
            }
            options.blockSize = (int) number;
        }
        else if (argument == "--tail")
        {
            if (! takeValue (value))
                break;
            if (! ToolSupport::parseNumber (value, 0.0, 600.0, number))
            {
                parsed.error = "--tail expects seconds from 0 to 600, not '" + value + "'";
                break;
            }
            options.tailSeconds = number;
        }
        else if (argument == "--seed")
        {
            if (! takeValue (value))
                break;
            if (! ToolSupport::parseNumber (value, -9.0e15, 9.0e15, number) || number != std::floor (number))
            {
                parsed.error = "--seed expects a whole number, not '" + value + "'";
                break;
            }
            options.seed = (juce::int64) number;
        }
        else
        {
            parsed.error = "unknown option '" + argument + "'";
            break;
        }
    }

    if (parsed.error.isEmpty() && options.presetName.isNotEmpty() && options.presetFile != juce::File())
        parsed.error = "--preset and --preset-file cannot be used together";

    return parsed;
}
