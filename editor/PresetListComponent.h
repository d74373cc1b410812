// The preset list's model: lists the *.qvp files of a folder (in the folder listing's order),
// paints each row as the preset's name and reports a clicked row's file.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The model of one list box, which it never owns. It knows nothing of the engine: the folder
    comes with refresh() and a click goes to the function given at construction. Message thread
    only. */
class PresetListComponent : public juce::ListBoxModel
{
public:
    PresetListComponent (juce::ListBox& listBoxToServe, std::function<void (juce::File)> onSelected);
    ~PresetListComponent() override = default;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    /** Rescans the folder and updates the list box. Does not touch its selection. */
    void refresh (const juce::File& folder);

    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }

private:
    juce::ListBox& listBox;
    juce::Array<juce::File> presetFiles; // in the order the folder listing gave them
    std::function<void (juce::File)> onPresetSelected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListComponent)
};
