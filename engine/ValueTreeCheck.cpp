// The walk mirrors juce::ValueTree::readFromStream and juce::var::readFromStream: a tree is its
// type name, a property count, (name, value) pairs and a child count followed by the children;
// a value is a byte count, then a marker byte and its payload within that count.
#include "engine/ValueTreeCheck.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace qvzorv
{
namespace
{
// The marker bytes that juce::var writes before each value's payload.
enum ValueMarker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// The smallest encodings, used to bound counts by the bytes that remain: a property is at least
// a one-character name with its zero and an empty value; a child tree a one-character type with
// its zero and two zero counts; an array element an empty value.
constexpr std::size_t minPropertyBytes = 3;
constexpr std::size_t minTreeBytes = 4;
constexpr std::size_t minValueBytes = 1;

/** Strict UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
    U+10FFFF, no zero byte. */
bool isWellFormedUtf8 (const std::uint8_t* text, std::size_t length) noexcept
{
    std::size_t i = 0;

    while (i < length)
    {
        const auto lead = text[i++];

        if (lead == 0)
            return false;

        if (lead < 0x80)
            continue;

        std::size_t extra = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t smallest = 0;

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }

        if (length - i < extra)
            return false;

        for (std::size_t k = 0; k < extra; ++k)
        {
            const auto next = text[i++];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

class TreeWalker
{
public:
    TreeWalker (const std::uint8_t* bytes, std::size_t numBytes) noexcept : data (bytes), end (numBytes) {}

    std::size_t measure() noexcept
    {
        return walkTree (1) ? pos : 0;
    }

private:
    std::size_t remaining() const noexcept { return end - pos; }

    bool countElement() noexcept { return ++elements <= maxTreeElements; }

    /** A compressed int as juce::OutputStream::writeCompressedInt writes it, accepted only when it
        is not negative and fits an int (the reader negates and narrows without checks). */
    bool readCount (std::size_t& result) noexcept
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = data[pos++];
        const auto numValueBytes = static_cast<std::size_t> (sizeByte & 0x7f);

        if (numValueBytes > 4 || remaining() < numValueBytes)
            return false;

        std::uint32_t value = 0;

        for (std::size_t i = 0; i < numValueBytes; ++i)
            value |= static_cast<std::uint32_t> (data[pos + i]) << (8 * i);

        pos += numValueBytes;

        if ((sizeByte & 0x80) != 0 && value != 0)
            return false;

        if (value > static_cast<std::uint32_t> (std::numeric_limits<int>::max()))
            return false;

        result = static_cast<std::size_t> (value);
        return true;
    }

    /** A zero-terminated, non-empty UTF-8 name (a tree type or a property name). */
    bool readName() noexcept
    {
        const auto* start = data + pos;
        const auto* zero = static_cast<const std::uint8_t*> (std::memchr (start, 0, remaining()));

        if (zero == nullptr || zero == start)
            return false;

        const auto length = static_cast<std::size_t> (zero - start);

        if (! isWellFormedUtf8 (start, length))
            return false;

        pos += length + 1;
        return true;
    }

    bool walkTree (int depth) noexcept
    {
        if (depth > maxTreeDepth || ! countElement() || ! readName())
            return false;

        std::size_t numProperties = 0;

        if (! readCount (numProperties) || numProperties > static_cast<std::size_t> (maxPropertiesPerTree)
            || numProperties > remaining() / minPropertyBytes)
            return false;

        for (std::size_t i = 0; i < numProperties; ++i)
            if (! countElement() || ! readName() || ! walkValue (depth + 1))
                return false;

        std::size_t numChildren = 0;

        if (! readCount (numChildren) || numChildren > remaining() / minTreeBytes)
            return false;

        for (std::size_t i = 0; i < numChildren; ++i)
            if (! walkTree (depth + 1))
                return false;

        return true;
    }

    bool walkValue (int depth) noexcept
    {
        std::size_t numBytes = 0;

        if (! readCount (numBytes) || numBytes > remaining())
            return false;

        if (numBytes == 0)
            return true; // a void value

        const auto valueEnd = pos + numBytes;
        const auto marker = data[pos++];
        const auto payload = numBytes - 1;

        switch (marker)
        {
            // The reader takes these payloads at their fixed size, whatever the count says, so a
            // count that disagrees would set it reading the next property as part of this one.
            case markerInt:
                if (payload != 4)
                    return false;
                break;

            case markerInt64:
            case markerDouble:
                if (payload != 8)
                    return false;
                break;

            case markerBoolTrue:
            case markerBoolFalse:
                if (payload != 0)
                    return false;
                break;

            case markerString:
            {
                // The writer includes the terminating zero; the reader turns the payload into a
                // string without looking for one.
                if (payload < 1 || data[valueEnd - 1] != 0 || ! isWellFormedUtf8 (data + pos, payload - 1))
                    return false;
                break;
            }

            case markerArray:
            {
                // The reader ignores the array's byte count and reads elements until its own count
                // runs out, so the elements must fill the counted bytes exactly.
                if (depth > maxTreeDepth)
                    return false;

                const auto outerEnd = end;
                end = valueEnd;

                std::size_t numElements = 0;
                auto ok = readCount (numElements) && numElements <= remaining() / minValueBytes;

                for (std::size_t i = 0; ok && i < numElements; ++i)
                    ok = countElement() && walkValue (depth + 1);

                ok = ok && pos == valueEnd;
                end = outerEnd;
                return ok;
            }

            case markerBinary:
                // Read as counted. An empty one becomes a block without storage, which the
                // framework's own comparison of two values (a property named twice) hands to
                // memcmp as a null pointer; the plug-in never writes binary values.
                if (payload == 0)
                    return false;
                break;

            default:
                // Unknown markers are skipped by the count.
                break;
        }

        pos = valueEnd;
        return true;
    }

    const std::uint8_t* data;
    std::size_t end;
    std::size_t pos = 0;
    int elements = 0;
};
} // namespace

std::size_t measureValueTree (const void* data, std::size_t size) noexcept
{
    if (data == nullptr || size == 0)
        return 0;

    return TreeWalker (static_cast<const std::uint8_t*> (data), size).measure();
}

juce::ValueTree readCheckedValueTree (const void* data, std::size_t size)
{
    const auto length = measureValueTree (data, size);

    if (length == 0)
        return {};

    return juce::ValueTree::readFromData (data, length);
}
} // namespace qvzorv
