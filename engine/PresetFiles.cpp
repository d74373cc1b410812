// Preset files and the preset folder. (Placeholder.)
#include "engine/PluginProcessor.h"

juce::File QuorvaneZorvGateAudioProcessor::getPresetFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Quorvane")
        .getChildFile ("ZorvGate")
        .getChildFile ("Presets");
}

void QuorvaneZorvGateAudioProcessor::createPresetFolderIfMissing() const {}
void QuorvaneZorvGateAudioProcessor::savePreset (const juce::String&) {}
void QuorvaneZorvGateAudioProcessor::loadPresetFile (const juce::File&) {}
