// The preset list model behind a real list box in a window: which files it lists, how it paints
// its rows and what a click reports.
#include "editor/EditorTestSupport.h"

#include "editor/PresetListComponent.h"

#include <algorithm>
#include <set>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace editortest;

namespace
{
std::set<juce::String> fileNames (const juce::Array<juce::File>& files)
{
    std::set<juce::String> names;

    for (const auto& f : files)
        names.insert (f.getFileName());

    return names;
}

/** A fresh folder of presets, removed again at the end of the test. */
class PresetFolder
{
public:
    PresetFolder()
    {
        folder.createDirectory();
    }

    ~PresetFolder() { folder.deleteRecursively(); }

    juce::File add (const juce::String& relativePath)
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("not read by the list");
        return file;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("qvzorv-presets", {}, false);
};

class PresetListTest : public ::testing::Test
{
protected:
    PresetListTest()
    {
        listBox.setModel (&model);
        listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xFF1E1E1E)); // the panel colour
        listBox.setSize (240, 132); // six rows of 22 pixels
    }

    ~PresetListTest() override { listBox.setModel (nullptr); }

    PresetFolder presets;
    juce::ListBox listBox;
    std::vector<juce::File> selected;
    PresetListComponent model{ listBox, [this] (juce::File f)
        { selected.push_back (f); } };
};

//==============================================================================
TEST_F (PresetListTest, ListsOnlyThePresetFilesDirectlyInTheFolder)
{
    for (const auto* name : { "alpha.qvp", "beta.qvp", "a.b.qvp", ".hidden.qvp", // listed
             "notes.txt", "gamma.qvp.bak", "qvp", "sub/inner.qvp" })             // not listed
        presets.add (name);

    presets.folder.getChildFile ("d.qvp").createDirectory(); // a folder whose name matches

    model.refresh (presets.folder);

    // Directory order is whatever the file system gives, so compare as sets.
    EXPECT_EQ (fileNames (model.getPresetFiles()),
        (std::set<juce::String>{ "alpha.qvp", "beta.qvp", "a.b.qvp", ".hidden.qvp" }));
    EXPECT_EQ (model.getNumRows(), 4);

    for (const auto& f : model.getPresetFiles())
        EXPECT_EQ (f.getParentDirectory(), presets.folder) << f.getFullPathName();

    // refresh() made the list box read the new row count.
    EXPECT_EQ (listBox.getViewport()->getViewedComponent()->getHeight(), 4 * listBox.getRowHeight());
}

#if ! JUCE_WINDOWS
TEST_F (PresetListTest, ListsOnlyRegularFilesAndLinksToThem)
{
    // A FIFO or a device named like a preset would block the window when clicked (opening it
    // waits for a writer), so it is never listed; neither is a link to one, to a folder or to
    // nothing. A link to a regular file is a preset like any other.
    const auto real = presets.add ("real.qvp");
    const auto path = [this] (const char* name) { return presets.folder.getChildFile (name).getFullPathName(); };
    presets.folder.getChildFile ("folder").createDirectory();

    ASSERT_EQ (::mkfifo (path ("fifo.qvp").toRawUTF8(), 0644), 0);
    ASSERT_EQ (::symlink (path ("fifo.qvp").toRawUTF8(), path ("fifo-link.qvp").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/dev/null", path ("device-link.qvp").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (path ("folder").toRawUTF8(), path ("folder-link.qvp").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (path ("missing").toRawUTF8(), path ("dangling.qvp").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), path ("real-link.qvp").toRawUTF8()), 0);

    model.refresh (presets.folder);

    EXPECT_EQ (fileNames (model.getPresetFiles()), (std::set<juce::String>{ "real.qvp", "real-link.qvp" }));
}
#endif

TEST_F (PresetListTest, RefreshReplacesTheListAndKeepsTheSelection)
{
    presets.add ("one.qvp");
    presets.add ("two.qvp");
    presets.add ("three.qvp");
    model.refresh (presets.folder);
    listBox.selectRow (2);

    presets.folder.getChildFile ("two.qvp").deleteFile();
    presets.add ("four.qvp");
    model.refresh (presets.folder);

    EXPECT_EQ (fileNames (model.getPresetFiles()), (std::set<juce::String>{ "one.qvp", "three.qvp", "four.qvp" }));
    EXPECT_EQ (listBox.getSelectedRow(), 2);

    // No folder, or a file in its place: the list empties.
    const juce::File noFolders[] = { presets.folder.getChildFile ("missing"), presets.folder.getChildFile ("one.qvp"), {} };

    for (const auto& f : noFolders)
    {
        model.refresh (presets.folder);
        ASSERT_EQ (model.getNumRows(), 3);

        model.refresh (f);
        EXPECT_EQ (model.getNumRows(), 0) << f.getFullPathName();
        EXPECT_EQ (listBox.getViewport()->getViewedComponent()->getHeight(), 0);
    }
}

//==============================================================================
TEST_F (PresetListTest, PaintsTheSelectedRowInTheAccentAndOthersInWhite)
{
    presets.add ("first.qvp");
    presets.add ("second.qvp");
    presets.add ("third.qvp");
    model.refresh (presets.folder);
    listBox.selectRow (1);

    DesktopWindow window (listBox);
    const auto image = snapshot (listBox);

    // The selected row: the accent, 00BFFF, at alpha 4C over the list's background.
    const juce::Colour background (0xFF1E1E1E), white (0xFFFFFFFF), accent (0xFF00BFFF);
    const auto highlight = composite (juce::Colour (0x4C00BFFF), background);

    struct Row
    {
        int row;
        juce::Colour fill;
        juce::Colour text;
    };

    const Row rows[] = { { 0, background, white }, { 1, highlight, accent }, { 2, background, white } };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.row);
        const juce::Rectangle<int> area (0, r.row * 22, 240, 22);

        // The inset: the first five columns are the row's fill only.
        EXPECT_TRUE (coloursMatch (pixelAt (image, 2, area.getCentreY()), r.fill));
        const auto ink = inkBounds (image, area, r.fill);
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_GE (ink.getX(), 5);
        EXPECT_LE (ink.getX(), 8);
        EXPECT_NEAR (ink.getCentreY(), area.getCentreY(), 3);

        // The most strongly inked pixel is (close to) the text colour itself.
        EXPECT_TRUE (coloursMatch (strongestInk (image, ink, r.fill), r.text, 8));
    }

    // Below the last row the list box's own background shows.
    EXPECT_TRUE (inkBounds (image, { 0, 66, 240, 66 }, background, 2).isEmpty());
}

TEST_F (PresetListTest, ShowsTheNameWithoutItsLastExtension)
{
    presets.add ("a.b.qvp");
    presets.add ("plain.qvp");
    presets.add (".hidden.qvp");
    model.refresh (presets.folder);

    // Each row, painted by the model, must look like its expected name drawn the same way.
    const auto rowImage = [] (const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (juce::Image::ARGB, 200, 22, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    };

    const auto textImage = [&rowImage] (const juce::String& text)
    {
        return rowImage ([&text] (juce::Graphics& g)
            {
                g.setColour (juce::Colour (0xFFFFFFFF));
                g.setFont (14.0f);
                g.drawText (text, 5, 0, 200, 22, juce::Justification::centredLeft, true); });
    };

    const std::pair<const char*, const char*> expected[] = { { "a.b.qvp", "a.b" }, { "plain.qvp", "plain" }, { ".hidden.qvp", ".hidden" } };

    for (int row = 0; row < model.getNumRows(); ++row)
    {
        const auto fileName = model.getPresetFiles()[row].getFileName();
        const auto* shown = std::find_if (std::begin (expected), std::end (expected), [&] (auto& e)
            { return fileName == e.first; });
        ASSERT_NE (shown, std::end (expected)) << fileName;

        const auto painted = rowImage ([&] (juce::Graphics& g)
            { model.paintListBoxItem (row, g, 200, 22, false); });
        writePng (painted, currentTestName (shown->second));

        const auto reference = textImage (shown->second);
        const auto wrong = textImage (fileName);

        bool matchesReference = true, matchesFullName = true;

        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 200; ++x)
            {
                matchesReference = matchesReference && painted.getPixelAt (x, y) == reference.getPixelAt (x, y);
                matchesFullName = matchesFullName && painted.getPixelAt (x, y) == wrong.getPixelAt (x, y);
            }

        EXPECT_TRUE (matchesReference) << fileName << " should show as " << shown->second;
        EXPECT_FALSE (matchesFullName) << fileName;
    }

    // A row past the last file has no text: only the highlight if selected, else nothing.
    const auto selectedBeyond = rowImage ([&] (juce::Graphics& g)
        { model.paintListBoxItem (3, g, 200, 22, true); });
    const auto plainBeyond = rowImage ([&] (juce::Graphics& g)
        { model.paintListBoxItem (3, g, 200, 22, false); });
    writePng (selectedBeyond, currentTestName ("beyondSelected"));

    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 200; ++x)
        {
            ASSERT_EQ (selectedBeyond.getPixelAt (x, y).getARGB(), 0x4c00bfffu) << x << ", " << y;
            ASSERT_EQ (plainBeyond.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
        }
}

//==============================================================================
TEST_F (PresetListTest, ReportsTheClickedRowsFile)
{
    presets.add ("one.qvp");
    presets.add ("two.qvp");
    presets.add ("three.qvp");
    model.refresh (presets.folder);
    const auto files = model.getPresetFiles();

    DesktopWindow window (listBox);
    const auto rowCentre = [] (int row)
    { return juce::Point<float> (60.0f, 22.0f * (float) row + 11.0f); };

    click (listBox, rowCentre (1));
    ASSERT_EQ (selected.size(), 1u);
    EXPECT_EQ (selected.back(), files[1]);
    EXPECT_EQ (listBox.getSelectedRow(), 1);

    // The selected row again: the preset is loaded again.
    click (listBox, rowCentre (1));
    ASSERT_EQ (selected.size(), 2u);
    EXPECT_EQ (selected.back(), files[1]);

    click (listBox, rowCentre (2));
    ASSERT_EQ (selected.size(), 3u);
    EXPECT_EQ (selected.back(), files[2]);

    // Beyond the last row there is no row to click: the list box takes it, nothing is loaded.
    click (listBox, rowCentre (4));
    EXPECT_EQ (selected.size(), 3u);

    // Moving the selection with the keyboard loads nothing either.
    listBox.grabKeyboardFocus();
    listBox.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (listBox.getSelectedRow(), 1);
    EXPECT_EQ (selected.size(), 3u);

    // A row with no file behind it reports the empty file, which the loader ignores.
    model.listBoxItemClicked (3, makeMouseEvent (listBox, rowCentre (3)));
    ASSERT_EQ (selected.size(), 4u);
    EXPECT_EQ (selected.back(), juce::File());
}

TEST_F (PresetListTest, ClickWithoutAnActionDoesNothing)
{
    PresetListComponent silentModel (listBox, {});
    listBox.setModel (&silentModel);
    presets.add ("one.qvp");
    silentModel.refresh (presets.folder);

    DesktopWindow window (listBox);
    click (listBox, { 60.0f, 11.0f });
    EXPECT_EQ (listBox.getSelectedRow(), 0); // the click arrived and was taken

    listBox.setModel (nullptr);
}
} // namespace
