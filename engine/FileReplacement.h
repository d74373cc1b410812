// Replacing a file's content whole: the new bytes go to a temporary file of our own beside it and
// take its place with one rename, only once every byte of them is written and synced.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace qvzorv
{
/** Puts exactly `size` bytes at `target`, or leaves `target` byte for byte as it was.

    The bytes go to a new, hidden temporary file in the target's folder, created exclusively: never
    through a name that exists already, a link included, so nothing is ever written outside the
    folder. Every write, the sync to disk and the close are checked (a nearly full disk answers with
    short writes); the temporary takes the permission bits of the file it replaces (a new file gets
    the usual mode) and then replaces the target with a single rename. On any failure the
    temporary is removed. True when the target now holds the bytes. */
bool replaceFileWhole (const juce::File& target, const void* data, std::size_t size);
} // namespace qvzorv
