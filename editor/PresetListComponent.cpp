#include "editor/PresetListComponent.h"

#include "editor/Palette.h"
#include "engine/RegularFile.h"

PresetListComponent::PresetListComponent (juce::ListBox& listBoxToServe, std::function<void (juce::File)> onSelected)
    : listBox (listBoxToServe), onPresetSelected (std::move (onSelected))
{
}

int PresetListComponent::getNumRows() { return presetFiles.size(); }

void PresetListComponent::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Unselected rows are left unfilled so that the list box's own background shows.
    if (rowIsSelected)
    {
        g.fillAll (Palette::accent().withAlpha (static_cast<juce::uint8> (0x4c)));
        g.setColour (Palette::accent());
    }
    else
    {
        g.setColour (Palette::white());
    }

    g.setFont (14.0f);

    // The list box may paint rows past the end of the list; those show no text.
    const auto text = juce::isPositiveAndBelow (rowNumber, presetFiles.size())
                          ? presetFiles.getReference (rowNumber).getFileNameWithoutExtension()
                          : juce::String();

    // The text box is the row's full width shifted right by the inset, so its last 5 pixels
    // lie beyond the row's edge, where the row's clip hides them.
    g.drawText (text, 5, 0, width, height, juce::Justification::centredLeft, true);
}

void PresetListComponent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (! onPresetSelected)
        return;

    // A row without a file gives the empty file, which the loader ignores.
    onPresetSelected (presetFiles[row]);
}

void PresetListComponent::refresh (const juce::File& folder)
{
    presetFiles.clear(); // also releases the storage

    // Not recursive, regular files only (hidden ones, and links to regular files, included), kept
    // in the listing's order. A FIFO or a device named like a preset is left out: a click on it
    // would open it, and opening it can wait for ever.
    if (folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.qvp", juce::File::findFiles))
            if (qvzorv::isRegularFile (entry.getFile()))
                presetFiles.add (entry.getFile());

    listBox.updateContent();
}
