#include <RenderProgressLine.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// A render of `seconds` in `steps` equal blocks, on a clock that the test moves.
std::string renderWithProgress (double seconds, int steps)
{
    std::ostringstream terminal;
    double now = 100.0;
    RenderProgressLine progress (terminal, [&now] { return now; });

    for (int step = 1; step <= steps; ++step)
    {
        now += seconds / steps;
        progress.update ((double) step / steps);
    }

    progress.finish();
    return terminal.str();
}
} // namespace

TEST (RenderProgressLineTest, AShortRenderPrintsNothing)
{
    EXPECT_EQ (renderWithProgress (1.5, 300), "");
    EXPECT_EQ (renderWithProgress (0.3, 2), "");
}

TEST (RenderProgressLineTest, ALongRenderRedrawsOneLineAFewTimesASecondAndEndsIt)
{
    // 10 s in blocks of 10 ms: shown from 0.5 s on, then every 0.25 s.
    const auto text = renderWithProgress (10.0, 1000);

    EXPECT_EQ (text.rfind ("\rRendering... 5 %", 0), 0u) << text;
    EXPECT_NE (text.find ("\rRendering... 50 %"), std::string::npos) << text;
    EXPECT_EQ (text.find ("\n"), text.size() - 1) << text;
    EXPECT_NE (text.find ("\rRendering... 100 %\n"), std::string::npos) << text;

    const auto redraws = std::count (text.begin(), text.end(), '\r');
    EXPECT_GE (redraws, 30);
    EXPECT_LE (redraws, 10.0 / RenderProgressLine::secondsBetweenRedraws + 2);
}

TEST (RenderProgressLineTest, ASlowRenderDrawsEachPercentageOnce)
{
    // 1000 blocks of 0.3 s each: ten blocks a percentage, all far enough apart to redraw.
    const auto text = renderWithProgress (300.0, 1000);
    EXPECT_EQ (std::count (text.begin(), text.end(), '\r'), 101) << text;
    EXPECT_NE (text.find ("\rRendering... 0 %\rRendering... 1 %\r"), std::string::npos) << text;
    EXPECT_EQ (text.substr (text.size() - 20), "\rRendering... 100 %\n");
}
