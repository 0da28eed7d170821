#pragma once

#include <juce_core/juce_core.h>

namespace tool_testing
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;  // stdout and stderr together
};

// Runs a command-line tool to its end, as a user would from a shell.
inline ToolRun runTool (const juce::String& tool, const juce::StringArray& arguments)
{
    juce::StringArray command { tool };
    command.addArray (arguments);

    juce::ChildProcess process;
    ToolRun run;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace tool_testing
