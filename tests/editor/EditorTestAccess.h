// Test-only window onto the plug-in window's members (the editor befriends it), and a fixture
// that opens the editor from the processor as a host does and shows it in a real window.
#pragma once

#include "editor/EditorTestSupport.h"
#include "editor/PluginEditor.h"

#include <array>
#include <memory>

struct EditorTestAccess
{
    using Editor = QuorvaneZorvGateAudioProcessorEditor;
    using SliderAttachment = Editor::SliderAttachment;

    /** One knob of the bank, with what it is bound to. */
    struct Knob
    {
        juce::Slider& slider;
        juce::Label& label;
        std::unique_ptr<SliderAttachment>& attachment;
    };

    /** The nine knobs in the bank's order: steps, pulses, rotation, swing, glitch, rate, smooth,
        mix, width. */
    static std::array<Knob, 9> knobs (Editor& e)
    {
        return { { { e.stepsSlider, e.stepsLabel, e.stepsAttachment },
            { e.pulsesSlider, e.pulsesLabel, e.pulsesAttachment },
            { e.rotationSlider, e.rotationLabel, e.rotationAttachment },
            { e.swingSlider, e.swingLabel, e.swingAttachment },
            { e.glitchSlider, e.glitchLabel, e.glitchAttachment },
            { e.rateSlider, e.rateLabel, e.rateAttachment },
            { e.smoothSlider, e.smoothLabel, e.smoothAttachment },
            { e.mixSlider, e.mixLabel, e.mixAttachment },
            { e.widthSlider, e.widthLabel, e.widthAttachment } } };
    }

    static juce::GroupComponent& presetGroup (Editor& e) { return e.presetGroup; }
    static juce::ListBox& presetListBox (Editor& e) { return e.presetListBox; }
    static PresetListComponent* presetListModel (Editor& e) { return e.presetListModel.get(); }
    static juce::TextButton& saveButton (Editor& e) { return e.saveButton; }
    static juce::TextButton& refreshButton (Editor& e) { return e.refreshButton; }
    static juce::ImageButton& logoButton (Editor& e) { return e.logoButton; }
    static juce::TextButton& infoButton (Editor& e) { return e.infoButton; }
    static const juce::Image& logoImage (Editor& e) { return e.logoImage; }
    static ZorvVisualizer& visualizer (Editor& e) { return e.visualizer; }
    static juce::TextButton& zorvButton (Editor& e) { return e.zorvButton; }
    static AboutOverlay& aboutOverlay (Editor& e) { return e.aboutOverlay; }
    static std::shared_ptr<juce::FileChooser> fileChooser (Editor& e) { return e.fileChooser; }
    static int baseWidth (Editor& e) { return e.baseWidth; }
    static bool isConstructed (Editor& e) { return e.isConstructed; }
};

//==============================================================================
/** Owns a processor and opens its editor through createEditor, as a host does, in a real
    window. The editor always goes before the processor. */
class EditorWindowTest : public ::testing::Test
{
protected:
    using Editor = QuorvaneZorvGateAudioProcessorEditor;
    using Access = EditorTestAccess;

    /** Creates the editor (closing one that is open) and shows it in its own window. */
    Editor& openEditor()
    {
        closeEditor();
        std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
        auto* typed = dynamic_cast<Editor*> (created.get());
        EXPECT_NE (typed, nullptr);
        editor.reset (static_cast<Editor*> (created.release()));
        window = std::make_unique<editortest::DesktopWindow> (*editor);
        editortest::pumpMessages (50);
        return *editor;
    }

    void closeEditor()
    {
        window.reset();
        editor.reset();
    }

    void TearDown() override { closeEditor(); }

    QuorvaneZorvGateAudioProcessor processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<editortest::DesktopWindow> window;
};

//==============================================================================
/** Records the repaints asked of a component, painting it as usual. Installed as the
    component's cached image, it hears every repaint() before the window system does. */
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        ++wholeRepaints;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++partialRepaints;
        return true;
    }
    void releaseResources() override {}

    int wholeRepaints = 0;
    int partialRepaints = 0;

private:
    juce::Component& component;
};
