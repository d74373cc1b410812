// The plug-in state chunk that the host stores with the project:
//   "QVZORVState" and a zero byte, then the parameter tree in the framework's binary value-tree
//   form, with the remembered editor size as the int properties "uiWidth" and "uiHeight" on its
//   root. No length, version or checksum: the tree's encoding marks its own end.
// The parameter state's lock is held only inside copyState and replaceState; everything else
// here works on copies or on the caller's bytes.
#include "engine/ParameterRestore.h"
#include "engine/PluginProcessor.h"
#include "engine/ValueTreeCheck.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
constexpr char stateTag[] = "QVZORVState";
constexpr size_t stateTagBytes = sizeof (stateTag); // with its zero byte

const juce::Identifier uiWidthProperty { "uiWidth" };
const juce::Identifier uiHeightProperty { "uiHeight" };

// How the parameter state keeps a parameter in its tree: a child of the root with these.
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier parameterIdProperty { "id" };
const juce::Identifier parameterValueProperty { "value" };

int saturateToInt (double value) noexcept
{
    if (value <= static_cast<double> (std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();

    if (value >= static_cast<double> (std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();

    return static_cast<int> (value);
}

/** Leading decimal digits after optional white space and a minus sign, as the framework reads a
    string as an int, but saturating where the framework would overflow. */
int parseLeadingInt (const juce::String& text) noexcept
{
    auto s = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *s == '-';

    if (negative)
        ++s;

    double magnitude = 0.0;

    for (auto c = s.getAndAdvance(); c >= '0' && c <= '9'; c = s.getAndAdvance())
        magnitude = std::min (magnitude * 10.0 + static_cast<double> (c - '0'), 1.0e10);

    return saturateToInt (negative ? -magnitude : magnitude);
}

/** A stored size as the int it holds. The value is taken as it stands (the editor decides what
    to do with an absurd size); only conversions that the language leaves undefined (a double
    beyond the int range, a numeric string past INT_MAX) are saturated, and a NaN, which holds
    no size at all, gives nothing. */
std::optional<int> storedSize (const juce::var& value) noexcept
{
    if (value.isDouble())
    {
        const auto d = static_cast<double> (value);

        if (std::isnan (d))
            return std::nullopt;

        return saturateToInt (d);
    }

    if (value.isInt64())
        return saturateToInt (static_cast<double> (static_cast<juce::int64> (value)));

    if (value.isString())
        return parseLeadingInt (value.toString());

    return static_cast<int> (value);
}
} // namespace

void QuorvaneZorvGateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream out (destData, false);
    out.writeString (stateTag);

    auto tree = apvts.copyState();
    tree.setProperty (uiWidthProperty, uiWidth.load (std::memory_order_relaxed), nullptr);
    tree.setProperty (uiHeightProperty, uiHeight.load (std::memory_order_relaxed), nullptr);
    tree.writeToStream (out);

    out.flush(); // a MemoryOutputStream on a block trims the block to what was written
}

void QuorvaneZorvGateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < static_cast<int> (stateTagBytes))
        return;

    // The tag is compared as its exact 12 bytes: a chunk whose first zero-terminated string is
    // anything else (another letter case, a longer string, no zero at all) is another format.
    const auto* bytes = static_cast<const char*> (data);

    if (std::memcmp (bytes, stateTag, stateTagBytes) != 0)
        return;

    const auto tree = qvzorv::readCheckedValueTree (bytes + stateTagBytes,
                                                    static_cast<size_t> (sizeInBytes) - stateTagBytes);

    if (! tree.isValid() || ! chunkReadsBackAfterTaking (tree))
        return;

    if (const auto* width = tree.getPropertyPointer (uiWidthProperty))
        if (const auto size = storedSize (*width))
            uiWidth.store (*size, std::memory_order_relaxed);

    if (const auto* height = tree.getPropertyPointer (uiHeightProperty))
        if (const auto size = storedSize (*height))
            uiHeight.store (*size, std::memory_order_relaxed);

    qvzorv::restoreParameterState (apvts, tree);
}

bool QuorvaneZorvGateAudioProcessor::chunkReadsBackAfterTaking (const juce::ValueTree& tree) const
{
    // What the next chunk holds once the parameter state has taken `tree`: the parameter state adds
    // an entry (type, id, value) for each parameter that no child of the root names, and a value
    // to an entry without one; the writer sets the two sizes on the root. This builds the tree
    // with all of those added, so the chunk really written never holds more, and measures it with
    // the reader's own check.
    auto largest = tree.createCopy();
    juce::StringArray named;

    for (auto child : largest)
    {
        // The parameter state matches a child by its id as text, and the framework's text form of
        // a NaN number is undefined: a tree with such an id can't be taken at all.
        const auto& idValue = child[parameterIdProperty];

        if (idValue.isDouble() && std::isnan (static_cast<double> (idValue)))
            return false;

        const auto id = idValue.toString();

        if (apvts.getParameter (id) == nullptr)
            continue;

        named.addIfNotAlreadyThere (id);

        if (! child.hasProperty (parameterValueProperty))
            child.setProperty (parameterValueProperty, 0.0, nullptr);
    }

    for (const auto* id : qvzorv::ParamIDs::all)
        if (! named.contains (id))
            largest.appendChild (juce::ValueTree (parameterType, { { parameterIdProperty, id }, { parameterValueProperty, 0.0 } }), nullptr);

    largest.setProperty (uiWidthProperty, 0, nullptr);
    largest.setProperty (uiHeightProperty, 0, nullptr);

    juce::MemoryOutputStream bytes;
    largest.writeToStream (bytes);
    return qvzorv::measureValueTree (bytes.getData(), bytes.getDataSize()) != 0;
}
