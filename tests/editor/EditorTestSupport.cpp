/*
 * Implements the window, mouse, snapshot and pixel helpers for the editor tests. Mouse helpers
 * convert a position from the target's coordinates into the peer's top-level component. They then
 * hand it to the peer with a synthetic timestamp from one shared clock. DesktopWindow puts a
 * component on the desktop and pumps the message loop until the peer exists and the component
 * shows; pumping steps the framework's system queue directly. Snapshots are written as PNGs, and
 * the colour helpers blend, compare and scan pixels channel by channel.
 */
#include "editor/EditorTestSupport.h"

#include <algorithm>
#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
namespace juce::detail
{
// The framework's own step of its message loop (juce_events); its plug-in wrappers declare it
// the same way. Test binaries cannot use runDispatchLoopUntil(): modal loops are compiled out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail
#endif

namespace editortest
{
namespace
{
// Mouse-event times: one clock for the whole run, ahead of real time, so that the framework
// never sees time run backwards and presses stay further apart than a double click.
juce::int64 nextEventTime (bool isPress)
{
    // Initialised once, from real time at the first call; later calls only add to it, so after
    // many presses the clock runs ahead of real time.
    static juce::int64 clock = juce::Time::currentTimeMillis();
    // Example: starting at T, mouseDown sends its move at T+20 and its press at T+1020, and a
    // following mouseUp comes at T+1040.
    clock += isPress ? 1000 : 20;
    return clock;
}

void sendMouse (juce::Component& target, juce::Point<float> position, juce::ModifierKeys buttons, bool isPress)
{
    auto* peer = target.getPeer();
    // A failed ASSERT here returns from sendMouse only; the calling test carries on, marked
    // failed.
    ASSERT_NE (peer, nullptr) << "the target is not in a window";

    // The peer takes positions relative to its own top-level component, so the point is converted
    // from the target's coordinates.
    const auto inPeer = peer->getComponent().getLocalPoint (&target, position);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
        inPeer,
        buttons,
        juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation,
        nextEventTime (isPress));
}

juce::String hex (juce::Colour c) { return c.toDisplayString (true); }
} // namespace

//==============================================================================
void tolerateWindowSystemErrors()
{
#if JUCE_LINUX || JUCE_BSD
    // Looked up at run time, as the framework loads Xlib itself; the handler takes a Display*
    // and an XErrorEvent*, both passed as plain pointers.
    static const bool installed = []
    {
        // Static, so the library handle is never closed once the handler has been set.
        static juce::DynamicLibrary xlib;

        // If Xlib cannot be opened or lacks the function, nothing is installed; either way the
        // initialiser runs only once per process.
        if (! xlib.open ("libX11.so.6"))
            return false;

        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        auto* setHandler = reinterpret_cast<SetHandler> (xlib.getFunction ("XSetErrorHandler"));

        if (setHandler == nullptr)
            return false;

        // A captureless lambda converts to the plain function pointer the handler type needs; it
        // does nothing with the error and returns 0.
        setHandler ([] (void*, void*)
            { return 0; });
        return true;
    }();

    juce::ignoreUnused (installed);
#endif
}

//==============================================================================
void pumpMessages (int milliseconds)
{
    // The condition never holds, so this always pumps for the full time.
    pumpMessagesUntil ([]
        { return false; },
        milliseconds);
}

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    for (;;)
    {
        // The condition is checked before the deadline, so even a zero timeout evaluates it once,
        // and a condition met at the last moment still counts.
        if (condition())
            return true;

        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        // With no message pending the call returns false, and sleeping 1 ms keeps the loop from
        // spinning.
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

//==============================================================================
DesktopWindow::DesktopWindow (juce::Component& c, juce::Point<int> screenPosition) : content (c)
{
    tolerateWindowSystemErrors();
    // Positioned before addToDesktop so the peer is created there; style flags 0 ask for no title
    // bar or border.
    content.setTopLeftPosition (screenPosition);
    content.addToDesktop (0);
    content.setVisible (true);
    content.toFront (false);

    // The window system maps the window and reports its position asynchronously.
    pumpMessagesUntil ([this]
        { return content.isShowing() && content.getPeer() != nullptr; });
    // If the wait above times out the constructor still returns; getPeer's jassert then catches a
    // missing peer in debug builds.
    pumpMessages();
}

// The component is referenced, not owned, so it must outlive this object and is not deleted here.
DesktopWindow::~DesktopWindow()
{
    content.removeFromDesktop();
    pumpMessages (5);
}

juce::ComponentPeer& DesktopWindow::getPeer() const
{
    auto* peer = content.getPeer();
    jassert (peer != nullptr);
    return *peer;
}

//==============================================================================
void mouseDown (juce::Component& target, juce::Point<float> position)
{
    // The pointer first arrives, as a real one would, then the button goes down.
    sendMouse (target, position, {}, false);
    sendMouse (target, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), true);
}

void mouseDrag (juce::Component& target, juce::Point<float> position)
{
    // Left button held and not a press, so the event comes 20 ms after the previous one and reads
    // as a drag.
    sendMouse (target, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false);
}

void mouseUp (juce::Component& target, juce::Point<float> position)
{
    // No buttons in the modifiers, which releases the left button held since mouseDown.
    sendMouse (target, position, {}, false);
}

void click (juce::Component& target, juce::Point<float> position)
{
    mouseDown (target, position);
    mouseUp (target, position);
}

// Built directly rather than sent through a peer: event and originating component are both
// `component`, the down position and times equal the event's, the click count is 1 and it is not
// dragged.
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
        position,
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
        juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY,
        &component,
        &component,
        now,
        position,
        now,
        1,
        false);
}

//==============================================================================
juce::File artefactDirectory() { return juce::File (QVZORV_ARTEFACT_DIR); }

void writePng (const juce::Image& image, const juce::String& name)
{
    const auto dir = artefactDirectory();
    // createDirectory also succeeds when the folder exists; a failed ASSERT returns from writePng
    // only.
    ASSERT_TRUE (dir.createDirectory().wasOk()) << dir.getFullPathName();

    const auto file = dir.getChildFile (juce::File::createLegalFileName (name) + ".png");
    // Deleted first because FileOutputStream appends to an existing file rather than truncating
    // it.
    file.deleteFile();

    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out)) << file.getFullPathName();
}

juce::String currentTestName (const juce::String& suffix)
{
    juce::String name;

    // Outside a running test there is no test info, so the name is just "_suffix", or empty
    // without a suffix.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name << info->test_suite_name() << "_" << info->name();

    if (suffix.isNotEmpty())
        name << "_" << suffix;

    // Each '/' and each space becomes '_': suite "Param/Suite" with test "T" gives
    // "Param_Suite_T".
    return name.replaceCharacters ("/ ", "__");
}

juce::Image snapshot (juce::Component& component, const juce::String& suffix)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    writePng (image, currentTestName (suffix));
    return image;
}

//==============================================================================
juce::Colour composite (juce::Colour source, juce::Colour destination)
{
    // Only the source's alpha is used and the destination's alpha is kept. Example: a source red
    // of 200 at alpha 64 (a ≈ 0.251) over 40 gives 50.2 + 30.0, rounded to 80.
    const auto a = source.getFloatAlpha();
    const auto mix = [a] (juce::uint8 s, juce::uint8 d)
    { return (juce::uint8) juce::roundToInt ((float) s * a + (float) d * (1.0f - a)); };

    return juce::Colour (mix (source.getRed(), destination.getRed()),
        mix (source.getGreen(), destination.getGreen()),
        mix (source.getBlue(), destination.getBlue()),
        destination.getAlpha());
}

::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto within = [tolerance] (int x, int y)
    { return std::abs (x - y) <= tolerance; };

    // All four channels, alpha included, must pass separately: with tolerance 2, 100 against 102
    // passes and 103 fails.
    if (within (actual.getAlpha(), expected.getAlpha()) && within (actual.getRed(), expected.getRed()) && within (actual.getGreen(), expected.getGreen()) && within (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << hex (actual) << ", expected " << hex (expected)
                                         << " (tolerance " << tolerance << ")";
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    // EXPECT, not ASSERT, so the test goes on and the pixel is still read.
    EXPECT_TRUE (image.getBounds().contains (x, y)) << "(" << x << ", " << y << ") is outside the image";
    return image.getPixelAt (x, y);
}

namespace
{
int distance (juce::Colour a, juce::Colour b)
{
    // Summed over four channels, 0 to 1020; red off by 10 and blue by 30 gives 40.
    return std::abs (a.getAlpha() - b.getAlpha()) + std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

int largestChannelDistance (juce::Colour a, juce::Colour b)
{
    // Largest single channel, 0 to 255; the same pair gives 30.
    return std::max ({ std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
        std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}
} // namespace

juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int threshold)
{
    area = area.getIntersection (image.getBounds());
    // Starts inverted, left at the right edge and right at the left edge, so the first ink pixel
    // sets all four bounds.
    int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();

    // A pixel is ink only when some channel differs by more than the threshold; at 24, a
    // difference of exactly 24 is not ink.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (largestChannelDistance (image.getPixelAt (x, y), background) > threshold)
            {
                left = std::min (left, x);
                // Right and bottom are exclusive: a single ink pixel at (5, 3) gives the rectangle
                // (5, 3, 1, 1).
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }

    // No ink, or an area wholly outside the image, leaves the bounds inverted or empty.
    if (right <= left || bottom <= top)
        return {};

    return { left, top, right - left, bottom - top };
}

juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    area = area.getIntersection (image.getBounds());
    // Starting from the background, at distance 0, makes the result the background when the area
    // is empty or matches it everywhere.
    auto best = background;

    // Strictly greater, so among equally distant pixels the first in row order wins.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); distance (c, background) > distance (best, background))
                best = c;

    return best;
}
} // namespace editortest
