// Real windows for the editor tests: shows a component as a top-level desktop window, pumps the
// message loop, sends mouse events through the window's peer, takes snapshots (each written as
// a PNG under the build folder for a person to look at) and compares pixel colours.
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace editortest
{
//==============================================================================
/** Dispatches pending messages (window-system events, async updates, timers) for the given
    time. Must be called on the message thread, which is the test's main thread. */
void pumpMessages (int milliseconds = 30);

/** Pumps until the condition holds or the time runs out; returns the condition's last answer. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 2000);

//==============================================================================
/** Makes harmless window-system errors non-fatal, as the framework does in a stand-alone app
    but not in a test binary. Without it, Xlib's default handler ends the process when the
    framework sets a window-manager property on a server that runs no window manager (Xvfb).
    DesktopWindow calls it; call it before putting a component on the desktop any other way. */
void tolerateWindowSystemErrors();

//==============================================================================
/** Shows a component as its own undecorated top-level window for the lifetime of this object.

    The window stands at the screen's origin unless told otherwise, so mouse positions inside
    it reach the component without any rounding through screen coordinates. */
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& content, juce::Point<int> screenPosition = {});
    ~DesktopWindow();

    juce::ComponentPeer& getPeer() const;

private:
    juce::Component& content;

    JUCE_DECLARE_NON_COPYABLE (DesktopWindow)
};

//==============================================================================
// Mouse input, sent through the peer of the window that holds the target, as the window system
// would send it. Positions are in the target's own coordinates. Every press comes a second after
// the previous event, so no two presses make a double click.

void mouseDown (juce::Component& target, juce::Point<float> position);
void mouseDrag (juce::Component& target, juce::Point<float> position); // with the left button held
void mouseUp (juce::Component& target, juce::Point<float> position);
void click (juce::Component& target, juce::Point<float> position);

/** A plain left-button event on the component, for calling a handler directly. */
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position);

//==============================================================================
/** Where the snapshots of this build go. */
juce::File artefactDirectory();

/** Writes the image as <artefact dir>/<name>.png, replacing an older one. */
void writePng (const juce::Image& image, const juce::String& name);

/** The running test's name, usable as a file name: "Suite_Test", plus "_suffix" if given. */
juce::String currentTestName (const juce::String& suffix = {});

/** Paints the component and its children into an ARGB image at scale 1 (transparent where
    nothing is drawn) and writes it as a PNG named after the running test and the suffix. */
juce::Image snapshot (juce::Component& component, const juce::String& suffix = {});

//==============================================================================
/** The colour that painting `source` (with its alpha) over the opaque `destination` gives:
    each channel source × a + destination × (1 − a), a = source alpha / 255, to the nearest
    integer. The software renderer's integer blending stays within 2 of it. */
juce::Colour composite (juce::Colour source, juce::Colour destination);

/** Passes when every ARGB channel of `actual` is within `tolerance` of `expected`. */
::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2);

/** The pixel at (x, y), ARGB, not premultiplied. Fails the test for a point outside. */
juce::Colour pixelAt (const juce::Image& image, int x, int y);

/** The smallest rectangle holding every pixel of `area` that differs from `background` in some
    channel by more than `threshold`: the ink drawn there. Empty if there is none. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int threshold = 24);

/** The pixel of `area` that differs most from `background` (largest summed channel distance). */
juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background);

//==============================================================================
/** The first descendant of `root` (depth first) of type T for which the predicate holds. */
template <typename T>
T* findDescendant (juce::Component& root, const std::function<bool (T&)>& predicate = {})
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child))
            if (! predicate || predicate (*typed))
                return typed;

        if (auto* found = findDescendant<T> (*child, predicate))
            return found;
    }

    return nullptr;
}

/** The first descendant button whose text is exactly `text`. */
template <typename ButtonType = juce::Button>
ButtonType* findButton (juce::Component& root, const juce::String& text)
{
    return findDescendant<ButtonType> (root, [&text] (ButtonType& b)
        { return b.getButtonText() == text; });
}
} // namespace editortest
