// The window's layout at the limits, the default and odd sizes, the two painted panels, and the
// snapshots of the whole window.
#include "editor/EditorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;
using RF = juce::Rectangle<float>;

/** Every value below was worked out by hand from the layout rules in single precision: s = W /
    1000 as a float (0.8f is 0.800000011920929, 1.92f is 1.91999995708466, 1.111f is
    1.11099994182587), m = int(10 s), leftW = int(230 s), each float sum in the order the rules
    write it and truncated only where the rules truncate. For example at 1920 x 1080:
    m = int(19.2) = 19, leftW = int(441.6) = 441, logo x = int(9.6 + 19) = 28, logo width =
    int(441 - 19.2) = 421; the right area starts at 441 + 38 = 479 and is 1920 - 479 - 19 = 1422
    wide; knobArea height = int(3 (48 + 124.8) + 38.4) = int(556.8) = 556 at y = 1080 - 19 - 556
    = 505; knob = 124.8, gap = 38.4, cx = 479 + 711 = 1190, startX = 1190 - (76.8 + 374.4) / 2
    = 964.4, so columns at int(964.4) = 964, int(1127.6) = 1127, int(1290.8) = 1290 and rows at
    505, int(687.4) = 687, int(869.8) = 869, labels at int(869.8 - 28.8) = 841 for the third. */
struct LayoutCase
{
    int width, height;
    R logo, info, group, list, save, refresh, zorv, display;
    int knobX[3], knobY[3], labelY[3], knobSide, labelHeight;
    RF leftPanel, rightPanel;
};

const LayoutCase layoutCases[] = {
    // The reference size, s = 1.
    { 1000, 600, { 15, 15, 220, 60 }, { 15, 80, 220, 20 }, { 10, 110, 230, 430 }, { 15, 130, 220, 400 },
        { 15, 550, 108, 30 }, { 127, 550, 108, 30 }, { 550, 20, 140, 40 }, { 260, 90, 720, 180 },
        { 502, 587, 672 }, { 300, 395, 490 }, { 285, 380, 475 }, 65, 15,
        { 10.0f, 10.0f, 230.0f, 580.0f }, { 250.0f, 10.0f, 740.0f, 580.0f } },
    // The minimum, s = 0.8.
    { 800, 600, { 12, 12, 176, 48 }, { 12, 64, 176, 16 }, { 8, 88, 184, 464 }, { 12, 104, 176, 440 },
        { 12, 560, 86, 24 }, { 101, 560, 86, 24 }, { 440, 16, 112, 32 }, { 208, 72, 576, 264 },
        { 402, 470, 538 }, { 360, 436, 512 }, { 348, 424, 500 }, 52, 12,
        { 8.0f, 8.0f, 184.0f, 584.0f }, { 200.0f, 8.0f, 592.0f, 584.0f } },
    // The maximum, s = 1.92.
    { 1920, 1080, { 28, 28, 421, 115 }, { 28, 153, 421, 38 }, { 19, 211, 441, 753 }, { 28, 249, 421, 695 },
        { 28, 984, 206, 57 }, { 242, 984, 206, 57 }, { 1056, 38, 268, 76 }, { 498, 172, 1384, 276 },
        { 964, 1127, 1290 }, { 505, 687, 869 }, { 476, 658, 841 }, 124, 28,
        { 19.2f, 19.2f, 441.0f, 1041.6f }, { 479.4f, 19.2f, 1421.4f, 1041.6f } },
    // Tall: the scale of 800 wide; the knobs follow the bottom edge, the list and display grow.
    { 800, 1080, { 12, 12, 176, 48 }, { 12, 64, 176, 16 }, { 8, 88, 184, 944 }, { 12, 104, 176, 920 },
        { 12, 1040, 86, 24 }, { 101, 1040, 86, 24 }, { 440, 16, 112, 32 }, { 208, 72, 576, 744 },
        { 402, 470, 538 }, { 840, 916, 992 }, { 828, 904, 980 }, 52, 12,
        { 8.0f, 8.0f, 184.0f, 1064.0f }, { 200.0f, 8.0f, 592.0f, 1064.0f } },
    // Wide and low: the knobs take all the height below the header, the display none, and the
    // third row (124 high at 498) reaches 22 pixels past the bottom.
    { 1920, 600, { 28, 28, 421, 115 }, { 28, 153, 421, 38 }, { 19, 211, 441, 273 }, { 28, 249, 421, 215 },
        { 28, 504, 206, 57 }, { 242, 504, 206, 57 }, { 1056, 38, 268, 76 }, { 498, 153, 1384, 0 },
        { 964, 1127, 1290 }, { 134, 316, 498 }, { 105, 287, 470 }, 124, 28,
        { 19.2f, 19.2f, 441.0f, 561.6f }, { 479.4f, 19.2f, 1421.4f, 561.6f } },
    // An odd size, s = 1.111: m = 11, leftW = int(255.53) = 255, logo x = int(5.555 + 11) = 16,
    // refresh x = int((16.555 + 121) + 2.222) = 139, knobArea = (277, 444, 823, 322), knob
    // = 72.215, startX = 688 - 130.5445 = 557.4555, display (288, 99, 801, 312).
    { 1111, 777, { 16, 16, 243, 66 }, { 16, 88, 243, 22 }, { 11, 122, 255, 588 }, { 16, 144, 243, 554 },
        { 16, 721, 118, 33 }, { 139, 721, 118, 33 }, { 611, 22, 155, 44 }, { 288, 99, 801, 312 },
        { 557, 651, 746 }, { 444, 549, 655 }, { 427, 532, 638 }, 72, 16,
        { 11.11f, 11.11f, 255.0f, 754.78f }, { 277.22f, 11.11f, 822.67f, 754.78f } },
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

/** Pixels on either side of each edge of a painted panel, away from its rounded corners: the
    ones wholly outside show the window background, the ones wholly inside the panel colour. */
void expectPanel (const juce::Image& image, RF panel, const char* which)
{
    const auto background = juce::Colour (0xFF121212);
    const auto panelColour = juce::Colour (0xFF1E1E1E);
    const int midX = (int) panel.getCentreX();
    const int midY = (int) panel.getCentreY();

    const int outsideLeft = (int) std::floor (panel.getX()) - 1;
    const int insideLeft = (int) std::ceil (panel.getX());
    const int insideRight = (int) std::floor (panel.getRight()) - 1;
    const int outsideRight = (int) std::ceil (panel.getRight());
    const int outsideTop = (int) std::floor (panel.getY()) - 1;
    const int insideTop = (int) std::ceil (panel.getY());
    const int insideBottom = (int) std::floor (panel.getBottom()) - 1;
    const int outsideBottom = (int) std::ceil (panel.getBottom());

    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (image, outsideLeft, midY), background, 0)) << which << " left";
    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (image, insideLeft, midY), panelColour, 0)) << which << " left";
    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (image, insideRight, midY), panelColour, 0)) << which << " right";
    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (image, outsideRight, midY), background, 0)) << which << " right";
    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (image, midX, outsideTop), background, 0)) << which << " top";
    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (image, midX, insideTop), panelColour, 0)) << which << " top";
    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (image, midX, insideBottom), panelColour, 0)) << which << " bottom";
    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (image, midX, outsideBottom), background, 0)) << which << " bottom";
}
} // namespace

class EditorLayout : public EditorWindowTest,
                     public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (EditorLayout, PlacesEveryChildAndPaintsThePanels)
{
    const auto& c = GetParam();
    processor.uiWidth = c.width;
    processor.uiHeight = c.height;
    auto& e = openEditor();
    ASSERT_EQ (e.getWidth(), c.width);
    ASSERT_EQ (e.getHeight(), c.height);

    EXPECT_EQ (Access::logoButton (e).getBounds(), c.logo);
    EXPECT_EQ (Access::infoButton (e).getBounds(), c.info);
    EXPECT_EQ (Access::presetGroup (e).getBounds(), c.group);
    EXPECT_EQ (Access::presetListBox (e).getBounds(), c.list);
    EXPECT_EQ (Access::saveButton (e).getBounds(), c.save);
    EXPECT_EQ (Access::refreshButton (e).getBounds(), c.refresh);
    EXPECT_EQ (Access::zorvButton (e).getBounds(), c.zorv);
    EXPECT_EQ (Access::visualizer (e).getBounds(), c.display);
    EXPECT_EQ (Access::aboutOverlay (e).getBounds(), R (0, 0, c.width, c.height));

    const auto knobs = Access::knobs (e);

    for (int i = 0; i < 9; ++i)
    {
        const int row = i / 3, column = i % 3;
        EXPECT_EQ (knobs[(size_t) i].slider.getBounds(), R (c.knobX[column], c.knobY[row], c.knobSide, c.knobSide)) << "knob " << i;
        EXPECT_EQ (knobs[(size_t) i].label.getBounds(), R (c.knobX[column], c.labelY[row], c.knobSide, c.labelHeight)) << "label " << i;
    }

    // The background and panels alone, without the children over them.
    const auto painted = e.createComponentSnapshot (e.getLocalBounds(), false, 1.0f);
    expectPanel (painted, c.leftPanel, "left panel");
    expectPanel (painted, c.rightPanel, "right panel");
    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (painted, 0, 0), juce::Colour (0xFF121212), 0));

    editortest::snapshot (e, "window");
}

INSTANTIATE_TEST_SUITE_P (Sizes, EditorLayout, ::testing::ValuesIn (layoutCases),
    [] (const ::testing::TestParamInfo<LayoutCase>& info)
    { return std::to_string (info.param.width) + "x" + std::to_string (info.param.height); });

TEST_F (EditorWindowTest, RelaysOutOnEveryResizeFromScratch)
{
    // Going through other sizes and back leaves no trace: 800 x 600 after 1920 x 1080 is laid
    // out exactly as when opened there.
    processor.uiWidth = 1920;
    processor.uiHeight = 1080;
    auto& e = openEditor();
    e.setSize (800, 600);

    EXPECT_EQ (Access::logoButton (e).getBounds(), R (12, 12, 176, 48));
    EXPECT_EQ (Access::presetListBox (e).getBounds(), R (12, 104, 176, 440));
    EXPECT_EQ (Access::visualizer (e).getBounds(), R (208, 72, 576, 264));
    EXPECT_EQ (Access::knobs (e)[8].slider.getBounds(), R (538, 512, 52, 52));
    EXPECT_EQ (Access::aboutOverlay (e).getBounds(), R (0, 0, 800, 600));
}
