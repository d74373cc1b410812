#include "engine/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
 #include <share.h>
 #include <sys/stat.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// The few file calls this needs, on a descriptor, so that every result can be looked at (the
// framework's file stream takes a short write for a whole one).
#if JUCE_WINDOWS
int createExclusively (const juce::File& file)
{
    int fd = -1;
    _wsopen_s (&fd, file.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
        _SH_DENYNO, _S_IREAD | _S_IWRITE);
    return fd;
}

long writeSome (int fd, const char* bytes, std::size_t size)
{
    return _write (fd, bytes, static_cast<unsigned int> (std::min<std::size_t> (size, INT_MAX)));
}

bool syncToDisk (int fd) { return _commit (fd) == 0; }
bool closeFile (int fd) { return _close (fd) == 0; }

// The read-only attribute is the only permission a file has here, and a read-only file is never
// replaced: the new file's own mode is the right one.
bool takePermissionsOf (const juce::File&, int) { return true; }
#else
int createExclusively (const juce::File& file)
{
    // O_EXCL with O_CREAT fails on any name that exists, a link (even a dangling one) included.
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

long writeSome (int fd, const char* bytes, std::size_t size) { return static_cast<long> (::write (fd, bytes, size)); }
bool syncToDisk (int fd) { return ::fsync (fd) == 0; }
bool closeFile (int fd) { return ::close (fd) == 0; }

/** Gives the new file the permission bits of the file it is about to replace; a file that does not
    exist yet leaves the new one with the mode it was created with (0666 less the umask). */
bool takePermissionsOf (const juce::File& original, int fd)
{
    struct stat info {};

    if (::stat (original.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;

    return ::fchmod (fd, info.st_mode & 0777) == 0;
}
#endif

/** Writes every byte, going on after a short write: a full disk answers the next write with an
    error, a write cut short by a signal goes on where it stopped. */
bool writeAll (int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = writeSome (fd, bytes, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        bytes += written;
        size -= static_cast<std::size_t> (written);
    }

    return true;
}

std::filesystem::path nativePath (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toRawUTF8());
}
} // namespace

bool qvzorv::replaceFileWhole (const juce::File& target, const void* data, std::size_t size)
{
    // A short, hidden name whatever the target's: any target whose own name fits the file system
    // can be written, and a listing of the folder's presets never shows the temporary.
    const auto folder = target.getParentDirectory();
    juce::File temp;
    int fd = -1;

    // A name that is taken (a temporary left by a crash, a link, anything) is passed over, never
    // opened.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temp = folder.getChildFile (".save-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".tmp");
        fd = createExclusively (temp);

        if (fd < 0 && errno != EEXIST)
            return false;
    }

    if (fd < 0)
        return false;

    const auto complete = takePermissionsOf (target, fd) && writeAll (fd, data, size) && syncToDisk (fd);
    const auto closed = closeFile (fd);
    std::error_code error;

    if (complete && closed)
    {
        // One attempt: a rename that fails (a name too long for the file system, say) fails again.
        std::filesystem::rename (nativePath (temp), nativePath (target), error);

        if (! error)
            return true;
    }

    std::filesystem::remove (nativePath (temp), error);
    return false;
}
