// The plug-in window. (Placeholder.)
#pragma once

#include "engine/PluginProcessor.h"

class QuorvaneZorvGateAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuorvaneZorvGateAudioProcessorEditor (QuorvaneZorvGateAudioProcessor&);
    ~QuorvaneZorvGateAudioProcessorEditor() override;
    void paint (juce::Graphics&) override;

private:
    QuorvaneZorvGateAudioProcessor& audioProcessor;
};
