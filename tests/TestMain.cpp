#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
// User presets and favourites live under the home folder and outlast a
// processor, so each test gets a home of its own: nothing one test saves or
// stars reaches another, whether the tests run in one process or in many at
// once. A test that restarts the processor keeps its home throughout.
class FreshHomeForEachTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override
    {
        home = juce::File::createTempFile ("vorlane-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        setenv ("HOME", originalHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

private:
    juce::String originalHome { juce::String::fromUTF8 (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "") };
    juce::File home;
};
} // namespace

// The processor's parameter state needs JUCE's message machinery.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshHomeForEachTest());
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
