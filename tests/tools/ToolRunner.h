#pragma once

#include <juce_core/juce_core.h>

namespace tool_testing
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;  // stdout and stderr together, unless only one was asked for
};

// Runs a command-line tool to its end, as a user would from a shell.
inline ToolRun runTool (const juce::String& tool, const juce::StringArray& arguments,
                        int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    juce::StringArray command { tool };
    command.addArray (arguments);

    juce::ChildProcess process;
    ToolRun run;

    if (! process.start (command, streams))
        return run;

    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace tool_testing
