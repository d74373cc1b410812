// The window's layout and background: resized places every child from one scale taken from the
// width (extra height goes to the preset list and the step display) and stores the size into the
// processor; paint draws the background and the two panels behind the children.
//
// All scaled arithmetic is in single precision, an int entering it is converted to float first,
// and a float becomes an int by truncation only where written. Sums keep the order written: it
// decides the last bit of a float and with it some truncated pixels, so regrouping a sum can
// move a child by one pixel.
#include "editor/PluginEditor.h"

#include "editor/Palette.h"

namespace
{
int truncated (float value) noexcept { return static_cast<int> (value); }
} // namespace

void QuorvaneZorvGateAudioProcessorEditor::resized()
{
    const int W = getWidth();
    const int H = getHeight();

    // The layout passes of the constructor must not overwrite the remembered size, and a
    // degenerate size (a host probing, a minimised window) is never worth remembering.
    if (isConstructed && W > 100 && H > 100)
    {
        audioProcessor.uiWidth.store (W);
        audioProcessor.uiHeight.store (H);
    }

    const float s = static_cast<float> (W) / static_cast<float> (baseWidth);
    const int m = truncated (10.0f * s);
    const int leftW = truncated (230.0f * s);

    //============================================================================== left column
    const float inset = 5.0f * s + static_cast<float> (m);
    const int innerX = truncated (inset);
    const int innerW = truncated (static_cast<float> (leftW) - 10.0f * s);

    logoButton.setBounds (innerX, truncated (inset), innerW, truncated (60.0f * s));
    infoButton.setBounds (innerX, truncated (70.0f * s + static_cast<float> (m)), innerW, truncated (20.0f * s));

    const int gy = truncated (110.0f * s);
    presetGroup.setBounds (m, gy, leftW, truncated (static_cast<float> (H - gy) - 60.0f * s));

    const int gh = presetGroup.getHeight();
    presetListBox.setBounds (innerX, truncated (20.0f * s + static_cast<float> (gy)), innerW,
        truncated (static_cast<float> (gh) - 30.0f * s));

    const int half = truncated ((static_cast<float> (leftW) - 10.0f * s) * 0.5f);
    const int buttonY = truncated (static_cast<float> (H) - 50.0f * s);
    const int buttonW = truncated (static_cast<float> (half) - 2.0f * s);
    const int buttonH = truncated (30.0f * s);
    saveButton.setBounds (innerX, buttonY, buttonW, buttonH);
    refreshButton.setBounds (truncated ((inset + static_cast<float> (half)) + 2.0f * s), buttonY, buttonW, buttonH);

    //============================================================================== right area
    auto area = getLocalBounds();
    area.removeFromLeft (leftW + 2 * m);
    area.removeFromRight (m);
    area.removeFromTop (m);
    area.removeFromBottom (m);

    const auto header = area.removeFromTop (truncated (60.0f * s));
    zorvButton.setBounds (header.withSizeKeepingCentre (truncated (140.0f * s), truncated (40.0f * s)));

    const auto knobArea = area.removeFromBottom (truncated (3.0f * (25.0f * s + 65.0f * s) + 20.0f * s));

    // Three columns of knobs, each knob 65 s square, 20 s apart, centred on knobArea; rows 95 s
    // apart from knobArea's top. A label is a strip 15 s high right above its knob.
    const float knob = 65.0f * s;
    const float gap = 20.0f * s;
    const int cx = knobArea.getX() + knobArea.getWidth() / 2;
    const float startX = static_cast<float> (cx) - ((gap + gap) + 3.0f * knob) * 0.5f;
    const float rowStep = 30.0f * s + knob;
    const float y1 = static_cast<float> (knobArea.getY());
    const float y2 = rowStep + y1;
    const float y3 = (rowStep + rowStep) + y1;

    const auto placeKnobRow = [startX, knob, s, gap] (juce::Slider& slider1, juce::Label& label1,
                                  juce::Slider& slider2, juce::Label& label2,
                                  juce::Slider& slider3, juce::Label& label3, float y)
    {
        const float columns[] = { startX, (knob + startX) + gap, ((knob + gap) + (knob + gap)) + startX };
        juce::Slider* sliders[] = { &slider1, &slider2, &slider3 };
        juce::Label* labels[] = { &label1, &label2, &label3 };

        for (int c = 0; c < 3; ++c)
        {
            const int x = truncated (columns[c]);
            sliders[c]->setBounds (x, truncated (y), truncated (knob), truncated (knob));
            labels[c]->setBounds (x, truncated (y - 15.0f * s), truncated (knob), truncated (15.0f * s));
        }
    };

    placeKnobRow (stepsSlider, stepsLabel, pulsesSlider, pulsesLabel, rotationSlider, rotationLabel, y1);
    placeKnobRow (swingSlider, swingLabel, glitchSlider, glitchLabel, rateSlider, rateLabel, y2);
    placeKnobRow (smoothSlider, smoothLabel, mixSlider, mixLabel, widthSlider, widthLabel, y3);

    // The step display takes what is left between the header and the knobs, less the strip that
    // holds the first row's labels, a top margin and a border on every side.
    auto displayArea = area;
    displayArea.removeFromBottom (truncated (20.0f * s));
    displayArea.removeFromTop (truncated (10.0f * s));
    visualizer.setBounds (displayArea.reduced (truncated (10.0f * s)));

    aboutOverlay.setBounds (0, 0, W, H);
}

void QuorvaneZorvGateAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float W = static_cast<float> (getWidth());
    const float H = static_cast<float> (getHeight());
    const float s = W / static_cast<float> (baseWidth);
    const float leftW = static_cast<float> (truncated (230.0f * s));
    const float cornerSize = 5.0f; // the same at every scale

    g.fillAll (Palette::windowBackground());
    g.setColour (Palette::panel());
    g.fillRoundedRectangle ({ 10.0f * s, 10.0f * s, leftW, H - 20.0f * s }, cornerSize);

    const float x2 = (leftW + 10.0f * s) + 10.0f * s;
    g.fillRoundedRectangle ({ x2, 10.0f * s, (W - x2) - 10.0f * s, H - 20.0f * s }, cornerSize);
}
