/*
 * Tests the button and list look-and-feels and the about overlay. Most cases are tables fed to the
 * static layout helpers, which check exact rectangles, font heights and colours. A few checks draw
 * a snapshot and read pixels. The editor-level tests build an `OpenEditor`, find children by title
 * or button text, and drive them with clicks or synthetic mouse events. The list tooltip is only
 * checked after a snapshot of the editor is drawn, because the tooltip is checked as it stands
 * after drawing.
 */
#include "EditorTestSupport.h"

#include <editor/AboutOverlay.h>
#include <editor/VorlaneButtonLookAndFeel.h>
#include <editor/VorlaneComboLookAndFeel.h>

using namespace editor_testing;

namespace
{
// The look picks a style from the component ID and lays text out from the size, so both must be
// set before anything is measured.
std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, const juce::String& id, int width, int height)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setComponentID (id);
    button->setSize (width, height);
    return button;
}
} // namespace

TEST (ButtonLook, TakesItsStyleFromTheComponentId)
{
    using Style = VorlaneButtonLookAndFeel::Style;

    // The empty ID and an unknown ID both fall back to the plain style, so a misspelt ID gives a
    // plain button rather than an error.
    for (const auto& [id, style] : { std::pair ("tab-button", Style::tab), std::pair ("primary-action", Style::primaryAction),
                                     std::pair ("panic-action", Style::panicAction),
                                     std::pair ("secondary-action", Style::secondaryAction),
                                     std::pair ("effect-toggle", Style::effectToggle), std::pair ("", Style::plain),
                                     std::pair ("something-else", Style::plain) })
    {
        juce::TextButton button;
        button.setComponentID (id);
        EXPECT_EQ (VorlaneButtonLookAndFeel::getStyle (button), style) << id;
    }
}

TEST (ButtonLook, LaysOutTextByStyleAndSize)
{
    // Worked from the table: tabs inset the text 10 on each side (78 - 20 = 58), plain buttons 4
    // (48 - 8 = 40), and primary, panic and secondary actions 18 (184 - 36 = 148). Effect switches
    // keep 18 on the left but 36 on the right (18 + 130 = 148 of 184), which leaves room for the
    // lamp.
    struct Case
    {
        const char* text;
        const char* id;
        int width;
        bool on, highlighted;
        juce::Rectangle<float> area;
        float fontHeight;
        juce::uint32 colour;
    };

    for (const auto& c : {
             Case { "OPTIMAL", "tab-button", 78, true, false, { 10, 0, 58, 27 }, 13.4f, 0xf5b8c2da },
             Case { "FULL", "tab-button", 54, false, false, { 10, 0, 34, 27 }, 12.8f, 0x85ffffff },
             Case { "FULL", "tab-button", 54, false, true, { 10, 0, 34, 27 }, 12.8f, 0xc7ffffff },
             Case { "<", "", 30, false, false, { 4, 0, 22, 27 }, 16.0f, 0xc2ffffff },
             Case { "SAVE", "", 48, false, true, { 4, 0, 40, 27 }, 13.0f, 0xebffffff },
             Case { "CHORUS", "effect-toggle", 184, true, false, { 18, 0, 130, 27 }, 13.0f, 0xc2ffffff },
             Case { "INSPIRE", "primary-action", 184, false, false, { 18, 0, 148, 27 }, 13.0f, 0xe6c2cae0 },
             Case { "PANIC", "panic-action", 89, false, true, { 18, 0, 53, 27 }, 13.0f, 0xffffdadc },
             Case { "RESET", "secondary-action", 89, false, false, { 18, 0, 53, 27 }, 13.0f, 0xd1e6eaf4 },
         })
    {
        auto button = makeButton (c.text, c.id, c.width, 27);
        // The toggle state is set quietly because the layout reads it directly, and no listener
        // needs to run.
        button->setToggleState (c.on, juce::dontSendNotification);
        const auto layout = VorlaneButtonLookAndFeel::getTextLayout (*button, c.highlighted);
        EXPECT_EQ (layout.area, c.area) << c.text;
        EXPECT_FLOAT_EQ (layout.fontHeight, c.fontHeight) << c.text;
        EXPECT_EQ (layout.colour, juce::Colour (c.colour)) << c.text;
    }
}

TEST (ButtonLook, AnEffectSwitchShowsAGreenLampWhenOn)
{
    VorlaneButtonLookAndFeel look;
    auto button = makeButton ("CHORUS", "effect-toggle", 184, 25);
    // The snapshot draws through the button's look-and-feel, so the look must be attached for the
    // lamp to appear at all.
    button->setLookAndFeel (&look);

    auto lamp = [&] (bool on)
    {
        button->setToggleState (on, juce::dontSendNotification);
        // The lamp sits 16 units inside the body's right edge, halfway down.
        return button->createComponentSnapshot (button->getLocalBounds()).getPixelAt (167, 12);
    };

    const auto onColour = lamp (true);
    // Lit, the lamp is green: its green channel exceeds red by more than 60 and also exceeds blue.
    EXPECT_GT (onColour.getGreen(), onColour.getRed() + 60);
    EXPECT_GT (onColour.getGreen(), onColour.getBlue());

    const auto offColour = lamp (false);
    // Unlit, it leans blue and its green channel is over 60 below the lit value.
    EXPECT_GT (offColour.getBlue(), offColour.getRed());
    EXPECT_LT (offColour.getGreen(), onColour.getGreen() - 60);
    // Detaches the look so the button no longer refers to it when the test ends.
    button->setLookAndFeel (nullptr);
}

TEST (ListLook, FavouritesAreTheItemsWithTheBlackStar)
{
    // Only the first prefixed name counts as a favourite; the other prefix, a plain name and the
    // empty string do not.
    EXPECT_TRUE (VorlaneComboLookAndFeel::isFavouriteItem (juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 Pad"))));
    EXPECT_FALSE (VorlaneComboLookAndFeel::isFavouriteItem (juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86 Pad"))));
    EXPECT_FALSE (VorlaneComboLookAndFeel::isFavouriteItem ("Grand Convergences"));
    EXPECT_FALSE (VorlaneComboLookAndFeel::isFavouriteItem (""));

    VorlaneComboLookAndFeel look;
    EXPECT_EQ (look.getPopupMenuFont().getTypefaceName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 13.0f);
}

// The box's tooltip holds the whole text only while that text does not fit. It is checked after a
// full editor snapshot is drawn. `longName` is 60 copies of "Long " with the last space trimmed,
// so it is 299 characters.
TEST (ListLook, ANameCutShortShowsWholeAsTheBoxsTooltip)
{
    OpenEditor open;
    auto& categories = findTitled<juce::ComboBox> (*open.editor, "CATEGORY");
    auto& presets = findTitled<juce::ComboBox> (*open.editor, "PRESET");

    struct Case
    {
        juce::ComboBox& box;
        juce::String text;
        bool cutShort;
    };

    const auto longName = juce::String::repeatedString ("Long ", 60).trim();
    for (const auto& c : { Case { categories, "User", false }, Case { categories, "Luminous Filaments", true },
                           Case { presets, "Aurelium Thread", false }, Case { presets, longName, true } })
    {
        // Sets the shown text without notifying listeners, so only the displayed text changes.
        c.box.setText (c.text, juce::dontSendNotification);
        [[maybe_unused]] const auto drawn = open.editor->createComponentSnapshot (open.editor->getLocalBounds());
        EXPECT_EQ (c.box.getTooltip(), c.cutShort ? c.text : juce::String()) << c.text;
    }
}

// With scale s, the unscaled item width must lie above 0.8·width/s and at most (width − 40)/s. At
// 1180 that is 944 to 1140; at 885 with 0.75 it is 944 to about 1126.7; at 2360 with 2 it is 944
// to 1160.
TEST (ListLook, AListIsNoWiderThanTheWindowItOpensFrom)
{
    OpenEditor open;
    auto& presets = findTitled<juce::ComboBox> (*open.editor, "PRESET");
    auto& look = dynamic_cast<VorlaneComboLookAndFeel&> (presets.getLookAndFeel());
    const auto longName = juce::String::repeatedString ("Wide ", 60).trim();

    // The list is drawn at the window's scale: 1 at the design size, 0.75 at the smallest.
    for (const auto& [width, height, scale] : { std::tuple (1180, 720, 1.0f), std::tuple (885, 540, 0.75f),
                                                std::tuple (2360, 1440, 2.0f) })
    {
        open.editor->setSize (width, height);
        int itemWidth = 0, itemHeight = 0;
        // The options name the preset box as the target, which is how the look finds the window
        // the list opens from. Only `itemWidth` is checked; `itemHeight` is ignored.
        look.getIdealPopupMenuItemSizeWithOptions (longName, false, 20, itemWidth, itemHeight,
                                                   juce::PopupMenu::Options().withTargetComponent (&presets));
        EXPECT_LE ((float) itemWidth * scale, (float) width - 40.0f) << width;
        EXPECT_GT ((float) itemWidth * scale, (float) width * 0.8f) << width;

        // A short name keeps its own width.
        look.getIdealPopupMenuItemSizeWithOptions ("Pad", false, 20, itemWidth, itemHeight,
                                                   juce::PopupMenu::Options().withTargetComponent (&presets));
        // At every window size the short name stays under 120 wide.
        EXPECT_LT (itemWidth, 120) << width;
    }
}

TEST (AboutOverlay, SizesItsCardWithTheWindowWithinLimits)
{
    // Each case gives the card's expected bounds, roughly centred: at 1180 x 720 the 430 x 250
    // card sits at (375, 235). At 300 x 200 it shrinks to a 24 margin (300 − 48 = 252), while the
    // close button stays at its 885-wide size of 73 x 21.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> card;
        int closeWidth, closeHeight;
    };

    for (const auto& c : { Case { 885, 540, { 259, 164, 366, 213 }, 73, 21 }, Case { 1180, 720, { 375, 235, 430, 250 }, 86, 25 },
                           Case { 2360, 1440, { 890, 551, 581, 338 }, 116, 34 }, Case { 300, 200, { 24, 24, 252, 152 }, 73, 21 } })
    {
        // The overlay is given the look by reference, so the look is declared first and outlives
        // it.
        VorlaneButtonLookAndFeel look;
        AboutOverlay overlay (look);
        overlay.setSize (c.width, c.height);
        // `getCard` computes from the width and height alone; `setSize` is what makes the overlay
        // place its close button.
        EXPECT_EQ (AboutOverlay::getCard (c.width, c.height).bounds, c.card) << c.width;

        const auto close = overlay.getCloseButton().getBounds();
        EXPECT_EQ (close.getWidth(), c.closeWidth) << c.width;
        EXPECT_EQ (close.getHeight(), c.closeHeight) << c.width;
        EXPECT_NEAR (close.getCentreX(), c.card.getCentreX(), 1) << c.width;
        EXPECT_LE (close.getBottom(), c.card.getBottom()) << c.width;
    }
}

TEST (AboutOverlay, ShowsTheProjectsVersion)
{
    const auto version = juce::File (VORLANE_VERSION_FILE).loadFileAsString().trim();
    // Stops the test if the file is empty, so an empty version can never match.
    ASSERT_TRUE (version.isNotEmpty());
    EXPECT_EQ (AboutOverlay::getVersionLine(), "Version " + version);
}

TEST (AboutOverlay, ClosesOnAClickOutsideTheCardOrOnClose)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& about = findButton (editor, "ABOUT");
    auto& overlay = findTitled<AboutOverlay> (editor, "About Vorlane Merva");
    // Events below are given in the overlay's coordinates, using a card computed for the editor's
    // size.
    const auto card = AboutOverlay::getCard (editor.getWidth(), editor.getHeight()).bounds;

    click (about);
    // The inner corner is the bottom-right minus one: a rectangle excludes its right and bottom
    // edges, so the bottom-right point itself counts as outside.
    for (const auto& inside : { card.getTopLeft(), card.getCentre(), card.getBottomRight() - juce::Point<int> (1, 1) })
    {
        overlay.mouseUp (mouseAt (overlay, inside.toFloat()));
        EXPECT_TRUE (overlay.isVisible()) << inside.toString();
    }

    overlay.mouseUp (mouseAt (overlay, card.getBottomRight().toFloat()));
    EXPECT_FALSE (overlay.isVisible());
    // After closing, the ABOUT button sits above the overlay in child order, so it is in front of
    // it.
    EXPECT_GT (editor.getIndexOfChildComponent (&about), editor.getIndexOfChildComponent (&overlay));

    click (about);
    EXPECT_TRUE (overlay.isVisible());
    click (overlay.getCloseButton());
    EXPECT_FALSE (overlay.isVisible());
}
