// Whether a path names a regular file. Preset files are listed and opened only when they do:
// opening a FIFO or a device can block the calling thread for as long as nothing writes to it.
#pragma once

#include <juce_core/juce_core.h>

namespace qvzorv
{
/** True when `file` names a regular file, directly or through symbolic links. Looks at the file's
    metadata only: it never opens the file. False for folders, FIFOs, devices, sockets, dangling
    links, missing files and the empty path. */
bool isRegularFile (const juce::File& file);
} // namespace qvzorv
