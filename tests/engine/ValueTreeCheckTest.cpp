// The check that stands between outside bytes and the framework's value-tree reader.
#include "engine/ValueTreeCheck.h"
#include "support/TreeBytes.h"

#include <gtest/gtest.h>

using qvtest::TreeBytes;

namespace
{
size_t measure (const TreeBytes& t) { return qvzorv::measureValueTree (t.bytes.data(), t.bytes.size()); }

/** A tree that uses every kind of value the framework writes, with nested children. */
juce::ValueTree makeRichTree()
{
    juce::ValueTree root ("Parameters");
    root.setProperty ("int", 42, nullptr);
    root.setProperty ("negative", -70000, nullptr);
    root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    root.setProperty ("double", 0.25, nullptr);
    root.setProperty ("true", true, nullptr);
    root.setProperty ("false", false, nullptr);
    root.setProperty ("text", "Grüße", nullptr);
    root.setProperty ("empty", "", nullptr);
    root.setProperty ("void", juce::var(), nullptr);
    root.setProperty ("undefined", juce::var::undefined(), nullptr);
    root.setProperty ("binary", juce::var (juce::MemoryBlock ("\x00\x01\x02", 3)), nullptr);

    juce::Array<juce::var> inner { 1, "two" };
    juce::Array<juce::var> outer { 3.5, juce::var (inner), juce::var() };
    root.setProperty ("array", outer, nullptr);

    juce::ValueTree child ("PARAM");
    child.setProperty ("id", "steps", nullptr);
    child.setProperty ("value", 16.0, nullptr);
    child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("Other"), nullptr);
    return root;
}

std::vector<std::uint8_t> written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto* p = static_cast<const std::uint8_t*> (out.getData());
    return { p, p + out.getDataSize() };
}

/** A chain of `depth` nested trees, each with one child except the innermost. */
TreeBytes nested (int depth)
{
    TreeBytes t;
    for (int i = 0; i < depth; ++i)
        t.text ("N").count (0).count (i + 1 < depth ? 1 : 0);
    return t;
}
} // namespace

TEST (ValueTreeCheck, AcceptsWhatTheFrameworkWritesAndMeasuresItsEnd)
{
    const auto tree = makeRichTree();
    auto bytes = written (tree);
    const auto length = bytes.size();

    bytes.insert (bytes.end(), { 0xde, 0xad, 0xbe, 0xef }); // whatever follows is not part of it

    EXPECT_EQ (qvzorv::measureValueTree (bytes.data(), bytes.size()), length);

    const auto read = qvzorv::readCheckedValueTree (bytes.data(), bytes.size());
    EXPECT_TRUE (read.isEquivalentTo (tree));
}

TEST (ValueTreeCheck, RejectsEveryTruncation)
{
    // A tree cut anywhere is incomplete: the framework would read a partial tree from it.
    const auto bytes = written (makeRichTree());

    for (size_t n = 0; n < bytes.size(); ++n)
    {
        EXPECT_EQ (qvzorv::measureValueTree (bytes.data(), n), 0u) << "cut at " << n;
        EXPECT_FALSE (qvzorv::readCheckedValueTree (bytes.data(), n).isValid()) << "cut at " << n;
    }
}

TEST (ValueTreeCheck, RejectsDamagedEncodings)
{
    // Each record differs from a well-formed one in a single way; each way is one that sets the
    // framework's reader allocating, looping, recursing, overflowing or losing its place.
    const auto head = [] { return TreeBytes().text ("Parameters"); };
    const auto padding = std::vector<std::uint8_t> (64, 0);

    struct Case
    {
        const char* what;
        TreeBytes bytes;
    };

    const Case cases[] = {
        { "empty type", TreeBytes().text ("").count (0).count (0) },
        { "type without its zero", TreeBytes().chars ("Parameters") },
        { "type not UTF-8", TreeBytes().raw ({ 0xc3, 0x28, 0 }).count (0).count (0) },
        { "negative property count", head().count (-1).count (0) },
        { "count of five value bytes", head().raw ({ 0x05, 1, 0, 0, 0, 0 }).count (0) },
        { "count past INT_MAX", head().raw ({ 0x04, 0xff, 0xff, 0xff, 0xff }).count (0) },
        { "count that negates INT_MIN", head().raw ({ 0x84, 0x00, 0x00, 0x00, 0x80 }).count (0) },
        { "count cut short", head().raw ({ 0x02, 0x01 }) },
        { "more properties than bytes", head().count (100).text ("a").intValue (1).count (0) },
        { "child count of two billion", head().count (0).count (0x7fffffff).raw (padding) },
        { "more children than bytes", head().count (0).count (20).raw (padding) },
        { "empty property name", head().count (1).text ("").intValue (1).count (0) },
        { "property name without its zero", head().count (1).chars ("name") },
        { "int of three bytes", head().count (1).text ("a").count (4).raw ({ 1, 0, 0, 0 }).count (0).raw (padding) },
        { "double of five bytes", head().count (1).text ("a").count (5).raw ({ 4, 0, 0, 0, 0 }).count (0).raw (padding) },
        { "bool with a payload", head().count (1).text ("a").count (2).raw ({ 2, 0 }).count (0) },
        { "string without its zero", head().count (1).text ("a").count (3).raw ({ 5, 'h', 'i' }).count (0) },
        { "string not UTF-8", head().count (1).text ("a").count (4).raw ({ 5, 0xe2, 0x28, 0 }).count (0) },
        { "string with an overlong form", head().count (1).text ("a").count (4).raw ({ 5, 0xc0, 0xaf, 0 }).count (0) },
        { "string with a surrogate", head().count (1).text ("a").count (5).raw ({ 5, 0xed, 0xa0, 0x80, 0 }).count (0) },
        { "value longer than the bytes", head().count (1).text ("a").count (1000).raw ({ 8, 1, 2 }) },
        { "binary of two billion bytes", head().count (1).text ("a").count (0x7fffffff).raw ({ 8 }).raw (padding) },
        // Read as a block without storage, which the framework's comparisons hand to memcmp.
        { "empty binary", head().count (1).text ("a").count (1).raw ({ 8 }).count (0) },
        { "empty binary in an array", head().count (1).text ("a").count (6).raw ({ 7 }).count (1).count (1).raw ({ 8 }).count (0) },
        { "array elements past its size", head().count (1).text ("a").count (3).raw ({ 7 }).count (2).count (0).count (0).count (0) },
        { "array bytes left over", head().count (1).text ("a").count (5).raw ({ 7 }).count (1).count (0).count (0).count (0) },
        { "array of two billion elements", head().count (1).text ("a").count (6).raw ({ 7 }).count (0x7fffffff).count (0) },
        { "nesting one level too deep", nested (qvzorv::maxTreeDepth + 1) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (measure (c.bytes), 0u) << c.what;
}

TEST (ValueTreeCheck, LimitsHoldAtTheirEdges)
{
    // Depth: the innermost of maxTreeDepth nested trees is still read.
    EXPECT_EQ (measure (nested (qvzorv::maxTreeDepth)), nested (qvzorv::maxTreeDepth).bytes.size());

    // Properties on one tree: one more than the limit is refused.
    const auto withProperties = [] (int n)
    {
        TreeBytes t;
        t.text ("T").count (n);
        for (int i = 0; i < n; ++i)
            t.text ("p" + std::to_string (i)).count (0);
        return t.count (0);
    };
    EXPECT_GT (measure (withProperties (qvzorv::maxPropertiesPerTree)), 0u);
    EXPECT_EQ (measure (withProperties (qvzorv::maxPropertiesPerTree + 1)), 0u);

    // Elements in all: the root plus maxTreeElements - 1 children fit, one more does not.
    const auto withChildren = [] (int n)
    {
        TreeBytes t;
        t.text ("T").count (0).count (n);
        for (int i = 0; i < n; ++i)
            t.text ("C").count (0).count (0);
        return t;
    };
    EXPECT_GT (measure (withChildren (qvzorv::maxTreeElements - 1)), 0u);
    EXPECT_EQ (measure (withChildren (qvzorv::maxTreeElements)), 0u);
}
