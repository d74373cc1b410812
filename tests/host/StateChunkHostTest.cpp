// The state chunk as a VST3 host stores it: IComponent::getState/setState on the built bundle.
// What the host holds is the plug-in's chunk followed by the framework's trailer:
//   8 zero bytes, the framework's private tree ("JUCEPrivateData" with the bool "Bypass"),
//   that tree's length as a little-endian int64, and the 15 characters "JUCEPrivateData".
// The framework strips the trailer again on setState and hands the plug-in only the bytes before it
// (nothing at all when none are left).
#include "host/HostedPlugin.h"
#include "support/TreeBytes.h"

#include <gtest/gtest.h>

using qvtest::TreeBytes;

namespace
{
TreeBytes frameworkTrailer()
{
    const auto privateTree = TreeBytes().text ("JUCEPrivateData").count (1).text ("Bypass").boolValue (false).count (0);
    return TreeBytes()
        .le (0, 8)
        .append (privateTree)
        .le (privateTree.bytes.size(), 8)
        .chars ("JUCEPrivateData");
}

std::vector<std::uint8_t> asHostState (const TreeBytes& chunk)
{
    return TreeBytes (chunk).append (frameworkTrailer()).bytes;
}

std::vector<std::uint8_t> stateOf (juce::AudioPluginInstance& plugin)
{
    const auto block = qvtest::getComponentState (plugin);
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}

void setState (juce::AudioPluginInstance& plugin, const std::vector<std::uint8_t>& bytes)
{
    qvtest::setComponentState (plugin, bytes.data(), bytes.size());
}

/** The chunk part of a host state (the trailer checked and removed). */
std::vector<std::uint8_t> chunkPart (const std::vector<std::uint8_t>& state)
{
    const auto trailer = frameworkTrailer().bytes;
    EXPECT_GE (state.size(), trailer.size());

    if (state.size() < trailer.size())
        return {};

    EXPECT_TRUE (std::equal (trailer.begin(), trailer.end(), state.end() - static_cast<std::ptrdiff_t> (trailer.size())));
    return { state.begin(), state.end() - static_cast<std::ptrdiff_t> (trailer.size()) };
}

/** The tree of a host state's chunk, read back by the framework. */
juce::ValueTree treeOf (const std::vector<std::uint8_t>& state)
{
    const auto chunk = chunkPart (state);
    EXPECT_GT (chunk.size(), 12u);
    return chunk.size() > 12 ? juce::ValueTree::readFromData (chunk.data() + 12, chunk.size() - 12) : juce::ValueTree();
}

double storedValue (const juce::ValueTree& tree, const char* id)
{
    return static_cast<double> (tree.getChildWithProperty ("id", id)["value"]);
}

struct Values
{
    double glitch, mix, pulses, rate, rotation, smooth, steps, swing, width;
};

/** A whole chunk: the tag, then a root with the two sizes and the nine parameter entries in the
    order in which the parameter state keeps them (its table of IDs, sorted alphabetically). */
TreeBytes chunkOf (const char* rootType, int width, int height, const Values& v)
{
    return TreeBytes()
        .text ("QVZORVState")
        .text (rootType)
        .count (2)
        .text ("uiWidth")
        .intValue (width)
        .text ("uiHeight")
        .intValue (height)
        .count (9)
        .parameterChild ("glitch", v.glitch)
        .parameterChild ("mix", v.mix)
        .parameterChild ("pulses", v.pulses)
        .parameterChild ("rate", v.rate)
        .parameterChild ("rotation", v.rotation)
        .parameterChild ("smooth", v.smooth)
        .parameterChild ("steps", v.steps)
        .parameterChild ("swing", v.swing)
        .parameterChild ("width", v.width);
}

// The parameter defaults: steps 16, pulses 8, rotation 0, swing 0, glitch 0, rate 2, smooth 10,
// mix 1, width 0.
constexpr Values defaults { 0.0, 1.0, 8.0, 2.0, 0.0, 10.0, 16.0, 0.0, 0.0 };

// Values on each parameter's grid (whole numbers; multiples of 0.01 that a float holds closely).
constexpr Values changed { 0.5, 0.75, 5.0, 1.0, -3.0, 42.5, 20.0, 0.25, 3.5 };
} // namespace

TEST (StateChunkHost, NewInstanceWritesTheDocumentedBytes)
{
    auto plugin = qvtest::loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // "QVZORVState" and its zero, the "Parameters" root with uiWidth 1000 and uiHeight 600 as
    // ints, nine parameter entries holding the defaults; then the framework's trailer.
    EXPECT_EQ (stateOf (*plugin), asHostState (chunkOf ("Parameters", 1000, 600, defaults)));
}

TEST (StateChunkHost, RoundTripKeepsValuesSizesAndBytes)
{
    const auto chunk = chunkOf ("Parameters", 1234, 777, changed);

    auto first = qvtest::loadPlugin();
    ASSERT_NE (first, nullptr);
    setState (*first, asHostState (chunk));
    const auto saved = stateOf (*first);
    EXPECT_EQ (saved, asHostState (chunk));

    // A second instance restored the way a host restores a project (the framework's host passes
    // the component state to the component and to its edit controller) writes the very same
    // bytes, and its parameters show the chunk's values.
    auto second = qvtest::loadPlugin();
    ASSERT_NE (second, nullptr);
    juce::MemoryBlock project;
    first->getStateInformation (project);
    second->setStateInformation (project.getData(), static_cast<int> (project.getSize()));
    EXPECT_EQ (stateOf (*second), saved);

    // Normalised: (value - min) / (max - min) for each parameter's range.
    const std::pair<const char*, float> shown[] = {
        { "Steps", (20.0f - 2.0f) / 30.0f }, { "Density", 5.0f / 32.0f }, { "Shift", (-3.0f + 16.0f) / 32.0f },
        { "Swing", 0.25f }, { "Chaos", 0.5f }, { "Rate", 1.0f / 3.0f },
        { "Smoothness", 42.5f / 200.0f }, { "Mix", 0.75f }, { "Stereo Offset", 3.5f / 16.0f },
    };

    for (const auto& [name, normalised] : shown)
    {
        auto* parameter = qvtest::findParameter (*second, name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_NEAR (parameter->getValue(), normalised, 1.0e-5f) << name;
    }
}

TEST (StateChunkHost, RejectedChunksLeaveTheStateByteIdentical)
{
    auto plugin = qvtest::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    setState (*plugin, asHostState (chunkOf ("Parameters", 1234, 777, changed)));
    const auto before = stateOf (*plugin);

    const auto validTree = TreeBytes().text ("Parameters").count (1).text ("uiWidth").intValue (900).count (1).parameterChild ("steps", 9.0);

    TreeBytes randomBytes;
    juce::Random random (20240611);
    for (int i = 0; i < 300; ++i)
        randomBytes.raw ({ random.nextInt (256) });

    struct Case
    {
        const char* what;
        TreeBytes chunk;
    };

    const Case cases[] = {
        { "empty", TreeBytes() },
        { "tag in other letter case", TreeBytes().text ("QVZORVstate").append (validTree) },
        { "tag alone", TreeBytes().text ("QVZORVState") },
        { "tag with an empty type", TreeBytes().text ("QVZORVState").text ("").count (0).count (0) },
        { "tag without its zero", TreeBytes().chars ("QVZORVState").append (validTree) },
        { "random bytes", randomBytes },
    };

    for (const auto& c : cases)
    {
        setState (*plugin, asHostState (c.chunk));
        EXPECT_EQ (stateOf (*plugin), before) << c.what;
    }
}

TEST (StateChunkHost, AcceptedVariants)
{
    {
        // Only "uiHeight": the width stays at 1000, the height becomes 700, the tree's values apply.
        auto plugin = qvtest::loadPlugin();
        ASSERT_NE (plugin, nullptr);
        setState (*plugin, asHostState (TreeBytes().text ("QVZORVState").text ("Parameters").count (1).text ("uiHeight").intValue (700).count (1).parameterChild ("steps", 9.0)));

        const auto tree = treeOf (stateOf (*plugin));
        EXPECT_EQ (tree["uiWidth"], juce::var (1000));
        EXPECT_EQ (tree["uiHeight"], juce::var (700));
        EXPECT_EQ (storedValue (tree, "steps"), 9.0);
    }
    {
        // Another root type is taken as it is, and carried into the next chunk.
        auto plugin = qvtest::loadPlugin();
        ASSERT_NE (plugin, nullptr);
        const auto chunk = chunkOf ("SomethingElse", 1000, 600, changed);
        setState (*plugin, asHostState (chunk));
        EXPECT_EQ (stateOf (*plugin), asHostState (chunk));
    }
    {
        // Bytes after the tree are ignored.
        auto plugin = qvtest::loadPlugin();
        ASSERT_NE (plugin, nullptr);
        const auto chunk = chunkOf ("Parameters", 1100, 650, changed);
        setState (*plugin, asHostState (TreeBytes (chunk).raw ({ 0xde, 0xad, 0x00, 0xbe, 0xef })));
        EXPECT_EQ (stateOf (*plugin), asHostState (chunk));
    }
    {
        // Values outside a range are clamped, whole-number parameters round, float parameters snap
        // to 0.01.
        auto plugin = qvtest::loadPlugin();
        ASSERT_NE (plugin, nullptr);
        setState (*plugin, asHostState (chunkOf ("Parameters", 1000, 600, { 1.7, -0.2, -5.0, 2.6, -20.7, 500.0, 40.0, 0.1234, 16.004 })));

        const auto tree = treeOf (stateOf (*plugin));
        EXPECT_EQ (storedValue (tree, "glitch"), 1.0);
        EXPECT_EQ (storedValue (tree, "mix"), 0.0);
        EXPECT_EQ (storedValue (tree, "pulses"), 0.0);
        EXPECT_EQ (storedValue (tree, "rate"), 3.0);
        EXPECT_EQ (storedValue (tree, "rotation"), -16.0);
        EXPECT_EQ (storedValue (tree, "smooth"), 200.0);
        EXPECT_EQ (storedValue (tree, "steps"), 32.0);
        EXPECT_NEAR (storedValue (tree, "swing"), 0.12, 1.0e-6);
        EXPECT_NEAR (storedValue (tree, "width"), 16.0, 1.0e-6);
    }
}
