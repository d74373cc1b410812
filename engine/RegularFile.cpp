#include "engine/RegularFile.h"

#include <filesystem>
#include <system_error>

bool qvzorv::isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    // u8path: the framework's paths are Unicode, and a narrow path would be read in the system's
    // code page on Windows.
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
}
