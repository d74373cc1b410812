// The about overlay in a real window: where the panel and its children go, what it paints, and
// that only its OK button closes it.
#include "editor/EditorTestSupport.h"

#include "editor/AboutOverlay.h"

#include <cmath>

using namespace editortest;

namespace
{
// The overlay's colours, ARGB.
const juce::Colour dimming (0xD9000000);   // black at 0.85
const juce::Colour panelFill (0xFF191919); // the panel colour 1E1E1E darkened by 0.2: 30 / 1.2 = 25
const juce::Colour accent (0xFF00BFFF);
const juce::Colour white (0xFFFFFFFF);
const juce::Colour grey (0xFF808080);
const juce::Colour black (0xFF000000);

juce::HyperlinkButton* findLink (juce::Component& root, const juce::String& url)
{
    return findDescendant<juce::HyperlinkButton> (root, [&url] (juce::HyperlinkButton& b)
        { return b.getURL().toString (false) == url; });
}

const char* const licenseUrl = "https://www.gnu.org/licenses/agpl-3.0.html";
const char* const frameworkUrl = "https://juce.com";

bool regionsEqual (const juce::Image& a, juce::Point<int> originA, const juce::Image& b, juce::Point<int> originB, juce::Point<int> size)
{
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (a.getPixelAt (originA.x + x, originA.y + y) != b.getPixelAt (originB.x + x, originB.y + y))
                return false;

    return true;
}

//==============================================================================
TEST (AboutOverlayTest, CentresThePanelAtEverySize)
{
    struct Case
    {
        int width, height;
        float panelX, panelY; // (size - panel) / 2, unrounded: where the panel is painted
        int childX, childY;   // the same by integer division: the children's origin
    };

    const Case cases[] = {
        { 800, 600, 150.0f, 160.0f, 150, 160 },   // the editor's minimum
        { 1000, 600, 250.0f, 160.0f, 250, 160 },  // its default
        { 1920, 1080, 710.0f, 400.0f, 710, 400 }, // its maximum
        { 1003, 601, 251.5f, 160.5f, 251, 160 },  // odd width and height
    };

    for (const auto& c : cases)
    {
        const auto sizeName = juce::String (c.width) + "x" + juce::String (c.height);
        SCOPED_TRACE (sizeName);

        AboutOverlay overlay;
        overlay.setSize (c.width, c.height);
        DesktopWindow window (overlay);
        const auto image = snapshot (overlay, sizeName);

        auto* ok = findButton<juce::TextButton> (overlay, "OK");
        auto* license = findLink (overlay, licenseUrl);
        auto* framework = findLink (overlay, frameworkUrl);
        ASSERT_TRUE (ok != nullptr && license != nullptr && framework != nullptr);

        EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (c.childX + 350, c.childY + 235, 80, 25));
        EXPECT_EQ (license->getBounds(), juce::Rectangle<int> (c.childX + 120, c.childY + 145, 150, 20));
        EXPECT_EQ (framework->getBounds(), juce::Rectangle<int> (c.childX + 20, c.childY + 235, 120, 25));

        // A point relative to the painted panel.
        const auto inPanel = [&] (float dx, float dy)
        { return pixelAt (image, (int) (c.panelX + dx), (int) (c.panelY + dy)); };

        EXPECT_TRUE (coloursMatch (pixelAt (image, 2, 2), dimming, 1)) << "dimmed corner";
        EXPECT_TRUE (coloursMatch (pixelAt (image, c.width - 3, c.height - 3), dimming, 1)) << "dimmed corner";
        EXPECT_TRUE (coloursMatch (inPanel (300.0f, 200.0f), panelFill, 1)) << "panel";
        EXPECT_TRUE (coloursMatch (inPanel (30.0f, 80.0f), accent, 1)) << "badge";

        // The 2-pixel black border straddles the panel's edge; just beyond it the dimming shows,
        // just inside it the panel's fill.
        const auto left = (int) std::floor (c.panelX), top = (int) std::floor (c.panelY);
        const auto right = (int) std::ceil (c.panelX + 500.0f), bottom = (int) std::ceil (c.panelY + 280.0f);
        const auto midY = (int) c.panelY + 140, midX = (int) c.panelX + 250;

        EXPECT_TRUE (coloursMatch (pixelAt (image, left - 2, midY), dimming, 1)) << "left of the panel";
        EXPECT_TRUE (coloursMatch (pixelAt (image, left + 3, midY), panelFill, 1)) << "inside the left edge";
        EXPECT_TRUE (coloursMatch (pixelAt (image, right + 1, midY), dimming, 1)) << "right of the panel";
        EXPECT_TRUE (coloursMatch (pixelAt (image, right - 4, midY), panelFill, 1)) << "inside the right edge";
        EXPECT_TRUE (coloursMatch (pixelAt (image, midX, top - 2), dimming, 1)) << "above the panel";
        EXPECT_TRUE (coloursMatch (pixelAt (image, midX, bottom + 1), dimming, 1)) << "below the panel";
    }
}

TEST (AboutOverlayTest, PaintsAtOddWidthHalfAPixelRightOfTheChildren)
{
    // At 1002 the panel starts at 251; at 1003 at 251.5, while the children stay at 251.
    AboutOverlay even, odd;
    even.setSize (1002, 600);
    odd.setSize (1003, 600);

    juce::Image evenImage, oddImage;
    {
        DesktopWindow window (even);
        evenImage = snapshot (even, "1002");
    }
    {
        DesktopWindow window (odd);
        oddImage = snapshot (odd, "1003");
    }

    ASSERT_EQ (findLink (even, licenseUrl)->getX(), 371);
    ASSERT_EQ (findLink (odd, licenseUrl)->getX(), 371);

    // The border's left stroke covers 250..252 at 1002, exactly two pixels; at 1003 it covers
    // 250.5..252.5, so pixel 250 is only half covered.
    EXPECT_TRUE (coloursMatch (pixelAt (evenImage, 250, 300), black, 1));
    const auto halfCovered = pixelAt (oddImage, 250, 300);
    EXPECT_GT (halfCovered.getAlpha(), dimming.getAlpha() + 4);
    EXPECT_LT (halfCovered.getAlpha(), 0xff - 4);

    // The text boxes are rounded to whole pixels: 251.5 + 120 = 371.5 goes to 372, so every
    // text at 1003 is the text at 1002 moved one pixel right, unblurred.
    struct Box
    {
        const char* what;
        int x, y, width, height; // relative to the panel
    };

    const Box boxes[] = {
        { "title", 120, 20, 360, 30 },
        { "credit", 120, 50, 360, 25 },
        { "description", 120, 75, 360, 50 },
        { "licensed under", 120, 125, 360, 20 },
        { "letter i (inside the badge, which is not rounded)", 45, 55, 30, 50 },
    };

    for (const auto& b : boxes)
        EXPECT_TRUE (regionsEqual (evenImage, { 251 + b.x, 160 + b.y + 1 }, oddImage, { 252 + b.x, 160 + b.y + 1 }, { b.width, b.height - 2 }))
            << b.what;
}

TEST (AboutOverlayTest, DrawsEachTextInItsBoxAndColour)
{
    AboutOverlay overlay;
    overlay.setSize (1000, 600);
    DesktopWindow window (overlay);
    const auto image = snapshot (overlay);

    constexpr int px = 250, py = 160;

    struct Text
    {
        const char* what;
        juce::Rectangle<int> box; // relative to the panel
        juce::Colour ground, colour;
        int tolerance; // small text does not fully cover any pixel
    };

    const Text texts[] = {
        { "title, bold 20", { 120, 20, 360, 30 }, panelFill, white, 8 },
        { "credit line, 15", { 120, 50, 360, 25 }, panelFill, white, 12 },
        { "description, grey 13", { 120, 75, 360, 50 }, panelFill, grey, 16 },
        { "licensed under, white 13", { 120, 125, 360, 20 }, panelFill, white, 24 },
        { "footer, grey at 0.5, 10", { 10, 260, 480, 20 }, panelFill, composite (juce::Colour (0x80808080), panelFill), 16 },
        { "letter i, black at 0.3 on the badge", { 50, 60, 20, 40 }, accent, composite (juce::Colour (0x4C000000), accent), 2 },
    };

    for (const auto& t : texts)
    {
        SCOPED_TRACE (t.what);
        const auto box = t.box.translated (px, py);
        const auto ink = inkBounds (image, box, t.ground);
        ASSERT_FALSE (ink.isEmpty());

        const auto strongest = strongestInk (image, ink, t.ground);
        EXPECT_TRUE (coloursMatch (strongest, t.colour, t.tolerance));

        // Grey text never gets brighter than its grey.
        if (t.colour.getRed() < 0xc0)
            EXPECT_LE (strongest.getRed(), t.colour.getRed() + 2);
    }

    // Top-left texts start at their box's corner.
    for (const auto& t : { texts[0], texts[1], texts[2], texts[3] })
    {
        SCOPED_TRACE (t.what);
        const auto ink = inkBounds (image, t.box.translated (px, py), t.ground);
        EXPECT_LE (ink.getX() - (px + t.box.getX()), 3);
        EXPECT_LE (ink.getY() - (py + t.box.getY()), 8);
    }

    // The description's three lines: text, an empty line, text.
    const auto description = inkBounds (image, { px + 120, py + 75, 360, 50 }, panelFill);
    EXPECT_GE (description.getHeight(), 2 * 13);
    EXPECT_TRUE (inkBounds (image, { px + 120, py + 75 + 15, 360, 10 }, panelFill).isEmpty());

    // The footer and the letter are centred in their boxes.
    const auto footer = inkBounds (image, { px + 10, py + 260, 480, 20 }, panelFill);
    EXPECT_NEAR (footer.getCentreX(), px + 250, 2);
    EXPECT_NEAR (footer.getCentreY(), py + 270, 3);
    const auto letter = inkBounds (image, { px + 20, py + 40, 80, 80 }, accent);
    EXPECT_NEAR (letter.getCentreX(), px + 60, 2);
    EXPECT_NEAR (letter.getCentreY(), py + 80, 4);

    // Both links in white at 0.6 (99); the OK button has no fill of its own.
    const auto linkText = composite (juce::Colour (0x99FFFFFF), panelFill);

    for (const auto* url : { licenseUrl, frameworkUrl })
    {
        auto* link = findLink (overlay, url);
        ASSERT_NE (link, nullptr) << url;
        const auto ink = inkBounds (image, link->getBounds(), panelFill);
        ASSERT_FALSE (ink.isEmpty()) << url;
        EXPECT_TRUE (coloursMatch (strongestInk (image, ink, panelFill), linkText, 12)) << url;
    }

    EXPECT_TRUE (findLink (overlay, licenseUrl)->getButtonText().contains ("AGPL"));
    EXPECT_EQ (findLink (overlay, frameworkUrl)->getButtonText(), "Made with JUCE");
    EXPECT_TRUE (coloursMatch (pixelAt (image, px + 360, py + 247), panelFill, 1)) << "inside OK, left of its text";
}

//==============================================================================
TEST (AboutOverlayTest, OnlyOkClosesItAndNothingBeneathGetsAClick)
{
    // As in the editor: something clickable underneath, the overlay added last over all of it.
    juce::Component window;
    juce::TextButton beneath ("beneath");
    AboutOverlay overlay;
    int beneathClicks = 0;
    beneath.onClick = [&]
    { ++beneathClicks; };

    window.setSize (1000, 600);
    window.addAndMakeVisible (beneath);
    window.addAndMakeVisible (overlay);
    beneath.setBounds (window.getLocalBounds());
    overlay.setBounds (window.getLocalBounds());

    DesktopWindow desktop (window);
    const auto shown = snapshot (window, "shown");

    constexpr float px = 250.0f, py = 160.0f;
    const juce::Point<float> elsewhere[] = {
        { 20.0f, 20.0f },             // the dimmed area
        { 980.0f, 580.0f },           // the dimmed area, other corner
        { px + 300.0f, py + 200.0f }, // the panel
        { px + 60.0f, py + 80.0f },   // the badge
        { px + 200.0f, py + 30.0f },  // the title
        { px + 250.0f, py + 270.0f }, // the footer
        { px + 345.0f, py + 247.0f }, // just left of OK
    };

    for (const auto& p : elsewhere)
    {
        click (window, p);
        EXPECT_TRUE (overlay.isVisible()) << p.toString();
    }

    EXPECT_EQ (beneathClicks, 0);

    const auto okCentre = juce::Point<float> (px + 390.0f, py + 247.0f);
    click (window, okCentre);
    EXPECT_FALSE (overlay.isVisible());

    // Hidden, it no longer stands in the way.
    click (window, { 20.0f, 20.0f });
    EXPECT_EQ (beneathClicks, 1);

    // Shown again it looks exactly as before, and OK closes it again.
    overlay.setVisible (true);
    overlay.toFront (true);
    const auto again = snapshot (window, "shownAgain");
    EXPECT_TRUE (regionsEqual (shown, {}, again, {}, { 1000, 600 }));

    click (window, okCentre);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (beneathClicks, 1);
}
} // namespace
