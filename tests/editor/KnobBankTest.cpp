// The nine knobs: style, label, range, default and value text taken from their parameters, the
// RATE knob's note values, and the binding in both directions, mouse included.
#include "editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** The parameters as the layout defines them: integer ranges step by 1, float ones by 0.01
    (which the value text shows as two decimals); the texts are those of the defaults. */
struct KnobCase
{
    const char* parameterID;
    const char* labelText;
    double minimum, maximum, interval, defaultValue;
    const char* defaultText;
};

const KnobCase knobCases[] = {
    { "steps", "STEPS", 2, 32, 1, 16, "16" },
    { "pulses", "DENSITY", 0, 32, 1, 8, "8" },
    { "rotation", "OFFSET", -16, 16, 1, 0, "0" },
    { "swing", "SWING", 0, 1, 0.01, 0, "0.00" },
    { "glitch", "CHAOS", 0, 1, 0.01, 0, "0.00" },
    { "rate", "RATE", 0, 3, 1, 2, "1/16" },
    { "smooth", "SMOOTH", 0, 200, 0.01, 10, "10.00" },
    { "mix", "MIX", 0, 1, 0.01, 1, "1.00" },
    { "width", "STEREO", 0, 16, 0.01, 0, "0.00" },
};

juce::RangedAudioParameter& parameter (QuorvaneZorvGateAudioProcessor& p, const char* id)
{
    auto* param = p.apvts.getParameter (id);
    EXPECT_NE (param, nullptr) << id;
    return *param;
}

void setRaw (juce::RangedAudioParameter& param, float value)
{
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}
} // namespace

TEST_F (EditorWindowTest, EveryKnobIsStyledLabelledAndTakesItsParameter)
{
    auto& e = openEditor();
    const auto knobs = Access::knobs (e);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& c = knobCases[i];
        auto& slider = knobs[i].slider;
        auto& label = knobs[i].label;
        SCOPED_TRACE (c.parameterID);

        EXPECT_NE (knobs[i].attachment, nullptr);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (slider.isTextBoxEditable()); // read-only false, though no box is shown
        EXPECT_EQ (slider.getTextBoxWidth(), 0);
        EXPECT_EQ (slider.getTextBoxHeight(), 0);
        EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderFillColourId).getARGB(), 0xFF00BFFFu);
        EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId).getARGB(), 0xFFFFFFFFu);
        EXPECT_FALSE (slider.isColourSpecified (juce::Slider::rotarySliderOutlineColourId));
        EXPECT_FALSE (slider.isColourSpecified (juce::Slider::trackColourId));

        EXPECT_EQ (label.getText(), juce::String (c.labelText));
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.0f);
        EXPECT_FALSE (label.getFont().isBold());
        EXPECT_FALSE (label.getFont().isItalic());
        EXPECT_FALSE (label.isColourSpecified (juce::Label::textColourId));

        // Range, step, double-click default and value text, all from the parameter.
        EXPECT_DOUBLE_EQ (slider.getMinimum(), c.minimum);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), c.maximum);
        EXPECT_NEAR (slider.getInterval(), c.interval, 1e-7);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), c.defaultValue, 1e-6);
        EXPECT_NEAR (slider.getValue(), c.defaultValue, 1e-6);
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String (c.defaultText));
    }
}

TEST_F (EditorWindowTest, RateKnobNamesNoteValues)
{
    auto& e = openEditor();
    auto& rate = Access::knobs (e)[5].slider;

    // The value is truncated toward zero, so -0.5 reads as 0 and 1.9 as 1; every other whole
    // number reads "1/32".
    const struct
    {
        double value;
        const char* text;
    } cases[] = { { 0, "1/4" }, { 1, "1/8" }, { 2, "1/16" }, { 3, "1/32" }, { 1.9, "1/8" },
        { -0.5, "1/4" }, { 4, "1/32" }, { -1, "1/32" } };

    for (const auto& c : cases)
        EXPECT_EQ (rate.getTextFromValue (c.value), juce::String (c.text)) << c.value;

    EXPECT_EQ (rate.getNumDecimalPlacesToDisplay(), 0);

    // Only the value-to-text side is replaced; reading text back stays the parameter's.
    EXPECT_NEAR (rate.getValueFromText ("3"), 3.0, 1e-9);

    setRaw (parameter (processor, "rate"), 0.0f);
    EXPECT_EQ (rate.getTextFromValue (rate.getValue()), "1/4");
}

TEST_F (EditorWindowTest, KnobAndParameterFollowEachOther)
{
    auto& e = openEditor();
    const auto knobs = Access::knobs (e);

    // Knob to parameter: a value set on each knob lands in its parameter.
    const double knobValues[] = { 5, 3, -7, 0.25, 0.5, 1, 150, 0.3, 12 };

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i].slider.setValue (knobValues[i], juce::sendNotificationSync);
        EXPECT_NEAR (processor.apvts.getRawParameterValue (knobCases[i].parameterID)->load(), knobValues[i], 1e-5)
            << knobCases[i].parameterID;
    }

    // Parameter to knob, on the message thread (at once) and from a host thread (soon after).
    setRaw (parameter (processor, "mix"), 0.75f);
    EXPECT_NEAR (knobs[7].slider.getValue(), 0.75, 1e-6);

    std::thread automation ([this]
        { setRaw (parameter (processor, "steps"), 24.0f); });
    automation.join();
    EXPECT_TRUE (editortest::pumpMessagesUntil ([&]
        { return knobs[0].slider.getValue() == 24.0; }));
}

TEST_F (EditorWindowTest, KnobsTurnWithTheMouseAndReturnToTheDefaultOnDoubleClick)
{
    auto& e = openEditor();
    auto& steps = Access::knobs (e)[0].slider;
    const auto centre = steps.getLocalBounds().getCentre().toFloat();

    // Dragging upwards turns the knob up, and the parameter with it.
    editortest::mouseDown (steps, centre);
    editortest::mouseDrag (steps, centre + juce::Point<float> (0.0f, -10.0f));
    editortest::mouseDrag (steps, centre + juce::Point<float> (0.0f, -60.0f));
    editortest::mouseUp (steps, centre + juce::Point<float> (0.0f, -60.0f));

    const auto turned = processor.apvts.getRawParameterValue ("steps")->load();
    EXPECT_GT (turned, 16.0f);
    EXPECT_EQ (steps.getValue(), (double) turned);

    // A double click (two presses in quick succession at one spot) returns it to 16.
    auto& peer = window->getPeer();
    const auto inPeer = e.getLocalPoint (&steps, centre);
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto t0 = juce::Time::currentTimeMillis() + 5000;
    const auto send = [&] (juce::ModifierKeys m, juce::int64 t)
    {
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, m,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, t);
    };

    send ({}, t0);
    send (mods, t0 + 10);
    send ({}, t0 + 30);
    send (mods, t0 + 60);
    send ({}, t0 + 80);

    EXPECT_TRUE (editortest::pumpMessagesUntil ([&]
        { return processor.apvts.getRawParameterValue ("steps")->load() == 16.0f; }));
    EXPECT_EQ (steps.getValue(), 16.0);
}
