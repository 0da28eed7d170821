#pragma once

#include <functional>
#include <ostream>

// "Rendering... 42 %" on one terminal line, redrawn in place. Only a render
// expected to take a while shows it, so that short ones stay quiet, and it is
// redrawn a few times a second at most.
class RenderProgressLine
{
public:
    using Clock = std::function<double()>;  // seconds from any fixed point

    explicit RenderProgressLine (std::ostream& terminal, Clock clock = secondsNow);

    void update (double fractionDone);

    // Completes the line with 100 % and a newline, if it was shown.
    void finish();

    static double secondsNow();

    static constexpr double secondsBeforeJudging = 0.5;  // before that, the pace says little
    static constexpr double longRenderSeconds = 2.0;
    static constexpr double secondsBetweenRedraws = 0.25;

private:
    void draw (int percent);

    std::ostream& terminal;
    Clock clock;
    double startSeconds;
    double lastDrawSeconds = 0.0;
    int lastPercent = -1;
    bool shown = false;
};
