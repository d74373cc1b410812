// Preset files and the preset folder, in the test run's own HOME (Documents/Quorvane/...).
#include "engine/ProcessorTestAccess.h"
#include "support/TreeBytes.h"

#include <gtest/gtest.h>

#include <limits>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <sys/statvfs.h>
 #include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <thread>

using qvtest::TreeBytes;

namespace
{
using Processor = QuorvaneZorvGateAudioProcessor;
using qvtest::setValue;
using qvtest::valueOf;

juce::File documents() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }
juce::File presetFolder() { return documents().getChildFile ("Quorvane/ZorvGate/Presets"); }

void writeFile (const juce::File& file, const TreeBytes& content)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (content.bytes.data(), content.bytes.size()));
}

/** Every file and folder under HOME (hidden ones included), as paths relative to it. */
juce::StringArray everythingUnderHome()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (home, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (home));

    paths.sort (false);
    return paths;
}

/** A preset record: the magic and its zero, N (little-endian int64), then the given bytes. */
TreeBytes presetRecord (juce::int64 n, const TreeBytes& tree)
{
    return TreeBytes().text ("QVZORV1").le (static_cast<std::uint64_t> (n), 8).append (tree);
}

/** A tree that sets steps to 20 (the fixture starts from 7). */
TreeBytes stepsTree (const char* rootType = "Parameters")
{
    return TreeBytes().text (rootType).count (0).count (1).parameterChild ("steps", 20.0);
}

#if ! JUCE_WINDOWS
/** Starts `command`, which runs one test of this binary, and waits for it. True when that run
    passed exactly that one test (a test that skips itself there does not count); `output` gets
    what it printed. */
bool childPassesOneTest (const juce::StringArray& command, juce::String& output)
{
    juce::ChildProcess child;

    if (! child.start (command))
        return false;

    output = child.readAllProcessOutput();
    return child.waitForProcessToFinish (60'000) && child.getExitCode() == 0
           && output.contains ("[  PASSED  ] 1 test.");
}

/** The running test as a --gtest_filter argument. */
juce::String filterForThisTest()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
}

/** Runs the running test again as the unprivileged user "nobody" (uid and gid 65534), for what the
    superuser is exempt from, such as a file's mode. The binary is copied where that user can run
    it. True when that run passed; `output` gets what it printed. */
bool passesAsUnprivilegedUser (juce::String& output)
{
    const auto dir = juce::File ("/tmp").getNonexistentChildFile ("qvzorv-unprivileged", {}, false);

    if (! dir.createDirectory() || ::chmod (dir.getFullPathName().toRawUTF8(), 0755) != 0)
        return false;

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto copy = dir.getChildFile (self.getFileName());
    bool passed = false;

    if (self.copyFileTo (copy) && ::chmod (copy.getFullPathName().toRawUTF8(), 0755) == 0)
        passed = childPassesOneTest ({ "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy.getFullPathName(),
                                       filterForThisTest() },
            output);

    dir.deleteRecursively();
    return passed;
}

/** Set in a run of a test on a small file system of its own: the folder where it is mounted. */
constexpr const char* smallFileSystemVariable = "QVZORV_SMALL_FILE_SYSTEM";

/** What became of a run on a small file system. */
struct SmallFileSystemRun
{
    bool refused = false; // the machine allows no private mount namespace: nothing ran
    bool passed = false;
    juce::String output;
};

/** Runs the running test again with a tmpfs of `kib` KiB of its own, mounted in a private user and
    mount namespace (no privileges needed, and nothing outside the run sees the mount); the
    variable above names the mount point there. */
SmallFileSystemRun runOnSmallFileSystem (int kib)
{
    SmallFileSystemRun run;
    const auto mountPoint = juce::File ("/tmp").getNonexistentChildFile ("qvzorv-small-fs", {}, false);

    if (! mountPoint.createDirectory())
    {
        run.refused = true;
        run.output = "no mount point";
        return run;
    }

    const juce::StringArray inNamespace { "unshare", "--map-root-user", "--mount", "sh", "-c" };
    const auto mount = "mount -t tmpfs -o size=" + juce::String (kib) + "k tmpfs \"$0\"";

    // Whether the machine lets us: some refuse user namespaces, or mounts inside them.
    juce::StringArray probe (inNamespace);
    probe.addArray ({ mount, mountPoint.getFullPathName() });
    juce::ChildProcess probing;

    if (! probing.start (probe, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.refused = true;
        run.output = "unshare could not be started";
    }
    else
    {
        run.output = probing.readAllProcessOutput();
        run.refused = ! probing.waitForProcessToFinish (60'000) || probing.getExitCode() != 0;
    }

    if (! run.refused)
    {
        juce::StringArray command (inNamespace);
        command.addArray ({ mount + " && " + smallFileSystemVariable + "=\"$0\" exec \"$1\" \"$2\"", mountPoint.getFullPathName(),
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), filterForThisTest() });
        run.passed = childPassesOneTest (command, run.output);
    }

    mountPoint.deleteRecursively();
    return run;
}

/** Every entry of a folder (hidden ones included) by name, with the bytes of those that are files. */
std::map<juce::String, juce::MemoryBlock> filesIn (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        entry.getFile().loadFileAsData (files[entry.getFile().getFileName()]);

    return files;
}

mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
}
#endif

/** A tree that sets steps to 20 and has `n` further properties (without values) on its root. */
TreeBytes rootWithProperties (int n)
{
    auto t = TreeBytes().text ("Parameters").count (n);

    for (int i = 0; i < n; ++i)
        t.text ("p" + std::to_string (i)).count (0);

    return t.count (1).parameterChild ("steps", 20.0);
}

struct PresetFiles : ::testing::Test
{
    void SetUp() override
    {
        documents().getChildFile ("Quorvane").deleteRecursively();
    }

    /** A processor with steps at 7 (it creates the preset folder). */
    std::unique_ptr<Processor> makeProcessor()
    {
        auto p = std::make_unique<Processor>();
        setValue (*p, "steps", 7.0f);
        return p;
    }
};
} // namespace

TEST_F (PresetFiles, ConstructionCreatesTheFolderOnlyWhenNothingIsThere)
{
    ASSERT_FALSE (documents().getChildFile ("Quorvane").exists());

    {
        Processor processor;
        EXPECT_TRUE (presetFolder().isDirectory());
        EXPECT_EQ (processor.getPresetFolder(), presetFolder());
    }

    // An existing folder is left as it is, content included.
    const auto kept = presetFolder().getChildFile ("Kept.qvp");
    ASSERT_TRUE (kept.replaceWithText ("x"));
    { Processor processor; }
    EXPECT_EQ (kept.loadFileAsString(), "x");

    // A file where a folder should be: construction goes on, the file stays, nothing is created,
    // and a save writes nothing.
    documents().getChildFile ("Quorvane").deleteRecursively();
    const auto blocker = documents().getChildFile ("Quorvane");
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));
    const auto before = everythingUnderHome();

    Processor processor;
    processor.savePreset ("Init");
    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_EQ (blocker.loadFileAsString(), "in the way");
    EXPECT_EQ (everythingUnderHome(), before);
}

TEST_F (PresetFiles, SaveWritesMagicLengthAndTreeAndCreatesTheFolder)
{
    auto processor = makeProcessor();
    documents().getChildFile ("Quorvane").deleteRecursively(); // as on a system without the folder
    setValue (*processor, "swing", 0.3f);

    processor->savePreset ("Init");

    const auto file = presetFolder().getChildFile ("Init.qvp");
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock content;
    ASSERT_TRUE (file.loadFileAsData (content));
    ASSERT_GT (content.getSize(), 16u);

    const auto* bytes = static_cast<const char*> (content.getData());
    EXPECT_EQ (std::memcmp (bytes, "QVZORV1\0", 8), 0);

    // N is the rest of the file, and the rest is the parameter tree with the current values.
    const auto n = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (bytes + 8));
    EXPECT_EQ (n, static_cast<juce::int64> (content.getSize()) - 16);

    const auto tree = juce::ValueTree::readFromData (bytes + 16, static_cast<size_t> (n));
    EXPECT_EQ (tree.getType().toString(), "Parameters");
    EXPECT_EQ (tree.getNumChildren(), 9);
    EXPECT_EQ (static_cast<float> (tree.getChildWithProperty ("id", "steps")["value"]), 7.0f);
    EXPECT_EQ (static_cast<float> (tree.getChildWithProperty ("id", "swing")["value"]), valueOf (*processor, "swing"));

    // Only the record: no temporary file is left beside it.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PresetFiles, SavingTwiceKeepsOnlyTheSecondRecord)
{
    auto processor = makeProcessor();

    // The first record is the longer one (its tree carries a long extra property), so a second
    // save that wrote over the first without cutting it would leave the first one's tail.
    const auto longTree = TreeBytes().text ("QVZORVState").text ("Parameters").count (1).text ("note").stringValue (std::string (500, 'n')).count (1).parameterChild ("steps", 11.0);
    processor->setStateInformation (longTree.bytes.data(), static_cast<int> (longTree.bytes.size()));
    processor->savePreset ("Twice");

    const auto shortTree = TreeBytes().text ("QVZORVState").text ("Parameters").count (0).count (1).parameterChild ("steps", 5.0);
    processor->setStateInformation (shortTree.bytes.data(), static_cast<int> (shortTree.bytes.size()));
    processor->savePreset ("Twice");

    const auto file = presetFolder().getChildFile ("Twice.qvp");
    juce::MemoryBlock content;
    ASSERT_TRUE (file.loadFileAsData (content));
    const auto n = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (content.getData()) + 8));
    EXPECT_EQ (static_cast<juce::int64> (content.getSize()), 16 + n);

    setValue (*processor, "steps", 30.0f);
    processor->loadPresetFile (file);
    EXPECT_EQ (valueOf (*processor, "steps"), 5.0f);
}

TEST_F (PresetFiles, SaveWritesOnlyWhatTheLoadTakes)
{
    // The load takes a tree of 1 to 1,048,575 bytes. A save whose tree would be longer writes
    // nothing, and a preset of that name stays as it was. The state chunk itself still takes such
    // a tree. The tree's length is set by a long string property on its root, which a restored
    // chunk brings along.
    auto processor = makeProcessor();
    const auto restoreWithNote = [&] (size_t noteLength, double steps)
    {
        const auto chunk = TreeBytes().text ("QVZORVState").text ("Parameters").count (1).text ("note").stringValue (std::string (noteLength, 'n')).count (1).parameterChild ("steps", steps);
        processor->setStateInformation (chunk.bytes.data(), static_cast<int> (chunk.bytes.size()));
        ASSERT_EQ (valueOf (*processor, "steps"), static_cast<float> (steps)) << "the chunk is taken";
    };

    // The tree's length grows byte for byte with the note's (its size field keeps three bytes from
    // 65,534 to 16 MiB): measured once at 900,000, the note for any length near 1 MiB follows.
    constexpr size_t measuredNote = 900000;
    restoreWithNote (measuredNote, 3.0);
    juce::MemoryOutputStream measured;
    processor->apvts.copyState().writeToStream (measured);
    const auto noteFor = [&] (size_t treeLength) { return measuredNote + treeLength - measured.getDataSize(); };

    struct Case
    {
        const char* what;
        size_t noteLength;
        bool saves;
    };

    const Case cases[] = {
        { "a tree of 1,048,575 bytes", noteFor (0xfffff), true },
        { "a tree of 1,048,576 bytes", noteFor (0x100000), false },
        { "a property of 2 MiB", 2u << 20, false },
    };

    const auto file = presetFolder().getChildFile ("Large.qvp");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.deleteFile();
        restoreWithNote (5, 4.0);
        processor->savePreset ("Large");
        juce::MemoryBlock kept;
        ASSERT_TRUE (file.loadFileAsData (kept));

        restoreWithNote (c.noteLength, 11.0);
        processor->savePreset ("Large");

        juce::MemoryBlock afterwards;
        ASSERT_TRUE (file.loadFileAsData (afterwards));
        auto other = makeProcessor();
        other->loadPresetFile (file);

        if (c.saves)
        {
            EXPECT_EQ (afterwards.getSize(), 16u + 0xfffffu);
            EXPECT_EQ (valueOf (*other, "steps"), 11.0f);
        }
        else
        {
            EXPECT_EQ (afterwards, kept);
            EXPECT_EQ (valueOf (*other, "steps"), 4.0f);
        }

        EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary left";
    }

    // A preset just under the limit that names one parameter loads; saved again under its own
    // name, it would gain an entry for each of the other eight and pass the limit: it stays.
    const auto tree = TreeBytes().text ("Parameters").count (1).text ("note").stringValue (std::string (0xfffff - 200, 'n')).count (1).parameterChild ("steps", 20.0);
    ASSERT_LT (tree.bytes.size(), 0xfffffu);
    ASSERT_GT (tree.bytes.size() + 8 * 30, 0xfffffu) << "eight more entries of 30 bytes or more pass the limit";
    writeFile (file, presetRecord (static_cast<juce::int64> (tree.bytes.size()), tree));
    juce::MemoryBlock nearLimit;
    ASSERT_TRUE (file.loadFileAsData (nearLimit));

    processor->loadPresetFile (file);
    ASSERT_EQ (valueOf (*processor, "steps"), 20.0f);
    processor->savePreset ("Large");

    juce::MemoryBlock afterwards;
    ASSERT_TRUE (file.loadFileAsData (afterwards));
    EXPECT_EQ (afterwards, nearLimit);
}

#if ! JUCE_WINDOWS
TEST_F (PresetFiles, SaveReplacesThePresetInsteadOfRewritingItInPlace)
{
    // The old file is swapped out only when the new one is complete: a second name for the old
    // file (a hard link) still holds the old record afterwards, which it could not if the save had
    // truncated and rewritten the file in place.
    auto processor = makeProcessor();
    processor->savePreset ("Linked");

    const auto file = presetFolder().getChildFile ("Linked.qvp");
    const auto otherName = documents().getChildFile ("linked-copy");
    juce::MemoryBlock oldRecord;
    ASSERT_TRUE (file.loadFileAsData (oldRecord));
    ASSERT_EQ (::link (file.getFullPathName().toRawUTF8(), otherName.getFullPathName().toRawUTF8()), 0);

    setValue (*processor, "steps", 25.0f);
    processor->savePreset ("Linked");

    juce::MemoryBlock seenThroughOtherName, newRecord;
    ASSERT_TRUE (otherName.loadFileAsData (seenThroughOtherName));
    ASSERT_TRUE (file.loadFileAsData (newRecord));
    EXPECT_EQ (seenThroughOtherName, oldRecord);
    EXPECT_NE (newRecord, oldRecord);
}

TEST_F (PresetFiles, AReadOnlyPresetStaysAsItWas)
{
    // The superuser writes whatever the mode says: then this test runs again as an ordinary user.
    if (::geteuid() == 0)
    {
        juce::String output;
        EXPECT_TRUE (passesAsUnprivilegedUser (output)) << output;
        return;
    }

    auto processor = makeProcessor();
    processor->savePreset ("Locked");
    processor->savePreset ("Open");
    const auto locked = presetFolder().getChildFile ("Locked.qvp");
    const auto open = presetFolder().getChildFile ("Open.qvp");
    juce::MemoryBlock lockedRecord;
    ASSERT_TRUE (locked.loadFileAsData (lockedRecord));
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0444), 0);

    setValue (*processor, "steps", 25.0f);
    processor->savePreset ("Locked");
    processor->savePreset ("Open");

    // The read-only preset: the same record, still read-only.
    juce::MemoryBlock afterwards;
    ASSERT_TRUE (locked.loadFileAsData (afterwards));
    EXPECT_EQ (afterwards, lockedRecord);
    struct stat info {};
    ASSERT_EQ (::stat (locked.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0444u);

    // The writable one beside it takes the new settings, and no temporary is left.
    auto other = makeProcessor();
    other->loadPresetFile (open);
    EXPECT_EQ (valueOf (*other, "steps"), 25.0f);
    other->loadPresetFile (locked);
    EXPECT_EQ (valueOf (*other, "steps"), 7.0f);
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST_F (PresetFiles, ASaveThatDoesNotFitOnTheDiskReplacesNothing)
{
    // A nearly full disk answers a write with fewer bytes than asked, then with an error. A save
    // that cannot write its whole record leaves the preset of that name byte for byte and no
    // temporary beside it; with room again, it saves. On a tmpfs of 256 KiB of the run's own.
    const auto* mountPoint = std::getenv (smallFileSystemVariable);

    if (mountPoint == nullptr)
    {
        const auto run = runOnSmallFileSystem (256);

        if (run.refused)
            GTEST_SKIP() << "this machine allows no private mount namespace: " << run.output;

        EXPECT_TRUE (run.passed) << run.output;
        return;
    }

    // Here, in the namespace: HOME on the small file system.
    ASSERT_EQ (::setenv ("HOME", mountPoint, 1), 0);
    auto processor = makeProcessor();
    ASSERT_TRUE (presetFolder().isDirectory());

    // A record of several pages: a host's chunk left a long property on the tree.
    const auto chunk = TreeBytes().text ("QVZORVState").text ("Parameters").count (1).text ("note").stringValue (std::string (14000, 'n')).count (0);
    processor->setStateInformation (chunk.bytes.data(), static_cast<int> (chunk.bytes.size()));
    processor->savePreset ("Big");
    const auto big = presetFolder().getChildFile ("Big.qvp");
    juce::MemoryBlock oldRecord;
    ASSERT_TRUE (big.loadFileAsData (oldRecord));

    const auto page = static_cast<juce::int64> (::sysconf (_SC_PAGESIZE));
    const auto recordSize = static_cast<juce::int64> (oldRecord.getSize());
    const auto recordPages = (recordSize + page - 1) / page;
    ASSERT_GE (recordPages, 4) << "the fixture's record spans several pages";
    setValue (*processor, "steps", 25.0f); // the new record is as long as the old one

    // Fill the file system, then give back a few pages.
    const auto fillerPath = juce::File (mountPoint).getChildFile ("filler").getFullPathName();
    const auto filler = ::open (fillerPath.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (filler, 0);
    const std::vector<char> chunkOfPage (static_cast<size_t> (page), 'f');
    juce::int64 filled = 0;

    while (::write (filler, chunkOfPage.data(), chunkOfPage.size()) == static_cast<ssize_t> (page))
        filled += page;

    const auto available = [&]
    {
        struct statvfs info {};
        return ::statvfs (mountPoint, &info) == 0 ? static_cast<juce::int64> (info.f_bavail) * static_cast<juce::int64> (info.f_frsize) : -1;
    };

    struct Case
    {
        const char* what;
        juce::int64 freePages;
    };

    const Case cases[] = {
        { "no room at all: the first write fails", 0 },
        { "one page: the first write is cut short", 1 },
        { "all but one page of the record", recordPages - 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (::ftruncate (filler, static_cast<off_t> (filled - c.freePages * page)), 0);
        const auto room = available();
        ASSERT_LT (room, recordSize) << "the record does not fit";
        ASSERT_EQ (room > 0, c.freePages > 0);

        processor->savePreset ("Big");

        const auto files = filesIn (presetFolder());
        ASSERT_EQ (files.size(), 1u) << "no temporary left";
        ASSERT_EQ (files.count ("Big.qvp"), 1u);
        EXPECT_EQ (files.at ("Big.qvp"), oldRecord);
        EXPECT_EQ (available(), room) << "everything written was given back";
    }

    // With room again the save goes through.
    ASSERT_EQ (::ftruncate (filler, 0), 0);
    ::close (filler);
    processor->savePreset ("Big");
    auto other = makeProcessor();
    other->loadPresetFile (big);
    EXPECT_EQ (valueOf (*other, "steps"), 25.0f);
    EXPECT_EQ (filesIn (presetFolder()).size(), 1u);
}

TEST_F (PresetFiles, SavingAgainKeepsThePresetsPermissions)
{
    // A preset the user made private stays private: the new file takes the old one's permission
    // bits. A new preset gets the usual mode, 0666 less the umask.
    auto processor = makeProcessor();
    const auto file = presetFolder().getChildFile ("Mode.qvp");

    for (const mode_t mode : { 0600, 0640, 0604, 0660, 0644, 0666, 0700 })
    {
        SCOPED_TRACE (testing::Message() << std::oct << mode);
        setValue (*processor, "steps", 5.0f);
        processor->savePreset ("Mode");
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);

        setValue (*processor, "steps", 9.0f);
        processor->savePreset ("Mode");

        EXPECT_TRUE (S_ISREG (modeOf (file)));
        EXPECT_EQ (modeOf (file) & 07777, mode);
        auto other = makeProcessor();
        other->loadPresetFile (file);
        EXPECT_EQ (valueOf (*other, "steps"), 9.0f) << "the new record is in place";
    }

    for (const mode_t mask : { 022, 077, 027 })
    {
        SCOPED_TRACE (testing::Message() << "umask " << std::oct << mask);
        ASSERT_TRUE (file.deleteFile());
        const auto previous = ::umask (mask);
        processor->savePreset ("Mode");
        ::umask (previous);
        EXPECT_EQ (modeOf (file) & 07777, 0666 & ~mask);
    }
}

TEST_F (PresetFiles, TheTemporaryFileIsNeverOpenedThroughAnExistingName)
{
    // The save picks its temporary's names from the system's random generator: seeded here, the
    // names it will try are known. At the first stands a dangling link to a file outside the
    // preset folder, at the second a link to a file outside, at the third a temporary left by a
    // crash. None is written through or replaced; the save takes the next free name, and the
    // preset ends up a regular file with the new record.
    auto processor = makeProcessor();
    processor->savePreset ("Target");
    const auto target = presetFolder().getChildFile ("Target.qvp");

    const auto outsideNew = documents().getChildFile ("created-outside");
    const auto outsideOld = documents().getChildFile ("victim");
    ASSERT_TRUE (outsideOld.replaceWithText ("victim"));

    constexpr juce::int64 seed = 0x5eed;
    juce::Random names (seed);
    const auto nextName = [&] { return presetFolder().getChildFile (".save-" + juce::String::toHexString (names.nextInt()) + ".tmp"); };
    const auto dangling = nextName();
    const auto linked = nextName();
    const auto stale = nextName();
    ASSERT_EQ (::symlink (outsideNew.getFullPathName().toRawUTF8(), dangling.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (outsideOld.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (stale.replaceWithText ("stale"));
    const auto before = filesIn (presetFolder());

    setValue (*processor, "steps", 25.0f);
    juce::Random::getSystemRandom().setSeed (seed);
    processor->savePreset ("Target");

    EXPECT_FALSE (outsideNew.exists()) << "nothing is created through the dangling link";
    EXPECT_EQ (outsideOld.loadFileAsString(), "victim");
    EXPECT_EQ (stale.loadFileAsString(), "stale");
    EXPECT_TRUE (S_ISLNK (modeOf (dangling)));
    EXPECT_TRUE (S_ISLNK (modeOf (linked)));
    EXPECT_TRUE (S_ISREG (modeOf (target)));

    auto after = filesIn (presetFolder());
    EXPECT_EQ (after.size(), before.size()) << "no temporary left";
    auto other = makeProcessor();
    other->loadPresetFile (target);
    EXPECT_EQ (valueOf (*other, "steps"), 25.0f);
}

TEST_F (PresetFiles, OnlyRegularFilesAreOpened)
{
    // A FIFO named like a preset would hold the loader for ever (opening it waits for a writer);
    // a device, a folder, or a link to any of them, or to nothing, is no preset either. Each changes
    // nothing and returns at once. A link to a regular preset file loads.
    auto processor = makeProcessor();
    const auto tree = stepsTree();
    const auto real = presetFolder().getChildFile ("Real.qvp");
    writeFile (real, presetRecord (static_cast<juce::int64> (tree.bytes.size()), tree));

    const auto path = [] (const char* name) { return presetFolder().getChildFile (name).getFullPathName(); };
    ASSERT_TRUE (presetFolder().getChildFile ("Folder.qvp").createDirectory());
    ASSERT_EQ (::mkfifo (path ("Fifo.qvp").toRawUTF8(), 0644), 0);
    ASSERT_EQ (::symlink (path ("Fifo.qvp").toRawUTF8(), path ("FifoLink.qvp").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/dev/null", path ("Null.qvp").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/dev/zero", path ("Zero.qvp").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (path ("Folder.qvp").toRawUTF8(), path ("FolderLink.qvp").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (path ("Missing.qvp").toRawUTF8(), path ("Dangling.qvp").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), path ("RealLink.qvp").toRawUTF8()), 0);

    struct Case
    {
        const char* name;
        bool loads;
    };

    const Case cases[] = {
        { "Fifo.qvp", false }, { "FifoLink.qvp", false }, { "Null.qvp", false }, { "Zero.qvp", false },
        { "Folder.qvp", false }, { "FolderLink.qvp", false }, { "Dangling.qvp", false },
        { "RealLink.qvp", true }, { "Real.qvp", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setValue (*processor, "steps", 7.0f);
        auto loading = std::async (std::launch::async, [&] { processor->loadPresetFile (presetFolder().getChildFile (c.name)); });

        // Not a measure of speed: a generous bound on a wait that must not happen at all.
        if (loading.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the load waited on the file";

            // Let it go: a writer that comes and goes ends the FIFO's wait with an empty read.
            while (loading.wait_for (std::chrono::milliseconds (10)) != std::future_status::ready)
                if (const auto fd = ::open (path ("Fifo.qvp").toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close (fd);
        }

        EXPECT_EQ (valueOf (*processor, "steps"), c.loads ? 20.0f : 7.0f);
    }
}
#endif

TEST_F (PresetFiles, NamesBecomeFilesDirectlyInTheFolder)
{
    // ".qvp" goes after the whole name, always: a name that ends in ".qvp" is a preset of its own.
    struct Case
    {
        const char* name;
        const char* fileName;
    };

    const Case cases[] = {
        { "Init", "Init.qvp" },
        { "Kick.old", "Kick.old.qvp" },
        { "Bass 1.5", "Bass 1.5.qvp" },
        { "Lead.qvp", "Lead.qvp.qvp" },
        { "Pad.QVP", "Pad.QVP.qvp" },
        { "x.qvp.qvp", "x.qvp.qvp.qvp" },
        { "...", "....qvp" },
        { "Grüße", "Grüße.qvp" },
    };

    auto processor = makeProcessor();

    for (const auto& c : cases)
    {
        presetFolder().deleteRecursively();
        processor->savePreset (juce::String::fromUTF8 (c.name));

        const auto files = presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false);
        ASSERT_EQ (files.size(), 1) << c.name;
        EXPECT_EQ (files[0].getFileName(), juce::String::fromUTF8 (c.fileName)) << c.name;
    }

    // Kick.old must not land on Kick.qvp, nor x.qvp on x.qvp's own preset "x": each pair lives
    // side by side, each file with the settings saved under its own name.
    const struct
    {
        const char* first;
        const char* second;
    } pairs[] = { { "Kick", "Kick.old" }, { "x", "x.qvp" }, { "Pad", "Pad.QVP" } };

    for (const auto& pair : pairs)
    {
        presetFolder().deleteRecursively();
        setValue (*processor, "steps", 5.0f);
        processor->savePreset (pair.first);
        setValue (*processor, "steps", 9.0f);
        processor->savePreset (pair.second);

        const auto first = presetFolder().getChildFile (juce::String (pair.first) + ".qvp");
        const auto second = presetFolder().getChildFile (juce::String (pair.second) + ".qvp");
        EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << pair.second;

        processor->loadPresetFile (first);
        EXPECT_EQ (valueOf (*processor, "steps"), 5.0f) << first.getFileName();
        processor->loadPresetFile (second);
        EXPECT_EQ (valueOf (*processor, "steps"), 9.0f) << second.getFileName();
    }
}

TEST_F (PresetFiles, LongNamesSaveWhileTheirFileNameFitsTheFileSystem)
{
    // A file name holds at most 255 bytes here, ".qvp" included: a name of 251 bytes saves, one of
    // 252 writes nothing and leaves every preset as it was. The file is written whole and only then
    // put in place, by way of a temporary file whose name is short whatever the preset's name.
    struct Case
    {
        const char* what;
        juce::String name;
        bool saves;
    };

    const juce::String umlauts = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), 125); // 250 bytes

    const Case cases[] = {
        { "237 bytes", juce::String::repeatedString ("a", 237), true },
        { "238 bytes", juce::String::repeatedString ("b", 238), true },
        { "251 bytes", juce::String::repeatedString ("c", 251), true },
        { "251 bytes, two to a character", umlauts + "d", true },
        { "252 bytes", juce::String::repeatedString ("e", 252), false },
        { "252 bytes, two to a character", umlauts + "ff", false },
        { "400 bytes", juce::String::repeatedString ("g", 400), false },
    };

    auto processor = makeProcessor();
    processor->savePreset ("Kept");
    const auto kept = presetFolder().getChildFile ("Kept.qvp");
    juce::MemoryBlock keptRecord;
    ASSERT_TRUE (kept.loadFileAsData (keptRecord));
    setValue (*processor, "steps", 23.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (std::strlen (c.name.toRawUTF8()) + 4 <= 255, c.saves) << "the case's own arithmetic";

        const auto before = everythingUnderHome();
        processor->savePreset (c.name);
        const auto file = presetFolder().getChildFile (c.name + ".qvp");

        if (c.saves)
        {
            ASSERT_TRUE (file.existsAsFile());
            auto other = makeProcessor();
            other->loadPresetFile (file);
            EXPECT_EQ (valueOf (*other, "steps"), 23.0f);
            EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "no temporary left";
            EXPECT_TRUE (file.deleteFile());
        }
        else
        {
            EXPECT_EQ (everythingUnderHome(), before);
        }

        juce::MemoryBlock stillKept;
        ASSERT_TRUE (kept.loadFileAsData (stillKept));
        EXPECT_EQ (stillKept, keptRecord);
    }
}

TEST_F (PresetFiles, NamesThatReachOutsideTheFolderWriteNothing)
{
    auto processor = makeProcessor();
    presetFolder().getChildFile ("sub").createDirectory();
    const auto before = everythingUnderHome();

    const char* const names[] = { "", ".", "..", "../Escaped", "../../Escaped", "sub/Nested", "sub\\Nested",
                                  "/tmp/qvzorv-absolute", "~", "~/Escaped", "~Escaped" };

    for (const auto* name : names)
    {
        processor->savePreset (name);
        EXPECT_EQ (everythingUnderHome(), before) << "name: " << name;
    }

    EXPECT_FALSE (juce::File ("/tmp/qvzorv-absolute.qvp").exists());
}

TEST_F (PresetFiles, AFolderNamedLikeThePresetIsLeftAlone)
{
    auto processor = makeProcessor();
    const auto folder = presetFolder().getChildFile ("X.qvp");
    ASSERT_TRUE (folder.createDirectory());

    processor->savePreset ("X");
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    processor->loadPresetFile (folder);
    EXPECT_EQ (valueOf (*processor, "steps"), 7.0f);
}

TEST_F (PresetFiles, SaveAndLoadRoundTripLeavesTheSizeAlone)
{
    auto processor = makeProcessor();
    const auto chunk = TreeBytes().text ("QVZORVState").text ("Parameters").count (2).text ("uiWidth").intValue (900).text ("uiHeight").intValue (700).count (0);
    processor->setStateInformation (chunk.bytes.data(), static_cast<int> (chunk.bytes.size()));
    setValue (*processor, "steps", 13.0f);
    setValue (*processor, "mix", 0.4f);
    processor->savePreset ("Sized");

    // The saved tree carries the restored sizes on its root ...
    juce::MemoryBlock content;
    ASSERT_TRUE (presetFolder().getChildFile ("Sized.qvp").loadFileAsData (content));
    const auto tree = juce::ValueTree::readFromData (static_cast<const char*> (content.getData()) + 16, content.getSize() - 16);
    EXPECT_EQ (static_cast<int> (tree["uiWidth"]), 900);
    EXPECT_EQ (static_cast<int> (tree["uiHeight"]), 700);

    // ... and loading it restores the values but not the sizes.
    auto other = makeProcessor();
    other->uiWidth = 1111;
    other->uiHeight = 555;
    other->loadPresetFile (presetFolder().getChildFile ("Sized.qvp"));
    EXPECT_EQ (valueOf (*other, "steps"), 13.0f);
    EXPECT_EQ (valueOf (*other, "mix"), valueOf (*processor, "mix"));
    EXPECT_EQ (other->uiWidth.load(), 1111);
    EXPECT_EQ (other->uiHeight.load(), 555);
}

TEST_F (PresetFiles, LoadTakesOnlyWellFormedRecords)
{
    // The reader accepts 0 < N < 1,048,576 and parses the bytes present (up to N); a record that
    // fails any test leaves steps at 7, one that loads sets it to 20.
    const auto tree = stepsTree();
    const auto treeSize = static_cast<juce::int64> (tree.bytes.size());
    const auto cutShort = TreeBytes { std::vector<std::uint8_t> (tree.bytes.begin(), tree.bytes.end() - 1) };
    const auto padded = [&] (juce::int64 n)
    {
        auto t = tree;
        t.bytes.resize (static_cast<size_t> (n), 0);
        return t;
    };

    struct Case
    {
        const char* what;
        TreeBytes file;
        bool loads;
    };

    const Case cases[] = {
        { "valid record", presetRecord (treeSize, tree), true },
        { "bytes after the record", presetRecord (treeSize, tree).chars ("trailing"), true },
        { "length 1,048,575", presetRecord (0xfffff, padded (0xfffff)), true },
        { "length beyond the bytes present", presetRecord (5000, tree), true },
        { "another root type", presetRecord (treeSize, stepsTree ("Other")), true },
        { "length 0", presetRecord (0, {}), false },
        { "length 1", presetRecord (1, tree), false },
        { "length 1,048,576", presetRecord (0x100000, padded (0x100000)), false },
        { "negative length", presetRecord (std::numeric_limits<juce::int64>::min() + 50, tree), false },
        { "length -1", presetRecord (-1, tree), false },
        { "length field cut short", TreeBytes().text ("QVZORV1").raw ({ 40, 0, 0, 0 }), false },
        { "magic only", TreeBytes().text ("QVZORV1"), false },
        { "magic without its zero", TreeBytes().chars ("QVZORV1").le (static_cast<std::uint64_t> (treeSize), 8).append (tree), false },
        { "another magic", TreeBytes().text ("QVZORV2").le (static_cast<std::uint64_t> (treeSize), 8).append (tree), false },
        { "magic in other letter case", TreeBytes().text ("qvzorv1").le (static_cast<std::uint64_t> (treeSize), 8).append (tree), false },
        { "the state chunk's tag", TreeBytes().text ("QVZORVState").append (tree), false },
        { "empty file", TreeBytes(), false },
        { "empty type", presetRecord (3, TreeBytes().text ("").count (0).count (0)), false },
        { "tree cut short", presetRecord (treeSize, cutShort), false },
        { "an entry whose id is a NaN number", presetRecord (0xfffff, TreeBytes().text ("Parameters").count (0).count (2).parameterChild ("steps", 20.0).text ("PARAM").count (1).text ("id").doubleValue (std::numeric_limits<double>::quiet_NaN()).count (0)), false },
        { "child count of two billion", presetRecord (40, TreeBytes().text ("Parameters").count (0).count (0x7fffffff).raw (std::vector<std::uint8_t> (28, 0))), false },
        // The state chunk written next would hold 1,025 properties on its root (these, and the two
        // sizes), more than a new instance reads: such a preset is not taken. 1,022 are.
        { "1,022 other root properties", presetRecord (0xfffff, rootWithProperties (1022)), true },
        { "1,023 other root properties", presetRecord (0xfffff, rootWithProperties (1023)), false },
    };

    auto processor = makeProcessor();
    const auto file = presetFolder().getChildFile ("Case.qvp");

    for (const auto& c : cases)
    {
        setValue (*processor, "steps", 7.0f);
        writeFile (file, c.file);
        processor->loadPresetFile (file);
        EXPECT_EQ (valueOf (*processor, "steps"), c.loads ? 20.0f : 7.0f) << c.what;
    }
}

TEST_F (PresetFiles, LoadIgnoresWhatIsNotAPresetFile)
{
    auto processor = makeProcessor();

    // A large file that never has a zero byte: the magic is read as 8 bytes, not as a string
    // that runs to the end of the file.
    const auto noZero = presetFolder().getChildFile ("NoZero.qvp");
    {
        juce::FileOutputStream out (noZero);
        ASSERT_TRUE (out.openedOk());
        const std::vector<char> block (1 << 20, 'Q');

        for (int i = 0; i < 64; ++i)
            out.write (block.data(), block.size());
    }

    processor->loadPresetFile (noZero);
    processor->loadPresetFile (presetFolder().getChildFile ("Missing.qvp"));
    processor->loadPresetFile (presetFolder());
    processor->loadPresetFile (juce::File());

    EXPECT_EQ (valueOf (*processor, "steps"), 7.0f);
}

TEST_F (PresetFiles, ValuesThatAreNotFiniteLeaveTheirParameterAlone)
{
    auto processor = makeProcessor();
    setValue (*processor, "smooth", 42.5f);

    const auto tree = TreeBytes().text ("Parameters").count (0).count (2).parameterChild ("smooth", std::numeric_limits<double>::quiet_NaN()).parameterChild ("steps", 20.0);
    const auto file = presetFolder().getChildFile ("NaN.qvp");
    writeFile (file, presetRecord (static_cast<juce::int64> (tree.bytes.size()), tree));

    processor->loadPresetFile (file);
    EXPECT_EQ (valueOf (*processor, "smooth"), 42.5f);
    EXPECT_EQ (valueOf (*processor, "steps"), 20.0f);
}
