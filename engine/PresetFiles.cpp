// Preset files and the preset folder (Documents/Quorvane/ZorvGate/Presets).
// A preset file is, little-endian:
//   "QVZORV1" and a zero byte (8 bytes), N as a signed 64-bit int (8 bytes), then N bytes of the
//   parameter tree in the framework's binary value-tree form; 0 < N < 1 MiB when read.
// Everything here runs on the message thread. The parameter state's lock is held only inside
// copyState (save) and replaceState (load); no file is touched while any lock is held.
#include "engine/FileReplacement.h"
#include "engine/ParameterRestore.h"
#include "engine/PluginProcessor.h"
#include "engine/RegularFile.h"
#include "engine/ValueTreeCheck.h"

#include <cstring>

namespace
{
constexpr char presetMagic[] = "QVZORV1";
constexpr size_t presetMagicBytes = sizeof (presetMagic); // with its zero byte
static_assert (presetMagicBytes == 8);

constexpr juce::int64 maxPresetTreeBytes = 0x100000; // exclusive

const juce::String presetExtension { ".qvp" };

/** Whether `name` can only mean a file directly inside the preset folder. The framework would
    read "..", an absolute path, a separator or a leading "~" (the home folder) as a way out. */
bool isPlainPresetName (const juce::String& name)
{
    return name.isNotEmpty()
           && name != "."
           && name != ".."
           && ! name.startsWithChar ('~')
           && ! name.containsAnyOf ("/\\")
           && ! juce::File::isAbsolutePath (name);
}

/** The file name for a preset: ".qvp" after the whole name, always. Dots in a name are part of
    it, and so is an ending ".qvp": "x.qvp" is a preset of its own (listed as "x.qvp"), which must
    never land on the preset "x". */
juce::String presetFileName (const juce::String& name)
{
    return name + presetExtension;
}

/** Reads exactly numBytes, or reports that the file ended sooner. */
bool readExactly (juce::InputStream& in, void* dest, int numBytes)
{
    return in.read (dest, numBytes) == numBytes;
}
} // namespace

juce::File QuorvaneZorvGateAudioProcessor::getPresetFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Quorvane")
        .getChildFile ("ZorvGate")
        .getChildFile ("Presets");
}

void QuorvaneZorvGateAudioProcessor::createPresetFolderIfMissing() const
{
    // A file standing at the folder's path counts as existing: nothing is created then.
    const auto folder = getPresetFolder();

    if (! folder.exists())
        folder.createDirectory();
}

void QuorvaneZorvGateAudioProcessor::savePreset (const juce::String& name)
{
    if (! isPlainPresetName (name))
        return;

    const auto folder = getPresetFolder();

    if (! folder.exists())
        folder.createDirectory();

    if (! folder.isDirectory())
        return;

    const auto target = folder.getChildFile (presetFileName (name));

    // A folder of that name is not a preset to replace, and a preset the user made read-only
    // stays as it is.
    if (target.getParentDirectory() != folder || target.isDirectory()
        || (target.exists() && ! target.hasWriteAccess()))
        return;

    juce::MemoryBlock treeBytes;
    {
        juce::MemoryOutputStream treeOut (treeBytes, false);
        apvts.copyState().writeToStream (treeOut);
    }

    // Only a record that the load takes is written: a tree that has grown past what the load
    // reads (a preset near the size limit gains an entry for every parameter, a restored state may
    // carry anything) would replace a preset that loads with one that never does.
    if (! presetTreeThatLoads (treeBytes.getData(), treeBytes.getSize()).isValid())
        return;

    juce::MemoryOutputStream record;
    record.write (presetMagic, presetMagicBytes);
    record.writeInt64 (static_cast<juce::int64> (treeBytes.getSize()));
    record << treeBytes;

    // Written whole, or the preset of that name stays as it was (FileReplacement.h).
    qvzorv::replaceFileWhole (target, record.getData(), record.getDataSize());
}

void QuorvaneZorvGateAudioProcessor::loadPresetFile (const juce::File& file)
{
    // Only a regular file is opened: opening a FIFO (or a device) can wait for ever.
    if (! qvzorv::isRegularFile (file))
        return;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return;

    // The magic is a fixed 8-byte record: a large file without a zero byte is never read whole.
    char magic[presetMagicBytes] {};

    if (! readExactly (in, magic, static_cast<int> (presetMagicBytes))
        || std::memcmp (magic, presetMagic, presetMagicBytes) != 0)
        return;

    char lengthBytes[8] {};

    if (! readExactly (in, lengthBytes, static_cast<int> (sizeof (lengthBytes))))
        return;

    const auto length = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (lengthBytes));

    if (length <= 0 || length >= maxPresetTreeBytes)
        return;

    // A file that ends before N bytes gives fewer, and those are parsed all the same.
    juce::MemoryBlock treeBytes;
    in.readIntoMemoryBlock (treeBytes, static_cast<juce::pointer_sized_int> (length));

    const auto tree = presetTreeThatLoads (treeBytes.getData(), treeBytes.getSize());

    if (tree.isValid())
        qvzorv::restoreParameterState (apvts, tree);
}

juce::ValueTree QuorvaneZorvGateAudioProcessor::presetTreeThatLoads (const void* treeBytes, size_t size) const
{
    if (size == 0 || size >= static_cast<size_t> (maxPresetTreeBytes))
        return {};

    const auto tree = qvzorv::readCheckedValueTree (treeBytes, size);

    if (! tree.isValid() || ! chunkReadsBackAfterTaking (tree))
        return {};

    return tree;
}
