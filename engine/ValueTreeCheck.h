// Checks bytes from outside (a state chunk, a preset file) against the framework's binary
// value-tree form before juce::ValueTree::readFromStream is allowed to see them.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace qvzorv
{
/** The framework's tree reader trusts every count and size it reads: a few crafted bytes can make
    it reserve gigabytes, spin through billions of empty children, recurse until the stack runs
    out, or negate INT_MIN. This walks the same encoding without building anything and accepts a
    tree only when it is complete and well formed within the bytes present:
    - type and property names are non-empty, zero-terminated, valid UTF-8;
    - every count and size is a non-negative compressed int that fits what remains;
    - each value's size matches what its marker makes the reader consume, and binary data is
      not empty;
    - nesting (children and arrays) stays within maxTreeDepth, and the whole tree holds at most
      maxTreeElements nodes, properties and array elements, so reading it stays cheap.

    Returns the number of bytes that the tree at the start of `data` occupies, or 0 when those bytes
    are not such a tree. Bytes after the tree are not looked at. */
std::size_t measureValueTree (const void* data, std::size_t size) noexcept;

/** The tree at the start of `data`, read by the framework only after measureValueTree accepted it
    (and given only the bytes it measured); an invalid tree when it was not accepted. */
juce::ValueTree readCheckedValueTree (const void* data, std::size_t size);

inline constexpr int maxTreeDepth = 32;
inline constexpr int maxTreeElements = 8192;
inline constexpr int maxPropertiesPerTree = 1024;
} // namespace qvzorv
