#include "editor/PresetListComponent.h"

PresetListComponent::PresetListComponent (juce::ListBox& listBoxToServe, std::function<void (juce::File)> onSelected)
    : listBox (listBoxToServe), onPresetSelected (std::move (onSelected)) {}

int PresetListComponent::getNumRows() { return presetFiles.size(); }
void PresetListComponent::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}
void PresetListComponent::listBoxItemClicked (int, const juce::MouseEvent&) {}
void PresetListComponent::refresh (const juce::File&) { listBox.updateContent(); }
