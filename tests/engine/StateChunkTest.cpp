// The state chunk at the processor's own interface: round trip, what a restore takes from a tree,
// and the records it must ignore. (The exact bytes as a host sees them are checked in
// tests/host/StateChunkHostTest.cpp.)
#include "engine/ProcessorTestAccess.h"
#include "support/TreeBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using qvtest::TreeBytes;

namespace
{
using Processor = QuorvaneZorvGateAudioProcessor;
using qvtest::setValue;
using qvtest::valueOf;

juce::MemoryBlock chunkOf (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (Processor& p, const TreeBytes& chunk)
{
    p.setStateInformation (chunk.bytes.data(), static_cast<int> (chunk.bytes.size()));
}

TreeBytes tag() { return TreeBytes().text ("QVZORVState"); }

/** A chunk whose root carries the given properties (already encoded) and one entry per parameter. */
TreeBytes chunkWith (const char* rootType, int numProperties, const TreeBytes& properties,
                     std::initializer_list<std::pair<const char*, double>> parameters)
{
    auto t = tag().text (rootType).count (numProperties).append (properties).count (static_cast<int> (parameters.size()));

    for (const auto& [id, value] : parameters)
        t.parameterChild (id, value);

    return t;
}

/** A processor moved away from every default, so a restore that falls back to defaults shows. */
struct StateChunk : ::testing::Test
{
    void SetUp() override
    {
        setValue (processor, "steps", 20.0f);
        setValue (processor, "pulses", 5.0f);
        setValue (processor, "rotation", -3.0f);
        setValue (processor, "swing", 0.25f);
        setValue (processor, "glitch", 0.5f);
        setValue (processor, "rate", 1.0f);
        setValue (processor, "smooth", 42.5f);
        setValue (processor, "mix", 0.75f);
        setValue (processor, "width", 3.5f);
        processor.uiWidth = 1234;
        processor.uiHeight = 777;
    }

    Processor processor;
};
} // namespace

TEST_F (StateChunk, RoundTripRestoresEveryValueAndTheSize)
{
    // A destination that already holds bytes is replaced, not appended to.
    juce::MemoryBlock chunk (5000, true);
    processor.getStateInformation (chunk);

    ASSERT_GT (chunk.getSize(), 12u);
    EXPECT_EQ (std::memcmp (chunk.getData(), "QVZORVState", 12), 0);

    Processor other;
    other.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));

    for (const auto* id : qvzorv::ParamIDs::all)
        EXPECT_EQ (valueOf (other, id), valueOf (processor, id)) << id;

    EXPECT_EQ (other.uiWidth.load(), 1234);
    EXPECT_EQ (other.uiHeight.load(), 777);
    EXPECT_EQ (chunkOf (other), chunk);
}

TEST_F (StateChunk, IgnoredRecordsChangeNothing)
{
    const auto before = chunkOf (processor);
    const auto validTree = TreeBytes().text ("Parameters").count (1).text ("uiWidth").intValue (900).count (1).parameterChild ("steps", 9.0);

    struct Case
    {
        const char* what;
        TreeBytes bytes;
    };

    const Case cases[] = {
        { "empty", TreeBytes() },
        { "tag only", tag() },
        { "tag without its zero", TreeBytes().chars ("QVZORVState") },
        { "tag in other letter case", TreeBytes().text ("QvZorvState").append (validTree) },
        { "longer tag", TreeBytes().text ("QVZORVStateX").append (validTree) },
        { "another program's chunk", TreeBytes().text ("VC2!").append (validTree) },
        { "tag and an empty type", tag().text ("").count (0).count (0) },
        { "tag and a tree cut short", tag().text ("Parameters").count (1).text ("uiWidth") },
        { "tree whose child count outruns the bytes", tag().text ("Parameters").count (0).count (0x7fffffff).raw (std::vector<std::uint8_t> (32, 0)) },
        { "tree whose size would make the reader negate INT_MIN", tag().text ("Parameters").raw ({ 0x84, 0, 0, 0, 0x80 }).count (0) },
        // The parameter state reads each child's id as text, and the text of a NaN is undefined.
        { "a property named twice, both times as empty binary data", tag().text ("Parameters").count (3).text ("uiWidth").intValue (900).text ("b").count (1).raw ({ 8 }).text ("b").count (1).raw ({ 8 }).count (1).parameterChild ("steps", 9.0) },
        { "an entry whose id is a NaN number", tag().text ("Parameters").count (1).text ("uiWidth").intValue (900).count (2).parameterChild ("steps", 9.0).text ("PARAM").count (1).text ("id").doubleValue (std::numeric_limits<double>::quiet_NaN()).count (0) },
    };

    for (const auto& c : cases)
    {
        restore (processor, c.bytes);
        EXPECT_EQ (chunkOf (processor), before) << c.what;
        EXPECT_EQ (processor.uiWidth.load(), 1234) << c.what;
    }

    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (chunkOf (processor), before);
}

TEST_F (StateChunk, TakesAnyValidTreeAndOnlyTheSizesItHolds)
{
    // Only "uiHeight": the width stays. The parameters come from the tree; one that the tree does
    // not mention goes to its default, as the parameter state does on every replacement. Another
    // root type than "Parameters" is taken as it is.
    restore (processor, chunkWith ("Settings", 1, TreeBytes().text ("uiHeight").intValue (700), { { "steps", 9.0 }, { "swing", 0.5 } })
                            .raw ({ 0xff, 0x00, 0x17 })); // bytes after the tree are ignored

    EXPECT_EQ (processor.uiWidth.load(), 1234);
    EXPECT_EQ (processor.uiHeight.load(), 700);
    EXPECT_EQ (valueOf (processor, "steps"), 9.0f);
    EXPECT_EQ (valueOf (processor, "swing"), 0.5f);
    EXPECT_EQ (valueOf (processor, "mix"), 1.0f);

    const auto tree = juce::ValueTree::readFromData (static_cast<const char*> (chunkOf (processor).getData()) + 12,
                                                     chunkOf (processor).getSize() - 12);
    EXPECT_EQ (tree.getType().toString(), "Settings");
}

TEST_F (StateChunk, OutOfRangeValuesAreSnappedAndClampedByTheParameters)
{
    // Integer parameters round to the nearest whole number inside their range; float parameters
    // snap to 0.01 and clamp to theirs.
    restore (processor, chunkWith ("Parameters", 0, {}, { { "steps", 40.0 }, { "pulses", -3.0 }, { "rotation", 2.6 }, { "swing", 0.1234 }, { "smooth", 500.0 }, { "width", -1.0 }, { "rate", 7.0 } }));

    EXPECT_EQ (valueOf (processor, "steps"), 32.0f);
    EXPECT_EQ (valueOf (processor, "pulses"), 0.0f);
    EXPECT_EQ (valueOf (processor, "rotation"), 3.0f);
    EXPECT_NEAR (valueOf (processor, "swing"), 0.12f, 1.0e-6f);
    EXPECT_EQ (valueOf (processor, "smooth"), 200.0f);
    EXPECT_EQ (valueOf (processor, "width"), 0.0f);
    EXPECT_EQ (valueOf (processor, "rate"), 3.0f);
}

TEST_F (StateChunk, ValuesThatAreNotFiniteLeaveTheirParameterAlone)
{
    // Each bad entry is dropped on its own: the other entries of the same tree still apply.
    struct Case
    {
        const char* what;
        TreeBytes value;
    };

    const Case cases[] = {
        { "NaN", TreeBytes().doubleValue (std::numeric_limits<double>::quiet_NaN()) },
        { "infinity", TreeBytes().doubleValue (std::numeric_limits<double>::infinity()) },
        { "minus infinity", TreeBytes().doubleValue (-std::numeric_limits<double>::infinity()) },
        { "beyond float range", TreeBytes().doubleValue (1.0e300) },
        { "text reading as NaN", TreeBytes().stringValue ("nan") },
        { "text reading as infinity", TreeBytes().stringValue ("inf") },
    };

    for (const auto& c : cases)
    {
        setValue (processor, "smooth", 42.5f);
        setValue (processor, "mix", 0.75f);

        restore (processor, tag().text ("Parameters").count (0).count (2)
                                .text ("PARAM").count (2).text ("id").stringValue ("smooth").text ("value").append (c.value).count (0)
                                .parameterChild ("mix", 0.25));

        EXPECT_EQ (valueOf (processor, "smooth"), 42.5f) << c.what;
        EXPECT_EQ (valueOf (processor, "mix"), 0.25f) << c.what;
    }

    // The output stays finite after such a restore.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int block = 0; block < 50; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, std::sin (0.05f * static_cast<float> (block * 256 + i)));

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block;
    }
}

TEST_F (StateChunk, StoredSizesAreTakenAsGiven)
{
    // The sizes are not range-checked here; conversions that C++ leaves undefined saturate, and a
    // NaN, which is no size, leaves the field as it was.
    struct Case
    {
        const char* what;
        TreeBytes value;
        int expected;
    };

    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();

    const Case cases[] = {
        { "int", TreeBytes().intValue (900), 900 },
        { "absurd int", TreeBytes().intValue (-5), -5 },
        { "double", TreeBytes().doubleValue (900.75), 900 },
        { "huge double", TreeBytes().doubleValue (1.0e20), intMax },
        { "huge negative double", TreeBytes().doubleValue (-1.0e20), intMin },
        { "NaN", TreeBytes().doubleValue (std::numeric_limits<double>::quiet_NaN()), 1234 },
        { "int64", TreeBytes().int64Value ((juce::int64) 1 << 40), intMax },
        { "text", TreeBytes().stringValue ("  812px"), 812 },
        { "text below INT_MIN", TreeBytes().stringValue ("-2147483648"), intMin },
        { "text past INT_MAX", TreeBytes().stringValue ("99999999999"), intMax },
        { "bool", TreeBytes().boolValue (true), 1 },
    };

    for (const auto& c : cases)
    {
        processor.uiWidth = 1234;
        restore (processor, chunkWith ("Parameters", 1, TreeBytes().text ("uiWidth").append (c.value), {}));
        EXPECT_EQ (processor.uiWidth.load(), c.expected) << c.what;
        EXPECT_EQ (processor.uiHeight.load(), 777) << c.what;
    }
}

TEST_F (StateChunk, TakesATreeOnlyWhenTheChunkItWritesNextReadsBack)
{
    // The reader takes at most 1,024 properties on one tree and 8,192 elements (trees, properties
    // and array elements) in all. Once a tree is taken, the next chunk also holds the two sizes on
    // its root, and an entry (a tree with "id" and "value": 3 elements) for each parameter that the
    // tree does not name, and a "value" in every entry: a tree is taken only when that chunk stays
    // within the limits, so a new instance reads back what this one writes.
    const auto others = [] (int n, const char* prefix)
    {
        TreeBytes t;
        for (int i = 0; i < n; ++i)
            t.text (prefix + std::to_string (i)).count (0); // a property with no value
        return t;
    };
    const auto sizes = TreeBytes().text ("uiWidth").intValue (900).text ("uiHeight").intValue (700);
    const auto nineParameters = [] (TreeBytes t)
    {
        for (const auto* id : qvzorv::ParamIDs::all)
            t.parameterChild (id, 0.0);
        return t;
    };
    const auto emptyChildren = [] (int n)
    {
        auto t = tag().text ("Parameters").count (0).count (n);
        for (int i = 0; i < n; ++i)
            t.text ("C").count (0).count (0);
        return t;
    };
    // A "steps" entry with `n` properties besides its id, and no value.
    const auto crowdedEntry = [&others] (int n)
    {
        return tag().text ("Parameters").count (0).count (1).text ("PARAM").count (n + 1).text ("id").stringValue ("steps").append (others (n, "q")).count (0);
    };

    struct Case
    {
        const char* what;
        TreeBytes chunk;
        bool taken;
    };

    const Case cases[] = {
        { "1,022 other root properties: 1,024 written", nineParameters (tag().text ("Parameters").count (1022).append (others (1022, "p")).count (9)), true },
        { "1,023 other root properties: 1,025 written", nineParameters (tag().text ("Parameters").count (1023).append (others (1023, "p")).count (9)), false },
        { "1,022 others and both sizes: 1,024 written", nineParameters (tag().text ("Parameters").count (1024).append (others (1022, "p")).append (sizes).count (9)), true },
        { "8,162 empty children: 8,163 + 27 + 2 = 8,192 written", emptyChildren (8162), true },
        { "8,163 empty children: 8,193 written", emptyChildren (8163), false },
        { "an entry of 1,023 properties without a value: 1,024 written", crowdedEntry (1022), true },
        { "an entry of 1,024 properties without a value: 1,025 written", crowdedEntry (1023), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Processor writer;
        writer.uiWidth = 1234;
        const auto before = chunkOf (writer);
        const auto stateBefore = writer.apvts.state;

        restore (writer, c.chunk);
        ASSERT_EQ (writer.apvts.state != stateBefore, c.taken);

        if (! c.taken)
        {
            EXPECT_EQ (chunkOf (writer), before);
            continue;
        }

        Processor reader;
        const auto readerBefore = reader.apvts.state;
        const auto written = chunkOf (writer);
        reader.setStateInformation (written.getData(), static_cast<int> (written.getSize()));
        ASSERT_NE (reader.apvts.state, readerBefore) << "the written chunk was refused";

        for (const auto* id : qvzorv::ParamIDs::all)
            EXPECT_EQ (valueOf (reader, id), valueOf (writer, id)) << id;

        EXPECT_EQ (reader.uiWidth.load(), writer.uiWidth.load());
        EXPECT_EQ (reader.uiHeight.load(), writer.uiHeight.load());
        EXPECT_EQ (chunkOf (reader), written);
    }
}
