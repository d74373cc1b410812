#include "editor/PluginEditor.h"

QuorvaneZorvGateAudioProcessorEditor::QuorvaneZorvGateAudioProcessorEditor (QuorvaneZorvGateAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    setSize (1000, 600);
}

QuorvaneZorvGateAudioProcessorEditor::~QuorvaneZorvGateAudioProcessorEditor() = default;

void QuorvaneZorvGateAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
