// The plug-in as a host sees it: identity and factory information.
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

TEST (PluginIdentity, LoadsAsOneAudioEffect)
{
    const auto desc = qvtest::describePlugin();
    EXPECT_EQ (desc.name, "QV Zorv Gate");
    EXPECT_EQ (desc.manufacturerName, "Quorvane");
    EXPECT_EQ (desc.version, "1.0.0");
    EXPECT_FALSE (desc.isInstrument);

    auto plugin = qvtest::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "QV Zorv Gate");
}
