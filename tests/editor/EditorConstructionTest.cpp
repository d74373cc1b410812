// The window as a host opens it: its children from back to front, their names, texts and
// colours, the resize limits, the size it opens at and the size it writes back, the logo.
#include "editor/EditorTestAccess.h"

#include <gtest/gtest.h>

//==============================================================================
TEST_F (EditorWindowTest, ChildrenFromBackToFrontWithTheirNamesAndTexts)
{
    auto& e = openEditor();
    auto knobs = Access::knobs (e);

    // The order in which the constructor adds them; the resize corner, always on top, last.
    std::vector<juce::Component*> expected{ &Access::logoButton (e), &Access::infoButton (e),
        &Access::presetGroup (e), &Access::presetListBox (e), &Access::saveButton (e),
        &Access::refreshButton (e), &Access::visualizer (e) };

    for (auto& k : knobs)
    {
        expected.push_back (&k.slider);
        expected.push_back (&k.label);
    }

    expected.push_back (&Access::zorvButton (e));
    expected.push_back (&Access::aboutOverlay (e));

    const auto& children = e.getChildren();
    ASSERT_EQ (children.size(), (int) expected.size() + 1);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (children[(int) i], expected[i]) << "child " << i;

    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (children.getLast()), nullptr);

    for (auto* child : expected)
        EXPECT_TRUE (child->isVisible() || child == &Access::aboutOverlay (e));

    struct Named
    {
        juce::Component& component;
        const char* name;
        const char* text;
    };
    const Named named[] = {
        { Access::presetGroup (e), "presets", "PRESETS" },
        { Access::saveButton (e), "SAVE", "SAVE" },
        { Access::refreshButton (e), "REFRESH", "REFRESH" },
        { Access::infoButton (e), "info", "ABOUT" },
        { Access::zorvButton (e), "ZORV", "ZORV" },
        { Access::logoButton (e), "", "" },
        { Access::presetListBox (e), "", "" },
    };

    for (const auto& n : named)
    {
        EXPECT_EQ (n.component.getName(), juce::String (n.name));

        if (auto* button = dynamic_cast<juce::Button*> (&n.component))
            EXPECT_EQ (button->getButtonText(), juce::String (n.text)) << n.name;
        else if (auto* group = dynamic_cast<juce::GroupComponent*> (&n.component))
            EXPECT_EQ (group->getText(), juce::String (n.text));
    }

    EXPECT_EQ (Access::presetListBox (e).getRowHeight(), 25);
    EXPECT_EQ (Access::presetListBox (e).getListBoxModel(), Access::presetListModel (e));
    EXPECT_EQ (Access::baseWidth (e), 1000);
    EXPECT_TRUE (Access::isConstructed (e));
    EXPECT_EQ (Access::fileChooser (e), nullptr);
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 16);
}

TEST_F (EditorWindowTest, ColoursSetByTheConstructor)
{
    auto& e = openEditor();

    // ARGB values from the palette: white at 0.8 is CC, grey (808080) at 0.6 is 99, black at
    // 0.3 is 4C (76.5 rounds to the even 76), and FF1E1E1E brightened by 0.1 gives
    // 255 - 225 / 1.1 = 50.45, so 32 in each channel.
    struct ColourCase
    {
        juce::Component& component;
        int colourId;
        juce::uint32 argb;
        const char* what;
    };
    const ColourCase cases[] = {
        { Access::logoButton (e), juce::TextButton::buttonColourId, 0x00000000, "logo button" },
        { Access::infoButton (e), juce::TextButton::buttonColourId, 0x00000000, "info button" },
        { Access::infoButton (e), juce::TextButton::textColourOffId, 0x99808080, "info text" },
        { Access::presetGroup (e), juce::GroupComponent::outlineColourId, 0xFF555555, "group outline" },
        { Access::presetGroup (e), juce::GroupComponent::textColourId, 0xFFFFFFFF, "group text" },
        { Access::presetListBox (e), juce::ListBox::backgroundColourId, 0x4C000000, "list background" },
        { Access::saveButton (e), juce::TextButton::buttonColourId, 0xFF00BFFF, "save button" },
        { Access::saveButton (e), juce::TextButton::textColourOffId, 0xFF000000, "save text" },
        { Access::refreshButton (e), juce::TextButton::buttonColourId, 0xFF555555, "refresh button" },
        { Access::zorvButton (e), juce::TextButton::buttonColourId, 0xFF323232, "zorv button" },
        { Access::zorvButton (e), juce::TextButton::textColourOffId, 0xFF00BFFF, "zorv text" },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (c.component.isColourSpecified (c.colourId)) << c.what;
        EXPECT_EQ (c.component.findColour (c.colourId).getARGB(), c.argb) << c.what;
    }

    // Everything else stays the look-and-feel's: with the logo decoded, its text colour too.
    EXPECT_FALSE (Access::refreshButton (e).isColourSpecified (juce::TextButton::textColourOffId));
    EXPECT_FALSE (Access::logoButton (e).isColourSpecified (juce::TextButton::textColourOffId));
    EXPECT_FALSE (Access::saveButton (e).isColourSpecified (juce::TextButton::textColourOnId));
    EXPECT_FALSE (Access::presetListBox (e).isColourSpecified (juce::ListBox::outlineColourId));
    EXPECT_EQ (&e.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

TEST_F (EditorWindowTest, LogoImageOnTheButtonSharedByEditorsThroughTheCache)
{
    auto& first = openEditor();
    const auto& logo = Access::logoImage (first);

    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 400);
    EXPECT_EQ (logo.getHeight(), 85);

    auto& button = Access::logoButton (first);
    EXPECT_EQ (button.getNormalImage(), logo);
    EXPECT_EQ (button.getOverImage(), logo);
    EXPECT_EQ (button.getDownImage(), logo);

    // Not resized to the image: the layout's bounds hold (1000 x 600: 15, 15, 220, 60), and with
    // an alpha threshold of 0 every point of the button takes clicks, transparent or not.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (15, 15, 220, 60));
    auto& asComponent = static_cast<juce::Component&> (button);
    EXPECT_TRUE (asComponent.hitTest (0, 0));
    EXPECT_TRUE (asComponent.hitTest (219, 59));

    // A second editor is a new object on the same processor, and the image cache hands it the
    // very image the first one decoded.
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    auto* secondEditor = dynamic_cast<Editor*> (second.get());
    ASSERT_NE (secondEditor, nullptr);
    EXPECT_NE (secondEditor, &first);
    EXPECT_EQ (&secondEditor->getAudioProcessor()->getCallbackLock(), &processor.getCallbackLock());
    EXPECT_EQ (Access::logoImage (*secondEditor), logo);
}

//==============================================================================
TEST_F (EditorWindowTest, ResizeLimitsHoldForTheUserInAnyAspectRatio)
{
    auto& e = openEditor();
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 800);
    EXPECT_EQ (constrainer->getMinimumHeight(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1920);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1080);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 0.0);
    EXPECT_TRUE (e.isResizable());

    // Dragging the resize corner far beyond either limit stops at it, in both directions and
    // independently per axis.
    auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (e.getChildren().getLast());
    ASSERT_NE (corner, nullptr);
    const auto grab = corner->getLocalBounds().getCentre().toFloat();

    editortest::mouseDown (*corner, grab);
    editortest::mouseDrag (*corner, grab + juce::Point<float> (3000.0f, 3000.0f));
    editortest::mouseUp (*corner, grab + juce::Point<float> (3000.0f, 3000.0f));
    EXPECT_EQ (e.getBounds().getWidth(), 1920);
    EXPECT_EQ (e.getBounds().getHeight(), 1080);

    const auto grab2 = corner->getLocalBounds().getCentre().toFloat();
    editortest::mouseDown (*corner, grab2);
    editortest::mouseDrag (*corner, grab2 - juce::Point<float> (3000.0f, 200.0f));
    editortest::mouseUp (*corner, grab2 - juce::Point<float> (3000.0f, 200.0f));
    EXPECT_EQ (e.getWidth(), 800);
    EXPECT_EQ (e.getHeight(), 880);

    // What the user dragged to is what the next editor opens at.
    EXPECT_EQ (processor.uiWidth.load(), 800);
    EXPECT_EQ (processor.uiHeight.load(), 880);
}

TEST_F (EditorWindowTest, OpensAtTheRememberedSize)
{
    // Sizes within reason open exactly as remembered, even below the limits (the limits act
    // from the next resize on). A dimension that is not positive opens at the minimum and one
    // beyond the maximum at the maximum, each axis on its own. Construction stores nothing, so
    // the remembered values are still the ones read.
    struct SizeCase
    {
        int rememberedWidth, rememberedHeight, openWidth, openHeight;
    };
    const SizeCase cases[] = {
        { 1000, 600, 1000, 600 }, // the processor's defaults
        { 1280, 720, 1280, 720 },
        { 640, 480, 640, 480 },
        { 1920, 1080, 1920, 1080 },
        { 1, 1, 1, 1 },
        { 0, 0, 800, 600 },
        { -5, 700, 800, 700 },
        { 5000, 3000, 1920, 1080 },
        { 1000, 99999, 1000, 1080 },
        { 1921, -2147483647 - 1, 1920, 600 },
    };

    for (const auto& c : cases)
    {
        processor.uiWidth = c.rememberedWidth;
        processor.uiHeight = c.rememberedHeight;

        auto& e = openEditor();
        EXPECT_EQ (e.getWidth(), c.openWidth) << c.rememberedWidth << " x " << c.rememberedHeight;
        EXPECT_EQ (e.getHeight(), c.openHeight) << c.rememberedWidth << " x " << c.rememberedHeight;
        EXPECT_EQ (processor.uiWidth.load(), c.rememberedWidth);
        EXPECT_EQ (processor.uiHeight.load(), c.rememberedHeight);
    }
}

TEST_F (EditorWindowTest, WritesItsSizeBackOnlyAfterConstructionAndAbove100)
{
    processor.uiWidth = 1280;
    processor.uiHeight = 720;
    auto& e = openEditor(); // passed through 800 x 600 on the way: never stored
    EXPECT_EQ (processor.uiWidth.load(), 1280);
    EXPECT_EQ (processor.uiHeight.load(), 720);

    struct ResizeCase
    {
        int width, height;
        bool stored;
    };
    const ResizeCase cases[] = {
        { 1234, 777, true },
        { 100, 700, false }, // both must be strictly above 100
        { 700, 100, false },
        { 50, 50, false },
        { 101, 101, true },
        { 1000, 600, true },
    };

    int lastWidth = 1280, lastHeight = 720;

    for (const auto& c : cases)
    {
        e.setSize (c.width, c.height);

        if (c.stored)
        {
            lastWidth = c.width;
            lastHeight = c.height;
        }

        EXPECT_EQ (processor.uiWidth.load(), lastWidth) << c.width << " x " << c.height;
        EXPECT_EQ (processor.uiHeight.load(), lastHeight) << c.width << " x " << c.height;
    }

    // The next editor opens where the last one was left.
    e.setSize (1111, 777);
    auto& next = openEditor();
    EXPECT_EQ (next.getBounds().getWidth(), 1111);
    EXPECT_EQ (next.getHeight(), 777);
}

//==============================================================================
TEST_F (EditorWindowTest, FirstStateOfDisplayListAndOverlay)
{
    auto folder = processor.getPresetFolder();
    folder.deleteRecursively(); // whatever earlier tests of this run left there
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("One.qvp").replaceWithText ("x");
    folder.getChildFile ("Two.qvp").replaceWithText ("x");
    folder.getChildFile ("notes.txt").replaceWithText ("x");

    auto& e = openEditor();

    // The preset list is filled before the window is first shown.
    ASSERT_NE (Access::presetListModel (e), nullptr);
    EXPECT_EQ (Access::presetListModel (e)->getNumRows(), 2);
    EXPECT_EQ (Access::presetListBox (e).getListBoxModel()->getNumRows(), 2);

    // The display shows the engine's pattern from the start and is wired to the step edit.
    auto& display = Access::visualizer (e);
    EXPECT_EQ (display.pattern, processor.copyPattern());
    EXPECT_EQ (display.pattern.size(), 16u);
    EXPECT_TRUE (static_cast<bool> (display.onStepChanged));

    // The overlay is hidden yet in front of every child but the resize corner.
    auto& overlay = Access::aboutOverlay (e);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (e.getIndexOfChildComponent (&overlay), e.getNumChildComponents() - 2);
    EXPECT_EQ (overlay.getBounds(), e.getLocalBounds());

    folder.deleteRecursively();
}

TEST_F (EditorWindowTest, CurrentStepReachesTheDisplayOnlyWithTheFirstTick)
{
    processor.currentStep = 3;
    auto editorOwner = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
    auto& e = *dynamic_cast<Editor*> (editorOwner.get());

    EXPECT_EQ (Access::visualizer (e).currentStep, -1);
    EXPECT_TRUE (editortest::pumpMessagesUntil ([&]
        { return Access::visualizer (e).currentStep == 3; }));
}
