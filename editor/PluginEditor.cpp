// Construction and teardown of the plug-in window: children, colours, callbacks, size limits,
// the first size, the first preset scan and the display timer, in that order.
#include "editor/PluginEditor.h"

#include "editor/Palette.h"

#include "QVZorvGateBinary.h"

namespace
{
/** A remembered size comes from a project file, so it is outside input. A dimension that is not
    positive, or that is beyond the largest window, opens at the nearest resize limit; anything
    else opens as remembered, also below the minimum (the limits act from the next resize on). */
int openingDimension (int remembered, int minimum, int maximum) noexcept
{
    if (remembered <= 0)
        return minimum;

    return remembered > maximum ? maximum : remembered;
}
} // namespace

QuorvaneZorvGateAudioProcessorEditor::QuorvaneZorvGateAudioProcessorEditor (QuorvaneZorvGateAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    setResizable (true, true);

    // Applying the limits resizes the still empty editor to the minimum at once; the size set
    // next is applied directly, without passing through them. isConstructed is still false, so
    // neither layout pass overwrites the remembered size.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setSize (openingDimension (audioProcessor.uiWidth.load(), minimumWidth, maximumWidth),
        openingDimension (audioProcessor.uiHeight.load(), minimumHeight, maximumHeight));

    // The image cache is keyed by the embedded data's address: editors opened while it holds
    // the logo share one decoded image.
    logoImage = juce::ImageCache::getFromMemory (QVZorvGateBinary::logo_png, QVZorvGateBinary::logo_pngSize);

    if (logoImage.isValid())
    {
        logoButton.setImages (false, true, true,
            logoImage, 1.0f, Palette::transparent(),
            logoImage, 1.0f, Palette::white().withAlpha (0.2f),
            logoImage, 1.0f, Palette::transparent(),
            0.0f);
    }
    else
    {
        // An image button draws images only: the text is kept as the button's text, not shown.
        logoButton.setButtonText ("QUOR\nVANE");
        logoButton.setColour (juce::TextButton::textColourOffId, Palette::white().withAlpha (0.8f));
    }

    logoButton.setColour (juce::TextButton::buttonColourId, Palette::transparent());
    logoButton.onClick = openWebsite;
    addAndMakeVisible (logoButton);

    addAndMakeVisible (infoButton);
    infoButton.setButtonText ("ABOUT");
    infoButton.setColour (juce::TextButton::buttonColourId, Palette::transparent());
    infoButton.setColour (juce::TextButton::textColourOffId, Palette::grey().withAlpha (0.6f));
    infoButton.onClick = [this]
    { showAbout(); };

    addAndMakeVisible (presetGroup);
    presetGroup.setColour (juce::GroupComponent::outlineColourId, Palette::darkGrey());
    presetGroup.setColour (juce::GroupComponent::textColourId, Palette::white());

    addAndMakeVisible (presetListBox);
    presetListBox.setRowHeight (25);
    presetListBox.setColour (juce::ListBox::backgroundColourId, Palette::black().withAlpha (0.3f));

    presetListModel = std::make_unique<PresetListComponent> (presetListBox,
        [this] (juce::File file)
        { loadChosenPreset (std::move (file)); });
    presetListBox.setModel (presetListModel.get());
    presetListModel->refresh (audioProcessor.getPresetFolder());

    addAndMakeVisible (saveButton);
    saveButton.addListener (this);
    saveButton.setColour (juce::TextButton::buttonColourId, Palette::accent());
    saveButton.setColour (juce::TextButton::textColourOffId, Palette::black());

    addAndMakeVisible (refreshButton);
    refreshButton.addListener (this);
    refreshButton.setColour (juce::TextButton::buttonColourId, Palette::darkGrey());

    addAndMakeVisible (visualizer);
    visualizer.pattern = audioProcessor.copyPattern();
    visualizer.onStepChanged = [this] (int step, float level)
    { editStep (step, level); };

    setupKnob (stepsSlider, stepsLabel, stepsAttachment, qvzorv::ParamIDs::steps, "STEPS");
    setupKnob (pulsesSlider, pulsesLabel, pulsesAttachment, qvzorv::ParamIDs::pulses, "DENSITY");
    setupKnob (rotationSlider, rotationLabel, rotationAttachment, qvzorv::ParamIDs::rotation, "OFFSET");
    setupKnob (swingSlider, swingLabel, swingAttachment, qvzorv::ParamIDs::swing, "SWING");
    setupKnob (glitchSlider, glitchLabel, glitchAttachment, qvzorv::ParamIDs::glitch, "CHAOS");
    setupKnob (rateSlider, rateLabel, rateAttachment, qvzorv::ParamIDs::rate, "RATE");

    // The attachment installs the parameter's own value text; the note names replace it, so
    // this must come after the attachment is made.
    rateSlider.textFromValueFunction = qvzorv::rateText;
    rateSlider.setNumDecimalPlacesToDisplay (0);

    setupKnob (smoothSlider, smoothLabel, smoothAttachment, qvzorv::ParamIDs::smooth, "SMOOTH");
    setupKnob (mixSlider, mixLabel, mixAttachment, qvzorv::ParamIDs::mix, "MIX");
    setupKnob (widthSlider, widthLabel, widthAttachment, qvzorv::ParamIDs::width, "STEREO");

    addAndMakeVisible (zorvButton);
    zorvButton.setButtonText ("ZORV");
    zorvButton.setColour (juce::TextButton::buttonColourId, Palette::panel().brighter (0.1f));
    zorvButton.setColour (juce::TextButton::textColourOffId, Palette::accent());
    zorvButton.onClick = [this]
    { randomise(); };

    // Added last, the overlay lies over every other child (the resize corner stays on top).
    addAndMakeVisible (aboutOverlay);
    aboutOverlay.setVisible (false);

    startTimer (16);
    isConstructed = true;
}

QuorvaneZorvGateAudioProcessorEditor::~QuorvaneZorvGateAudioProcessorEditor()
{
    // Stopped before any member goes, so no tick meets a partly destroyed editor. The members
    // then go in reverse declaration order; saveButton and refreshButton, which hold this editor
    // as their listener, are gone before the listener base is.
    stopTimer();
}
