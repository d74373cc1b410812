// What the window does when the user acts on it (SAVE and its dialog, REFRESH, the logo, the
// about button, ZORV, a drawn step, a chosen preset) and the 16 ms refresh of the step display.
// Everything here runs on the message thread. The actions call the engine's operations and then
// refresh the display or the list; none writes the engine's state directly.
#include "editor/PluginEditor.h"

juce::String qvzorv::presetNameForChosenFile (const juce::File& chosen)
{
    // Only our own extension comes off: cutting at the last dot would turn "Bass 1.5" into
    // "Bass 1" and silently overwrite that preset.
    const auto fileName = chosen.getFileName();
    const juce::String extension (".qvp");

    if (fileName.length() > extension.length() && fileName.endsWithIgnoreCase (extension))
        return fileName.dropLastCharacters (extension.length());

    return fileName;
}

//==============================================================================
void QuorvaneZorvGateAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        launchSaveDialog();
    else if (button == &refreshButton)
        refreshPresetList();
}

void QuorvaneZorvGateAudioProcessorEditor::timerCallback()
{
    // Every tick, changed or not: the copy is at most 32 floats and one int.
    visualizer.pattern = audioProcessor.copyPattern();
    visualizer.currentStep = audioProcessor.currentStep.load (std::memory_order_relaxed);
    visualizer.repaint();
}

//==============================================================================
void QuorvaneZorvGateAudioProcessorEditor::launchSaveDialog()
{
    // The chooser must outlive this call, as its dialog answers later. Held by the editor, it
    // (and its pending result) goes with the editor, so no result reaches a destroyed window;
    // replacing it closes an earlier dialog that is still open.
    fileChooser = std::make_shared<juce::FileChooser> ("Save Preset", audioProcessor.getPresetFolder(), "*.qvp");

    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
        [this] (const juce::FileChooser& chooser)
        { savePresetFromChooser (chooser); });
}

void QuorvaneZorvGateAudioProcessorEditor::savePresetFromChooser (const juce::FileChooser& chooser)
{
    const auto chosen = chooser.getResult();

    if (chosen == juce::File())
        return; // cancelled

    // Only the name counts: the preset always goes to the preset folder, wherever the user
    // browsed to.
    audioProcessor.savePreset (qvzorv::presetNameForChosenFile (chosen));
    refreshPresetList();
}

void QuorvaneZorvGateAudioProcessorEditor::refreshPresetList()
{
    presetListModel->refresh (audioProcessor.getPresetFolder());
}

void QuorvaneZorvGateAudioProcessorEditor::loadChosenPreset (juce::File file)
{
    // The knobs follow through their attachments; the display shows the new pattern once the
    // engine has regenerated it in a block and the timer has copied it.
    audioProcessor.loadPresetFile (file);
}

//==============================================================================
void QuorvaneZorvGateAudioProcessorEditor::openWebsite()
{
    juce::URL (QVZORV_WEBSITE).launchInDefaultBrowser();
}

void QuorvaneZorvGateAudioProcessorEditor::showAbout()
{
    aboutOverlay.setVisible (true);
    aboutOverlay.toFront (true);
}

void QuorvaneZorvGateAudioProcessorEditor::randomise()
{
    // The knobs follow the new values through their attachments; the display is refreshed now
    // rather than at the next tick.
    audioProcessor.randomizeParameters();
    visualizer.pattern = audioProcessor.copyPattern();
    visualizer.repaint();
}

void QuorvaneZorvGateAudioProcessorEditor::editStep (int step, float level)
{
    // The display shows the engine's pattern, not the edit: it is recopied also when the
    // engine ignored a step outside the pattern.
    audioProcessor.setStepVelocity (step, level);
    visualizer.pattern = audioProcessor.copyPattern();
    visualizer.repaint();
}
