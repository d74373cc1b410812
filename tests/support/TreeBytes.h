// Test support: writes records in the framework's binary value-tree form byte by byte (as
// juce::ValueTree::writeToStream and juce::var::writeToStream lay them out), so tests can state
// expected bytes from the encoding rules and craft damaged records.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace qvtest
{
struct TreeBytes
{
    std::vector<std::uint8_t> bytes;

    TreeBytes& raw (std::initializer_list<int> values)
    {
        for (auto v : values)
            bytes.push_back (static_cast<std::uint8_t> (v));
        return *this;
    }

    TreeBytes& raw (const std::vector<std::uint8_t>& more)
    {
        bytes.insert (bytes.end(), more.begin(), more.end());
        return *this;
    }

    TreeBytes& append (const TreeBytes& other) { return raw (other.bytes); }

    /** Characters without a terminating zero. */
    TreeBytes& chars (const std::string& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        return *this;
    }

    /** A zero-terminated string (type names, property names, tags). */
    TreeBytes& text (const std::string& s) { return chars (s).raw ({ 0 }); }

    /** A compressed int: a byte holding the number of value bytes (top bit: negative), then the
        magnitude's significant bytes, little-endian. */
    TreeBytes& count (std::int64_t value)
    {
        auto magnitude = static_cast<std::uint64_t> (value < 0 ? -value : value);
        std::vector<std::uint8_t> digits;

        while (magnitude > 0)
        {
            digits.push_back (static_cast<std::uint8_t> (magnitude & 0xff));
            magnitude >>= 8;
        }

        bytes.push_back (static_cast<std::uint8_t> (digits.size() | (value < 0 ? 0x80u : 0u)));
        return raw (digits);
    }

    TreeBytes& le (std::uint64_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
        return *this;
    }

    // Values: the payload's byte count (marker included), the marker, the payload.
    TreeBytes& intValue (std::int32_t v) { return count (5).raw ({ 1 }).le (static_cast<std::uint32_t> (v), 4); }
    TreeBytes& int64Value (std::int64_t v) { return count (9).raw ({ 6 }).le (static_cast<std::uint64_t> (v), 8); }
    TreeBytes& boolValue (bool v) { return count (1).raw ({ v ? 2 : 3 }); }

    TreeBytes& doubleValue (double v)
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &v, sizeof (bits));
        return count (9).raw ({ 4 }).le (bits, 8);
    }

    TreeBytes& stringValue (const std::string& s)
    {
        return count (static_cast<std::int64_t> (s.size()) + 2).raw ({ 5 }).text (s);
    }

    /** The entry that the parameter state keeps for one parameter: a "PARAM" child with "id"
        and "value" (a double), no children. */
    TreeBytes& parameterChild (const std::string& id, double value)
    {
        return text ("PARAM").count (2).text ("id").stringValue (id).text ("value").doubleValue (value).count (0);
    }
};
} // namespace qvtest
