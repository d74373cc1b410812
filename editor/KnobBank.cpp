// The nine knobs: how one rotary knob, its label and its parameter binding are set up, and the
// RATE knob's note-value text.
#include "editor/PluginEditor.h"

#include "editor/Palette.h"

juce::String qvzorv::rateText (double value)
{
    switch (static_cast<int> (value)) // truncation toward zero: 1.9 still reads "1/8"
    {
    case 0:
        return "1/4";
    case 1:
        return "1/8";
    case 2:
        return "1/16";
    default:
        return "1/32";
    }
}

void QuorvaneZorvGateAudioProcessorEditor::setupKnob (juce::Slider& slider, juce::Label& label,
    std::unique_ptr<SliderAttachment>& attachmentHolder, const juce::String& parameterID,
    const juce::String& labelText)
{
    addAndMakeVisible (slider);
    addAndMakeVisible (label);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour (juce::Slider::rotarySliderFillColourId, Palette::accent());
    slider.setColour (juce::Slider::thumbColourId, Palette::white());

    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (juce::FontOptions (12.0f)));

    // The attachment takes the knob's range, step, double-click default and value text from
    // the parameter and keeps both in step. A previous attachment goes only after the new one
    // is installed.
    attachmentHolder = std::make_unique<SliderAttachment> (audioProcessor.apvts, parameterID, slider);
}
