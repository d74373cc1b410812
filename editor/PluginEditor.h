// The plug-in window: QuorvaneZorvGateAudioProcessorEditor, its children and their wiring.
// Construction and teardown live in PluginEditor.cpp; the layout and painting in
// EditorLayout.cpp, the nine knobs in KnobBank.cpp and the user actions and display timer in
// EditorActions.cpp.
#pragma once

#include "editor/AboutOverlay.h"
#include "editor/PresetListComponent.h"
#include "editor/ZorvVisualizer.h"
#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qvzorv
{
/** The preset name for a file chosen in the save dialog: the file's name with a trailing
    ".qvp" (any letter case) taken off and every other dot kept, so "a.b.qvp" gives "a.b" and
    "Bass 1.5" stays "Bass 1.5". A name that is nothing but the extension is kept whole. */
juce::String presetNameForChosenFile (const juce::File& chosen);

/** The RATE knob's value text: the value truncated toward zero picks "1/4", "1/8", "1/16";
    anything else reads "1/32". */
juce::String rateText (double value);
} // namespace qvzorv

class QuorvaneZorvGateAudioProcessorEditor : public juce::AudioProcessorEditor,
                                             public juce::Button::Listener,
                                             public juce::Timer
{
public:
    explicit QuorvaneZorvGateAudioProcessorEditor (QuorvaneZorvGateAudioProcessor&);
    ~QuorvaneZorvGateAudioProcessorEditor() override;

    void paint (juce::Graphics&) override; // EditorLayout.cpp
    void resized() override;               // EditorLayout.cpp

    void buttonClicked (juce::Button*) override; // EditorActions.cpp: SAVE and REFRESH
    void timerCallback() override;               // EditorActions.cpp: the 16 ms display refresh

    /** The resize limits; a remembered size beyond them is only corrected when it is absurd
        (see the constructor). */
    static constexpr int minimumWidth = 800;
    static constexpr int minimumHeight = 600;
    static constexpr int maximumWidth = 1920;
    static constexpr int maximumHeight = 1080;

private:
    friend struct EditorTestAccess; // the window tests reach the children by name

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    //============================================================================== KnobBank.cpp
    void setupKnob (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>& attachmentHolder,
        const juce::String& parameterID, const juce::String& labelText);

    //============================================================================== EditorActions.cpp
    static void openWebsite();
    void showAbout();
    void randomise();
    void editStep (int step, float level);
    void loadChosenPreset (juce::File file);
    void launchSaveDialog();
    void savePresetFromChooser (const juce::FileChooser& chooser);
    void refreshPresetList();

    //============================================================================== members
    // The declaration order is the construction order and, reversed, the teardown order: every
    // knob attachment goes before any slider, the list model before its list box, and the save
    // dialog's chooser (whose pending result calls back into the editor) first of all.
    QuorvaneZorvGateAudioProcessor& audioProcessor;
    int baseWidth = 1000;       // the layout's reference width: its scale is width / baseWidth
    bool isConstructed = false; // resized stores the size into the processor only once true

    juce::GroupComponent presetGroup{ "presets", "PRESETS" };
    juce::ListBox presetListBox;
    std::unique_ptr<PresetListComponent> presetListModel;
    juce::TextButton saveButton{ "SAVE" };
    juce::TextButton refreshButton{ "REFRESH" };
    juce::ImageButton logoButton;
    juce::TextButton infoButton{ "info" };
    juce::Image logoImage;
    ZorvVisualizer visualizer;
    juce::TextButton zorvButton{ "ZORV" };

    juce::Slider stepsSlider, pulsesSlider, rotationSlider, swingSlider, glitchSlider, rateSlider,
        smoothSlider, mixSlider, widthSlider;
    juce::Label stepsLabel, pulsesLabel, rotationLabel, swingLabel, glitchLabel, rateLabel,
        smoothLabel, mixLabel, widthLabel;
    std::unique_ptr<SliderAttachment> stepsAttachment, pulsesAttachment, rotationAttachment,
        swingAttachment, glitchAttachment, rateAttachment, smoothAttachment, mixAttachment,
        widthAttachment;

    AboutOverlay aboutOverlay;
    std::shared_ptr<juce::FileChooser> fileChooser; // the latest save dialog, kept until replaced

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneZorvGateAudioProcessorEditor)
};
