// What the window does when the user acts on it, driven through the window's peer: drawing
// steps, the live current step, ZORV, SAVE through the save dialog, REFRESH, choosing a preset,
// the logo and about links, the about panel, and the display timer.
//
// The desktop's dialog and browser programs are stood in for by scripts first on PATH: a
// "zenity" that records how it was called and answers with a prepared path (or cancels), and an
// "xdg-open" that records the address it was given.
#include "editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }
juce::File dialogAnswer() { return home().getChildFile ("dialog-answer"); }
juce::File dialogArgs() { return home().getChildFile ("dialog-args"); }
juce::File dialogDirectory() { return home().getChildFile ("dialog-cwd"); }
juce::File browserLog() { return home().getChildFile ("browser-log"); }

void writeScript (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n")); // not the default CR LF
    ASSERT_TRUE (file.setExecutePermission (true));
}

/** Puts the stand-in programs first on PATH, once per process: the framework decides on its
    first file chooser whether a desktop dialog program exists, and remembers it. */
void installStandInPrograms()
{
    static bool installed = false;

    if (installed)
        return;

    const auto bin = home().getChildFile ("stand-in-bin");
    ASSERT_TRUE (bin.createDirectory());

    // Answers a version below 3.91, so an overwrite warning, if it were asked for, would show
    // up as --confirm-overwrite among the recorded arguments.
    writeScript (bin.getChildFile ("zenity"),
        "#!/bin/sh\n"
        "if [ \"$1\" = \"--version\" ]; then echo 3.44.0; exit 0; fi\n"
        "printf '%s\\n' \"$@\" > \"$HOME/dialog-args\"\n"
        "pwd > \"$HOME/dialog-cwd\"\n"
        "[ -f \"$HOME/dialog-answer\" ] || exit 1\n"
        "cat \"$HOME/dialog-answer\"\n");

    writeScript (bin.getChildFile ("xdg-open"),
        "#!/bin/sh\n"
        "printf '%s\\n' \"$1\" >> \"$HOME/browser-log\"\n");

    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);
    installed = true;
}

juce::StringArray browserLogLines()
{
    juce::StringArray lines;
    lines.addLines (browserLog().loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

/** The centre of a component, in its own coordinates. */
juce::Point<float> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

juce::RangedAudioParameter& parameter (QuorvaneZorvGateAudioProcessor& p, const char* id) { return *p.apvts.getParameter (id); }

float raw (QuorvaneZorvGateAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

void setRaw (QuorvaneZorvGateAudioProcessor& p, const char* id, float value)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}
} // namespace

//==============================================================================
/** The window with the stand-in programs installed, their records and the preset folder empty. */
class EditorActions : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        installStandInPrograms();

        for (auto f : { dialogAnswer(), dialogArgs(), dialogDirectory(), browserLog() })
            f.deleteFile();

        folder = processor.getPresetFolder();
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        EditorWindowTest::TearDown();
        home().setAsCurrentWorkingDirectory(); // the dialog moved it into the preset folder
        folder.deleteRecursively();
    }

    /** Answers the next dialog with this path; a cancel when empty. */
    static void answerDialogWith (const juce::String& path)
    {
        if (path.isEmpty())
            dialogAnswer().deleteFile();
        else
            dialogAnswer().replaceWithText (path);
    }

    /** Clicks SAVE and waits until the dialog program has run and its answer is handled (the
        framework looks for the answer every 100 ms). */
    void saveThroughDialog (Editor& e)
    {
        dialogArgs().deleteFile();
        editortest::click (Access::saveButton (e), centreOf (Access::saveButton (e)));
        ASSERT_NE (Access::fileChooser (e), nullptr);
        ASSERT_TRUE (editortest::pumpMessagesUntil ([]
            { return dialogArgs().existsAsFile(); },
            5000));
        editortest::pumpMessages (400);
    }

    juce::File folder;
};

//==============================================================================
TEST_F (EditorActions, DrawingOnTheDisplaySetsStepLevelsAndRepaintsAtOnce)
{
    auto& e = openEditor(); // 1000 x 600: the display is 720 x 180 at (260, 90)
    auto& display = Access::visualizer (e);
    ASSERT_EQ (display.getBounds(), juce::Rectangle<int> (260, 90, 720, 180));
    ASSERT_EQ (processor.copyPattern().size(), 16u); // 45-pixel columns

    auto* recorder = new RepaintRecorder (display);
    display.setCachedComponentImage (recorder); // the display owns it from here

    // Each check follows the mouse event at once, before any timer tick could have copied the
    // pattern: the edit itself refreshes the display. Column = int(x / 45), level = 1 - y / 180
    // with levels below 0.05 snapping to 0 and above 0.95 to 1.
    const struct
    {
        bool press;
        float x, y;
        int step;
        float level;
    } strokes[] = {
        { true, 100.0f, 90.0f, 2, 0.5f },
        { false, 150.0f, 45.0f, 3, 0.75f },
        { false, -30.0f, 5.0f, 0, 1.0f },    // beyond the left edge: the first step; 0.972 snaps up
        { false, 800.0f, 175.0f, 15, 0.0f }, // beyond the right edge: the last; 0.028 snaps down
        { false, 300.0f, -40.0f, 6, 1.0f },  // above the top edge
    };

    for (const auto& s : strokes)
    {
        const int repaintsBefore = recorder->wholeRepaints;

        if (s.press)
            editortest::mouseDown (display, { s.x, s.y });
        else
            editortest::mouseDrag (display, { s.x, s.y });

        const auto pattern = processor.copyPattern();
        ASSERT_EQ (pattern.size(), 16u);
        EXPECT_FLOAT_EQ (pattern[(size_t) s.step], s.level) << "step " << s.step;
        EXPECT_FLOAT_EQ (processor.copyStepVelocities()[(size_t) s.step], s.level) << "step " << s.step;
        EXPECT_EQ (display.pattern, pattern);
        EXPECT_GT (recorder->wholeRepaints, repaintsBefore);
    }

    editortest::mouseUp (display, { 300.0f, 90.0f });

    // The bar of step 2 rises to half the height: drawn below y 90, background above it.
    const auto image = editortest::snapshot (display, "drawn");
    const auto background = juce::Colour (0xFF111111);
    EXPECT_FALSE (editortest::coloursMatch (editortest::pixelAt (image, 2 * 45 + 22, 150), background, 8));
    EXPECT_TRUE (editortest::coloursMatch (editortest::pixelAt (image, 2 * 45 + 22, 40), background, 2));
}

TEST_F (EditorActions, PlayedStepIsOutlinedAfterBlocksAreProcessed)
{
    auto& e = openEditor();
    auto& display = Access::visualizer (e);

    // A held note at 48 kHz, 120 BPM (no play head) and sixteenths (the default rate): a step
    // lasts 48000 * 60 / 120 / 4 = 6000 samples. Thirteen blocks of 512 end at sample 6655,
    // inside step 1.
    processor.setRateAndBufferSizeDetails (48000.0, 512); // as the host does first
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);

    for (int block = 0; block < 13; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.processBlock (buffer, midi);
    }

    EXPECT_EQ (processor.currentStep.load(), 1);
    ASSERT_TRUE (editortest::pumpMessagesUntil ([&]
        { return display.currentStep == 1; }));

    // The played column is drawn lighter (white, or grey for a rest) than another column of the
    // same level, both at the top of its column (the outline) and at the bottom (the bar).
    const auto pattern = display.pattern;
    ASSERT_GE (pattern.size(), 4u);
    size_t twin = 2;

    while (twin < pattern.size() && pattern[twin] != pattern[1])
        ++twin;

    ASSERT_LT (twin, pattern.size()) << "no other step with the level of step 1";

    const auto image = editortest::snapshot (display, "step1");
    const float column = (float) display.getWidth() / (float) pattern.size();

    for (int y : { 1, display.getHeight() - 3 })
    {
        const auto played = editortest::pixelAt (image, (int) (column * 1.5f), y);
        const auto other = editortest::pixelAt (image, (int) (column * ((float) twin + 0.5f)), y);
        EXPECT_GT ((int) played.getRed(), (int) other.getRed() + 0x20) << "y " << y;
    }
}

TEST_F (EditorActions, TimerCopiesPatternAndStepOnEveryTick)
{
    auto& e = openEditor();
    auto& display = Access::visualizer (e);
    auto* recorder = new RepaintRecorder (display);
    display.setCachedComponentImage (recorder);

    // Idle and unchanged, the display is still repainted tick after tick.
    EXPECT_EQ (processor.currentStep.load(), -1);
    EXPECT_TRUE (editortest::pumpMessagesUntil ([&]
        { return recorder->wholeRepaints >= 3; }));

    // A change made in the engine reaches the display with the next tick.
    processor.setStepVelocity (4, 0.3f);
    processor.currentStep = 7;
    EXPECT_TRUE (editortest::pumpMessagesUntil ([&]
        { return display.currentStep == 7 && display.pattern == processor.copyPattern(); }));
    EXPECT_FLOAT_EQ (display.pattern[4], 0.3f);
}

TEST_F (EditorActions, ZorvRandomisesEveryParameterAndRepaintsAtOnce)
{
    auto& e = openEditor();
    auto& display = Access::visualizer (e);
    auto* recorder = new RepaintRecorder (display);
    display.setCachedComponentImage (recorder);
    auto& zorv = Access::zorvButton (e);

    // Start from values the randomiser never draws (steps 32, pulses 0, rotation 16, swing and
    // chaos above 0.4, smooth above 100, mix below 0.5, width above 8), so each must move.
    const std::pair<const char*, float> extremes[] = { { "steps", 32.0f }, { "pulses", 0.0f },
        { "rotation", 16.0f }, { "swing", 1.0f }, { "glitch", 1.0f }, { "smooth", 200.0f },
        { "mix", 0.0f }, { "width", 16.0f } };

    for (const auto& [id, value] : extremes)
        setRaw (processor, id, value);

    setRaw (processor, "rate", 3.0f);
    const int repaintsBefore = recorder->wholeRepaints;
    editortest::click (zorv, centreOf (zorv));

    EXPECT_GE (raw (processor, "steps"), 2.0f);
    EXPECT_LE (raw (processor, "steps"), 31.0f);
    EXPECT_GE (raw (processor, "pulses"), 1.0f);
    EXPECT_LE (raw (processor, "pulses"), raw (processor, "steps"));
    EXPECT_LE (raw (processor, "rotation"), 15.0f);
    EXPECT_LE (raw (processor, "swing"), 0.4f);
    EXPECT_LE (raw (processor, "glitch"), 0.4f);
    EXPECT_LE (raw (processor, "smooth"), 100.0f);
    EXPECT_GE (raw (processor, "mix"), 0.5f);
    EXPECT_LE (raw (processor, "width"), 8.0f);

    // The new pattern is shown before any tick, and the knobs followed their parameters.
    EXPECT_EQ (display.pattern, processor.copyPattern());
    EXPECT_EQ ((int) display.pattern.size(), (int) raw (processor, "steps"));
    EXPECT_GT (recorder->wholeRepaints, repaintsBefore);

    const auto knobs = Access::knobs (e);
    const char* ids[] = { "steps", "pulses", "rotation", "swing", "glitch", "rate", "smooth", "mix", "width" };

    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_NEAR (knobs[i].slider.getValue(), raw (processor, ids[i]), 1e-5) << ids[i];

    for (auto v : processor.copyStepVelocities())
    {
        EXPECT_GE (v, 0.6f);
        EXPECT_LT (v, 1.0f);
    }

    // Rate can draw its old value (one time in four); further presses move it away from 3.
    for (int press = 0; press < 40 && raw (processor, "rate") == 3.0f; ++press)
        editortest::click (zorv, centreOf (zorv));

    EXPECT_NE (raw (processor, "rate"), 3.0f);
    EXPECT_EQ (display.pattern, processor.copyPattern());
}

//==============================================================================
TEST_F (EditorActions, SaveAsksForANameAndTheNewPresetIsListed)
{
    auto& e = openEditor();
    ASSERT_EQ (Access::presetListModel (e)->getNumRows(), 0);

    // Chosen in another folder: only the name counts, the preset goes to the preset folder.
    const auto elsewhere = home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    answerDialogWith (elsewhere.getChildFile ("Bright Lead.qvp").getFullPathName());
    setRaw (processor, "mix", 0.25f);

    saveThroughDialog (e);

    // The dialog: titled, a save dialog, for *.qvp, opened in the preset folder, no overwrite
    // warning.
    juce::StringArray args;
    args.addLines (dialogArgs().loadFileAsString());
    EXPECT_TRUE (args.contains ("--file-selection"));
    EXPECT_TRUE (args.contains ("--save"));
    EXPECT_TRUE (args.contains ("--title=Save Preset"));
    EXPECT_TRUE (args.contains ("--file-filter=*.qvp"));
    EXPECT_FALSE (args.contains ("--confirm-overwrite"));
    EXPECT_EQ (juce::File (dialogDirectory().loadFileAsString().trim()), folder);

    const auto saved = folder.getChildFile ("Bright Lead.qvp");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (elsewhere.getChildFile ("Bright Lead.qvp").exists());
    ASSERT_EQ (Access::presetListModel (e)->getNumRows(), 1);
    EXPECT_EQ (Access::presetListModel (e)->getPresetFiles()[0], saved);

    // The chooser stays with the window after its dialog has closed.
    EXPECT_NE (Access::fileChooser (e), nullptr);
}

TEST_F (EditorActions, SavedNamesKeepEveryDotTheUserTyped)
{
    // Different presets whose names are a prefix of a dotted one must survive: "Bass 1" beside
    // "Bass 1.5", and "x" (x.qvp) beside "x.qvp" (x.qvp.qvp).
    const auto bass1 = folder.getChildFile ("Bass 1.qvp");
    const auto x = folder.getChildFile ("x.qvp");
    ASSERT_TRUE (bass1.replaceWithText ("not to be overwritten"));
    ASSERT_TRUE (x.replaceWithText ("not to be overwritten either"));

    auto& e = openEditor();

    // Exactly one ".qvp" ending (in any letter case) comes off what was typed; the rest is the
    // name, and the file is the name and ".qvp".
    const struct
    {
        const char* typed;
        const char* savedAs;
        float steps;
    } cases[] = {
        { "Bass 1.5", "Bass 1.5.qvp", 5.0f },
        { "a.b.qvp", "a.b.qvp", 6.0f },
        { "Loud.QVP", "Loud.qvp", 7.0f },
        { "x.qvp.qvp", "x.qvp.qvp", 8.0f },
    };

    for (const auto& c : cases)
    {
        setRaw (processor, "steps", c.steps);
        answerDialogWith (folder.getChildFile (c.typed).getFullPathName());
        saveThroughDialog (e);

        // The file holds this save's settings.
        const auto saved = folder.getChildFile (c.savedAs);
        ASSERT_TRUE (saved.existsAsFile()) << c.typed;
        setRaw (processor, "steps", 30.0f);
        processor.loadPresetFile (saved);
        EXPECT_EQ (raw (processor, "steps"), c.steps) << c.typed;
    }

    EXPECT_EQ (bass1.loadFileAsString(), "not to be overwritten");
    EXPECT_EQ (x.loadFileAsString(), "not to be overwritten either");
    EXPECT_EQ (Access::presetListModel (e)->getNumRows(), 6);
}

TEST (PresetNameForChosenFile, TakesOffOnlyTheQvpExtension)
{
    const struct
    {
        const char* fileName;
        const char* name;
    } cases[] = {
        { "Bright Lead.qvp", "Bright Lead" },
        { "Bright Lead", "Bright Lead" },
        { "a.b.qvp", "a.b" },
        { "Bass 1.5", "Bass 1.5" },
        { "Loud.QVP", "Loud" },
        { "Mixed.QvP", "Mixed" },
        { "x.qvp.qvp", "x.qvp" },
        { "notes.txt", "notes.txt" },
        { "Pad.qvpx", "Pad.qvpx" },
        { ".qvp", ".qvp" }, // nothing but the extension: kept whole
        { ".hidden", ".hidden" },
    };

    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (const auto& c : cases)
        EXPECT_EQ (qvzorv::presetNameForChosenFile (dir.getChildFile (c.fileName)), juce::String (c.name)) << c.fileName;
}

TEST_F (EditorActions, CancelledDialogSavesNothingAndLeavesTheList)
{
    auto& e = openEditor();
    folder.getChildFile ("Later.qvp").replaceWithText ("x"); // not listed until a rescan

    answerDialogWith ({});
    saveThroughDialog (e);

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    EXPECT_EQ (Access::presetListModel (e)->getNumRows(), 0);
}

TEST_F (EditorActions, SecondSaveReplacesTheFirstChooser)
{
    auto& e = openEditor();
    answerDialogWith (folder.getChildFile ("Twice").getFullPathName());

    editortest::click (Access::saveButton (e), centreOf (Access::saveButton (e)));
    std::weak_ptr<juce::FileChooser> first = Access::fileChooser (e);
    ASSERT_FALSE (first.expired());

    saveThroughDialog (e);
    EXPECT_TRUE (first.expired());
    EXPECT_NE (Access::fileChooser (e), nullptr);
    EXPECT_TRUE (folder.getChildFile ("Twice.qvp").existsAsFile());
    EXPECT_EQ (Access::presetListModel (e)->getNumRows(), 1);
}

TEST_F (EditorActions, RefreshShowsTheFolderAsItIsNow)
{
    folder.getChildFile ("A.qvp").replaceWithText ("x");
    auto& e = openEditor();
    auto& refresh = Access::refreshButton (e);
    auto* model = Access::presetListModel (e);
    ASSERT_EQ (model->getNumRows(), 1);

    folder.getChildFile ("B.qvp").replaceWithText ("x");
    folder.getChildFile ("C.qvp").replaceWithText ("x");
    folder.getChildFile ("A.qvp").deleteFile();
    EXPECT_EQ (model->getNumRows(), 1); // nothing watches the folder

    editortest::click (refresh, centreOf (refresh));
    EXPECT_EQ (model->getNumRows(), 2);
    EXPECT_EQ (Access::presetListBox (e).getListBoxModel()->getNumRows(), 2);

    folder.deleteRecursively();
    editortest::click (refresh, centreOf (refresh));
    EXPECT_EQ (model->getNumRows(), 0);
}

TEST_F (EditorActions, ClickOnAPresetLoadsIt)
{
    // A preset saved with 12 steps and mix 0.25, then other settings in the engine.
    setRaw (processor, "steps", 12.0f);
    setRaw (processor, "mix", 0.25f);
    processor.savePreset ("Alpha");
    ASSERT_TRUE (folder.getChildFile ("Alpha.qvp").existsAsFile());
    setRaw (processor, "steps", 20.0f);
    setRaw (processor, "mix", 0.9f);
    processor.setStepVelocity (0, 0.4f);

    auto& e = openEditor();
    auto& list = Access::presetListBox (e);
    ASSERT_EQ (Access::presetListModel (e)->getNumRows(), 1);
    const auto patternBefore = processor.copyPattern();

    editortest::click (list, { (float) list.getWidth() / 2.0f, 12.0f }); // row 0 (25 high)

    EXPECT_FLOAT_EQ (raw (processor, "mix"), 0.25f);
    EXPECT_FLOAT_EQ (raw (processor, "steps"), 12.0f);
    EXPECT_NEAR (Access::knobs (e)[7].slider.getValue(), 0.25, 1e-6);
    EXPECT_NEAR (Access::knobs (e)[0].slider.getValue(), 12.0, 1e-6);
    EXPECT_FLOAT_EQ (processor.copyStepVelocities()[0], 0.4f); // not part of a preset

    // The display keeps the old pattern until the engine has processed a block.
    editortest::pumpMessages (60);
    EXPECT_EQ (Access::visualizer (e).pattern, patternBefore);

    processor.setRateAndBufferSizeDetails (48000.0, 64); // as the host does first
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    {
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.processBlock (buffer, midi);
    }

    EXPECT_TRUE (editortest::pumpMessagesUntil ([&]
        { return Access::visualizer (e).pattern.size() == 12u; }));
}

//==============================================================================
TEST_F (EditorActions, LogoOpensTheMakersWebSite)
{
    auto& e = openEditor();
    auto& logo = Access::logoButton (e);
    editortest::click (logo, centreOf (logo));

    ASSERT_TRUE (editortest::pumpMessagesUntil ([]
        { return browserLogLines().size() == 1; },
        5000));
    EXPECT_EQ (browserLogLines()[0], juce::String (QVZORV_WEBSITE));
}

TEST_F (EditorActions, AboutPanelShowsOverEverythingUntilOk)
{
    auto& e = openEditor();
    auto& overlay = Access::aboutOverlay (e);
    auto& info = Access::infoButton (e);

    editortest::click (info, centreOf (info));
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (e.getIndexOfChildComponent (&overlay), e.getNumChildComponents() - 2); // under the resize corner only

    editortest::snapshot (e, "about");

    // While shown, the panel takes the mouse: a drag over a knob leaves its parameter alone.
    auto& steps = Access::knobs (e)[0].slider;
    const auto knobCentre = centreOf (steps);
    editortest::mouseDown (steps, knobCentre);
    editortest::mouseDrag (steps, knobCentre + juce::Point<float> (0.0f, -60.0f));
    editortest::mouseUp (steps, knobCentre + juce::Point<float> (0.0f, -60.0f));
    EXPECT_EQ (raw (processor, "steps"), 16.0f);

    // Its two links open the framework's site and the licence in the browser.
    int links = 0;

    for (auto* child : overlay.getChildren())
    {
        if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child))
        {
            ++links;
            editortest::click (*link, centreOf (*link));
        }
    }

    ASSERT_EQ (links, 2);
    ASSERT_TRUE (editortest::pumpMessagesUntil ([]
        { return browserLogLines().size() == 2; },
        5000));
    auto logged = browserLogLines();
    logged.sort (false);
    EXPECT_EQ (logged, juce::StringArray ("https://juce.com", "https://www.gnu.org/licenses/agpl-3.0.html"));

    // OK hides it; showing it again brings the same panel back.
    auto* ok = editortest::findButton (overlay, "OK");
    ASSERT_NE (ok, nullptr);
    editortest::click (*ok, centreOf (*ok));
    EXPECT_FALSE (overlay.isVisible());

    info.onClick();
    info.onClick(); // a second show while shown changes nothing
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (e.getIndexOfChildComponent (&overlay), e.getNumChildComponents() - 2);
}
