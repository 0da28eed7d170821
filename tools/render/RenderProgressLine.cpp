/*
 * Shows a one-line render percentage on a terminal stream only when the render looks long. update
 * projects the total time from elapsed time and fraction done, then redraws at most every
 * secondsBetweenRedraws and only when the whole percent changes. finish completes the line.
 */
#include "RenderProgressLine.h"

#include <juce_core/juce_core.h>

RenderProgressLine::RenderProgressLine (std::ostream& terminalToUse, Clock clockToUse)
    : terminal (terminalToUse), clock (std::move (clockToUse)), startSeconds (clock())
{
}

double RenderProgressLine::secondsNow()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void RenderProgressLine::update (double fractionDone)
{
    const auto now = clock();
    const auto elapsed = now - startSeconds;

    if (! shown)
    {
        // The projected total is elapsed / fractionDone: 0.6 s at 20 % projects 3 s, so the line
        // is shown, while 0.6 s at 50 % projects 1.2 s and the line stays hidden. Once shown, it
        // stays shown.
        if (elapsed < secondsBeforeJudging || fractionDone <= 0.0 || elapsed / fractionDone < longRenderSeconds)
            return;

        shown = true;
    }
    else if (now - lastDrawSeconds < secondsBetweenRedraws)
    {
        return;
    }

    const auto percent = juce::jlimit (0, 100, (int) (fractionDone * 100.0));
    if (percent != lastPercent)
    {
        draw (percent);
        lastDrawSeconds = now;
    }
}

void RenderProgressLine::finish()
{
    if (! shown)
        return;

    if (lastPercent != 100)
        draw (100);

    terminal << std::endl;
}

void RenderProgressLine::draw (int percent)
{
    terminal << "\rRendering... " << percent << " %" << std::flush;
    lastPercent = percent;
}
