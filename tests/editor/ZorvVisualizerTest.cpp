// The step display in a real window: the mouse-to-(step, level) mapping and the painted bars.
#include "editor/EditorTestSupport.h"

#include "editor/ZorvVisualizer.h"

#include <optional>
#include <utility>
#include <vector>

using namespace editortest;

namespace
{
using Report = std::pair<int, float>;

// 720 x 180 with 16 steps: columns 45 pixels wide, bar i covers x = 45 i + 1 up to 45 i + 44.
constexpr int displayWidth = 720;
constexpr int displayHeight = 180;
constexpr int numSteps = 16;
constexpr int columnWidth = displayWidth / numSteps;

int barCentre (int step) { return columnWidth * step + columnWidth / 2; }

class StepDisplayTest : public ::testing::Test
{
protected:
    StepDisplayTest()
    {
        display.setSize (displayWidth, displayHeight);
        display.pattern.assign (numSteps, 0.5f);
        display.onStepChanged = [this] (int step, float level)
        { reports.emplace_back (step, level); };
    }

    ZorvVisualizer display;
    std::vector<Report> reports;
};

//==============================================================================
TEST_F (StepDisplayTest, MapsPressesAndDragsToStepAndLevel)
{
    struct Case
    {
        const char* what;
        juce::Point<float> press;
        std::optional<juce::Point<float>> dragTo; // the report checked is the last one
        int step;
        float level;
    };

    // step = trunc (x / 45) clamped to 0..15; level = 1 - y / 180, clamped to 0..1, then
    // below 0.05 -> 0 and above 0.95 -> 1, all in float.
    const Case cases[] = {
        { "middle of column 2", { 100.0f, 90.0f }, {}, 2, 0.5f },
        { "first pixel of column 1", { 45.0f, 90.0f }, {}, 1, 0.5f },
        { "last half pixel of column 0", { 44.5f, 90.0f }, {}, 0, 0.5f },
        { "last pixel", { 719.0f, 90.0f }, {}, 15, 0.5f },
        { "near the top snaps to full", { 100.0f, 5.0f }, {}, 2, 1.0f },                // 0.972
        { "just above 0.95 snaps to full", { 100.0f, 8.0f }, {}, 2, 1.0f },             // 0.956
        { "0.95 itself is kept", { 100.0f, 9.0f }, {}, 2, 0.95f },                      // 9/180 rounds to 0.05f, 1 - 0.05f to 0.95f
        { "just below 0.95 is kept", { 100.0f, 10.0f }, {}, 2, 1.0f - 10.0f / 180.0f }, // 0.944
        { "just above 0.05 is kept", { 100.0f, 171.0f }, {}, 2, 1.0f - 0.95f },         // 171/180 rounds to 0.95f
        { "just below 0.05 snaps to silence", { 100.0f, 172.0f }, {}, 2, 0.0f },        // 0.044
        { "near the bottom snaps to silence", { 100.0f, 175.0f }, {}, 2, 0.0f },        // 0.028
        { "drag above the top edge", { 100.0f, 90.0f }, { { 100.0f, -20.0f } }, 2, 1.0f },
        { "drag below the bottom edge", { 100.0f, 90.0f }, { { 100.0f, 200.0f } }, 2, 0.0f },
        { "drag just past the left edge", { 100.0f, 90.0f }, { { -30.0f, 90.0f } }, 0, 0.5f },     // trunc (-0.67) = 0
        { "drag a column past the left edge", { 100.0f, 90.0f }, { { -50.0f, 90.0f } }, 0, 0.5f }, // -1 clamped
        { "drag onto the right edge", { 100.0f, 90.0f }, { { 720.0f, 90.0f } }, 15, 0.5f },        // 16 clamped
        { "drag past the right edge", { 100.0f, 90.0f }, { { 800.0f, 90.0f } }, 15, 0.5f },
        { "drag past a corner", { 100.0f, 90.0f }, { { -30.0f, -20.0f } }, 0, 1.0f },
        { "drag to another column", { 100.0f, 90.0f }, { { 300.0f, 45.0f } }, 6, 0.75f },
    };

    DesktopWindow window (display);
    const auto patternBefore = display.pattern;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reports.clear();

        mouseDown (display, c.press);

        if (c.dragTo)
            mouseDrag (display, *c.dragTo);

        mouseUp (display, c.dragTo.value_or (c.press));

        // One report per press and per drag event; the release adds none.
        ASSERT_EQ (reports.size(), c.dragTo ? 2u : 1u);
        EXPECT_EQ (reports.back().first, c.step);
        EXPECT_EQ (reports.back().second, c.level);
    }

    // Edits are only reported: the display shows its owner's copy of the pattern.
    EXPECT_EQ (display.pattern, patternBefore);
}

TEST_F (StepDisplayTest, ColumnsMatchThePaintedBarsWhenTheWidthDoesNotDivide)
{
    // 100 / 3 is 33.333332f. A press at exactly one or two column widths is the first pixel of
    // the next bar's column, x / columnWidth being exactly 1 or 2 in float.
    display.setSize (100, displayHeight);
    display.pattern.assign (3, 0.5f);
    DesktopWindow window (display);

    const auto column = 100.0f / 3.0f;

    const std::pair<float, int> cases[] = { { column, 1 }, { 2.0f * column, 2 }, { 99.0f, 2 } };

    for (const auto& [x, step] : cases)
    {
        reports.clear();
        click (display, { x, 90.0f });
        ASSERT_EQ (reports.size(), 1u) << "x = " << x;
        EXPECT_EQ (reports.front().first, step) << "x = " << x;
    }
}

TEST_F (StepDisplayTest, ReportsNothingWithoutPatternCallbackOrArea)
{
    {
        SCOPED_TRACE ("empty pattern");
        display.pattern.clear();
        DesktopWindow window (display);
        mouseDown (display, { 100.0f, 90.0f });
        mouseDrag (display, { 200.0f, 50.0f });
        mouseUp (display, { 200.0f, 50.0f });
        EXPECT_TRUE (reports.empty());
    }

    {
        SCOPED_TRACE ("no callback");
        display.pattern.assign (numSteps, 0.5f);
        display.onStepChanged = nullptr;
        DesktopWindow window (display);
        click (display, { 100.0f, 90.0f });

        // Nothing to report to, and the display's copy of the pattern is not its to change.
        EXPECT_EQ (display.pattern, std::vector<float> (numSteps, 0.5f));
    }

    // With no height (or width) the quotients are infinite or NaN; nothing may be reported,
    // least of all a NaN level.
    display.onStepChanged = [this] (int step, float level)
    { reports.emplace_back (step, level); };

    for (const auto& size : { juce::Point<int> (720, 0), juce::Point<int> (0, 180), juce::Point<int> (0, 0) })
    {
        display.setSize (size.x, size.y);

        for (const auto y : { -5.0f, 0.0f, 5.0f })
            display.handleStepMouse (10.0f, y);

        EXPECT_TRUE (reports.empty()) << size.x << " x " << size.y;
    }
}

//==============================================================================
class StepDisplayPaintTest : public StepDisplayTest
{
protected:
    StepDisplayPaintTest()
    {
        // Steps 0..4 show the cases of the drawing rules; the rest are plain active bars.
        display.pattern = { 1.0f, 0.5f, 0.01f, 0.02f, 0.0f };
        display.pattern.resize (numSteps, 0.75f);
    }

    const juce::Colour background{ 0xFF111111 };
};

TEST_F (StepDisplayPaintTest, DrawsEachStepByItsLevel)
{
    DesktopWindow window (display);
    const auto image = snapshot (display);

    // Bars are the accent, 00BFFF, at alpha 0.5 + 0.5 level: 1 is FF, 0.75 is BF, 0.51 is 82.
    const juce::Colour accent (0xFF00BFFF);
    const juce::Colour restStep (0xFF222222);

    struct Probe
    {
        const char* what;
        int x, y;
        juce::Colour expected;
    };

    // Bars rise from the bottom edge to level x 180; rests are a stub of the bottom 18 pixels.
    const Probe probes[] = {
        { "full bar, accent at alpha 1", barCentre (0), 90, accent },
        { "full bar, top row", barCentre (0), 1, accent },
        { "full bar, first pixel", 1, 90, accent },
        { "full bar, last pixel", 43, 90, accent },
        { "gap after the full bar", 44, 90, background },
        { "gap before the next bar", 45, 90, background },
        { "half bar, accent at alpha 0.75", barCentre (1), 135, composite (juce::Colour (0xBF00BFFF), background) },
        { "above the half bar", barCentre (1), 85, background },
        { "0.01 is a rest stub", barCentre (2), 170, restStep },
        { "above the rest stub", barCentre (2), 155, background },
        { "0.02 is a bar 3.6 pixels high, alpha 0.51", barCentre (3), 178, composite (juce::Colour (0x8200BFFF), background) },
        { "above the 0.02 bar", barCentre (3), 170, background },
        { "a 0 level is a rest stub", barCentre (4), 170, restStep },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (coloursMatch (pixelAt (image, p.x, p.y), p.expected)) << p.what;

    // The background's corners are rounded: the very corner pixel is not fully covered.
    EXPECT_LT (pixelAt (image, 0, 0).getAlpha(), 0xff);
    EXPECT_TRUE (coloursMatch (pixelAt (image, 0, 90), background));
}

TEST_F (StepDisplayPaintTest, HighlightsTheCurrentStepOnly)
{
    DesktopWindow window (display);
    const auto unhighlighted = display.createComponentSnapshot (display.getLocalBounds());

    // An outline of white at alpha 0.6, 1 pixel thick, centred on the column's left edge at
    // 45 i + 1: it covers half of that pixel, which gives 0.3 of white (4C) over the background.
    const auto outline = composite (juce::Colour (0x4CFFFFFF), background);

    struct Case
    {
        int currentStep;
        int probeY;
        juce::Colour bar;
    };

    const Case cases[] = {
        { 1, 135, composite (juce::Colour (0xBFFFFFFF), background) }, // active: white at 0.5 + 0.5 v
        { 4, 170, composite (juce::Colour (0x80808080), background) }, // rest: grey stub at 0.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.currentStep);
        display.currentStep = c.currentStep;
        const auto image = snapshot (display, "step" + juce::String (c.currentStep));

        const auto left = columnWidth * c.currentStep + 1;
        EXPECT_TRUE (coloursMatch (pixelAt (image, barCentre (c.currentStep), c.probeY), c.bar)) << "bar";
        EXPECT_TRUE (coloursMatch (pixelAt (image, left, 60), outline, 8)) << "outline, left edge";
        EXPECT_TRUE (coloursMatch (pixelAt (image, left + 42, 60), outline, 8)) << "outline, right edge";
        EXPECT_TRUE (coloursMatch (pixelAt (image, barCentre (c.currentStep), 40), background)) << "inside the outline";

        // Nothing outside the current column changes.
        for (int x = 0; x < displayWidth; ++x)
            if (x < left - 2 || x > left + 44)
                for (const auto y : { 1, 60, 170, 178 })
                    ASSERT_EQ (image.getPixelAt (x, y), unhighlighted.getPixelAt (x, y)) << x << ", " << y;
    }

    // A current step outside the pattern highlights nothing.
    for (const auto outside : { -1, numSteps, 100 })
    {
        display.currentStep = outside;
        const auto image = display.createComponentSnapshot (display.getLocalBounds());

        for (int y = 0; y < displayHeight; ++y)
            for (int x = 0; x < displayWidth; ++x)
                ASSERT_EQ (image.getPixelAt (x, y), unhighlighted.getPixelAt (x, y)) << outside << ": " << x << ", " << y;
    }
}

TEST_F (StepDisplayPaintTest, ShowsNoDataForAnEmptyPattern)
{
    display.pattern.clear();
    display.currentStep = 3;
    DesktopWindow window (display);
    const auto image = snapshot (display);

    // White text, centred in the whole display; no bars, stubs or outline anywhere else.
    const auto ink = inkBounds (image, display.getLocalBounds().reduced (4), background);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), displayWidth / 2, 2);
    EXPECT_NEAR (ink.getCentreY(), displayHeight / 2, 4);
    EXPECT_LT (ink.getWidth(), 120);
    EXPECT_LT (ink.getHeight(), 24);

    const auto brightest = strongestInk (image, ink, background);
    EXPECT_EQ (brightest.getRed(), brightest.getGreen());
    EXPECT_EQ (brightest.getGreen(), brightest.getBlue());
    EXPECT_GE (brightest.getRed(), 0xc0);
}
} // namespace
