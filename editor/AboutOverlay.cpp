/*
 * Draws the about panel and places its three buttons: paint dims the whole overlay, then draws a
 * 500 x 280 rounded panel centred in it, with an icon disc and text lines, and resized puts the OK
 * button and two links at fixed offsets from the same centred origin. Both take that origin from
 * the overlay's current size, so the painted panel and its children move together at any editor
 * size. The OK button only hides the overlay; its owner shows it again.
 */
#include "editor/AboutOverlay.h"

#include "editor/Palette.h"

namespace
{
// Every offset in paint and resized assumes this size; the farthest, the footer box at 10 + 480
// and 260 + 20, ends exactly at the panel's edges.
constexpr int panelWidth = 500;
constexpr int panelHeight = 280;

const char* const developerName = "Quorvane Audio Team";
const char* const licenseUrl = "https://www.gnu.org/licenses/agpl-3.0.html";
const char* const frameworkUrl = "https://juce.com";

juce::Font plainFont (float height) { return juce::Font (juce::FontOptions().withHeight (height)); }

juce::Font boldFont (float height) { return juce::Font (juce::FontOptions().withHeight (height).withStyle ("Bold")); }
} // namespace

AboutOverlay::AboutOverlay()
{
    closeButton.setButtonText ("OK");
    closeButton.setColour (juce::TextButton::buttonColourId, Palette::transparent());
    closeButton.onClick = [this]
    { setVisible (false); };

    licenseLink.setButtonText ("GNU AGPL v3");
    licenseLink.setURL (juce::URL (licenseUrl));
    licenseLink.setColour (juce::HyperlinkButton::textColourId, Palette::white().withAlpha (0.6f));

    frameworkLink.setButtonText ("Made with JUCE");
    frameworkLink.setURL (juce::URL (frameworkUrl));
    frameworkLink.setColour (juce::HyperlinkButton::textColourId, Palette::white().withAlpha (0.6f));

    addAndMakeVisible (closeButton);
    addAndMakeVisible (licenseLink);
    addAndMakeVisible (frameworkLink);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    // The panel is centred without rounding, so at an odd size it sits half a pixel off the
    // children's whole-pixel origin (see resized()); the text boxes snap to whole pixels.
    const auto panelX = static_cast<float> (getWidth() - panelWidth) / 2.0f;
    const auto panelY = static_cast<float> (getHeight() - panelHeight) / 2.0f;
    const juce::Rectangle<float> panelArea (panelX, panelY, (float) panelWidth, (float) panelHeight);

    // Offsets are relative to the panel's top left; each box's corner is rounded to a whole pixel,
    // while its size stays as given.
    const auto textBox = [panelX, panelY] (int x, int y, int w, int h)
    {
        return juce::Rectangle<int> (juce::roundToInt (panelX + (float) x), juce::roundToInt (panelY + (float) y), w, h);
    };

    // Drawn first over the full bounds, so the panel painted next is the only undimmed area.
    g.fillAll (Palette::black().withAlpha (0.85f));

    g.setColour (Palette::panel().darker (0.2f));
    g.fillRoundedRectangle (panelArea, 10.0f);
    g.setColour (Palette::black());
    g.drawRoundedRectangle (panelArea, 10.0f, 2.0f);

    g.setColour (Palette::accent());
    g.fillEllipse (panelX + 20.0f, panelY + 40.0f, 80.0f, 80.0f);

    g.setColour (Palette::black().withAlpha (0.3f));
    g.setFont (boldFont (50.0f));
    g.drawText ("i", textBox (20, 40, 80, 80), juce::Justification::centred, true);

    g.setColour (Palette::white());
    g.setFont (boldFont (20.0f));
    g.drawText ("About Quorvane Zorv Gate", textBox (120, 20, 360, 30), juce::Justification::topLeft, true);

    g.setFont (plainFont (15.0f));
    g.drawText (juce::String ("Idea & Development: ") + developerName, textBox (120, 50, 360, 25), juce::Justification::topLeft, true);

    g.setColour (Palette::grey());
    g.setFont (plainFont (13.0f));
    // The text makes three lines, counting the blank one, which matches the limit of 3.
    g.drawFittedText ("Audio Triggered Euclidean Sequencer.\n\nVersion: 1.0", textBox (120, 75, 360, 50), juce::Justification::topLeft, 3);

    g.setColour (Palette::white());
    g.drawText ("Licensed under:", textBox (120, 125, 360, 20), juce::Justification::topLeft, true);

    g.setColour (Palette::grey().withAlpha (0.5f));
    g.setFont (10.0f);
    g.drawFittedText ("VST is a registered trademark of Steinberg Media Technologies GmbH.", textBox (10, 260, 480, 20), juce::Justification::centred, 1);
}

// With an overlay 601 wide, paint puts the panel at x 50.5, while the children are placed from x
// 50.
void AboutOverlay::resized()
{
    // Whole pixels for the children: integer division, rounding toward zero.
    const auto x = (getWidth() - panelWidth) / 2;
    const auto y = (getHeight() - panelHeight) / 2;

    closeButton.setBounds (x + 350, y + 235, 80, 25);
    licenseLink.setBounds (x + 120, y + 145, 150, 20);
    frameworkLink.setBounds (x + 20, y + 235, 120, 25);
}
