// The plug-in's identity as a VST3 host sees it: the description a scan gives, the module's own
// factory (read through its exported entry points, as a host does before it creates anything),
// and the bundle's moduleinfo.json, which must agree with the factory.
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <public.sdk/source/vst/moduleinfo/moduleinfoparser.h>

#include <cstring>
#include <map>
#include <sstream>

namespace
{
using namespace Steinberg;

constexpr auto pluginName = "QV Zorv Gate";
constexpr auto vendor = "Quorvane";
constexpr auto version = "1.0.0";
constexpr auto sdkVersion = "VST 3.7.12";
constexpr auto effectCategory = "Audio Module Class";
constexpr auto controllerCategory = "Component Controller Class";

// The class IDs as the four words of a VST3 FUID: 0xABCDEF01, then 0x9182FAEB (effect) or
// 0x1234ABCD (controller), then the manufacturer code "Qvne" and the plug-in code "Qvzg" as
// four-character codes ('Q' = 0x51, 'v' = 0x76, 'n' = 0x6E, 'e' = 0x65, 'z' = 0x7A, 'g' = 0x67).
constexpr auto effectClassId = "ABCDEF019182FAEB51766E6551767A67";
constexpr auto controllerClassId = "ABCDEF011234ABCD51766E6551767A67";

FUID makeClassId (uint32 secondWord)
{
    return FUID (0xABCDEF01, secondWord, juce::ByteOrder::bigEndianInt ("Qvne"), juce::ByteOrder::bigEndianInt ("Qvzg"));
}

std::string toHex (const TUID cid)
{
    char8 text[33]{};
    FUID::fromTUID (cid).toString (text);
    return text;
}

/** The module's shared library inside the bundle (Contents/<architecture>-linux/QV Zorv Gate.so). */
juce::File moduleBinary()
{
    const auto found = qvtest::bundleFile().getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    return found.size() == 1 ? found.getFirst() : juce::File();
}

/** What the module's factory tells a host, read through the module's own exports. */
struct FactoryReport
{
    bool exportsEntryPoints = false;
    bool entered = false;
    PFactoryInfo factoryInfo{};
    std::vector<PClassInfo2> classes;
};

FactoryReport readFactory()
{
    FactoryReport report;
    juce::DynamicLibrary library;

    if (!library.open (moduleBinary().getFullPathName()))
        return report;

    // A Linux VST3 module is entered with its library handle before the factory is asked for,
    // and left again afterwards (the SDK's module_linux.cpp and the framework's host do the same).
    using EntryFn = bool (PLUGIN_API*) (void*);
    using ExitFn = bool (PLUGIN_API*)();
    using FactoryFn = IPluginFactory*(PLUGIN_API*) ();

    auto* entry = reinterpret_cast<EntryFn> (library.getFunction ("ModuleEntry"));
    auto* leave = reinterpret_cast<ExitFn> (library.getFunction ("ModuleExit"));
    auto* getFactory = reinterpret_cast<FactoryFn> (library.getFunction ("GetPluginFactory"));
    report.exportsEntryPoints = entry != nullptr && leave != nullptr && getFactory != nullptr;

    if (!report.exportsEntryPoints)
        return report;

    report.entered = entry (library.getNativeHandle());

    if (report.entered)
    {
        if (auto* factory = getFactory())
        {
            factory->getFactoryInfo (&report.factoryInfo);

            IPluginFactory2* factory2 = nullptr;

            if (factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)) == kResultOk && factory2 != nullptr)
            {
                for (int32 i = 0; i < factory2->countClasses(); ++i)
                {
                    PClassInfo2 info{};

                    if (factory2->getClassInfo2 (i, &info) == kResultOk)
                        report.classes.push_back (info);
                }

                factory2->release();
            }

            factory->release();
        }

        leave();
    }

    return report;
}

const PClassInfo2* findClass (const FactoryReport& report, const char* category)
{
    const PClassInfo2* match = nullptr;

    for (const auto& info : report.classes)
    {
        if (std::string (info.category) == category)
        {
            EXPECT_EQ (match, nullptr) << "more than one class of category " << category;
            match = &info;
        }
    }

    return match;
}
} // namespace

//==============================================================================
TEST (PluginIdentity, ScanDescribesOneAudioEffect)
{
    const auto desc = qvtest::describePlugin();
    EXPECT_EQ (desc.name, pluginName);
    EXPECT_EQ (desc.descriptiveName, pluginName);
    EXPECT_EQ (desc.manufacturerName, vendor);
    EXPECT_EQ (desc.version, version);
    EXPECT_EQ (desc.category, "Fx");
    EXPECT_EQ (desc.pluginFormatName, "VST3");
    EXPECT_FALSE (desc.isInstrument);

    // The framework derives the description's unique ID from the effect class's 16 bytes.
    auto plugin = qvtest::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), pluginName);
    EXPECT_EQ (plugin->getPluginDescription().uniqueId, desc.uniqueId);
}

TEST (PluginIdentity, FactoryAnnouncesTheEffectAndItsController)
{
    ASSERT_TRUE (moduleBinary().existsAsFile()) << qvtest::bundleFile().getFullPathName();

    const auto report = readFactory();
    ASSERT_TRUE (report.exportsEntryPoints) << "GetPluginFactory, ModuleEntry and ModuleExit";
    ASSERT_TRUE (report.entered);

    EXPECT_STREQ (report.factoryInfo.vendor, vendor);
    EXPECT_TRUE (juce::String (report.factoryInfo.url).startsWith ("https://")) << report.factoryInfo.url;
    EXPECT_TRUE (juce::String (report.factoryInfo.email).containsChar ('@')) << report.factoryInfo.email;
    EXPECT_EQ (report.factoryInfo.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ (PFactoryInfo::kUnicode, 0x10);

    struct Expected
    {
        const char* category;
        const char* hexId;
        uint32 secondWord;
    };
    const Expected expected[] = {{effectCategory, effectClassId, 0x9182FAEB}, {controllerCategory, controllerClassId, 0x1234ABCD}};

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.category);
        const auto* info = findClass (report, e.category);
        ASSERT_NE (info, nullptr);

        EXPECT_EQ (toHex (info->cid), e.hexId);

        TUID bytes;
        makeClassId (e.secondWord).toTUID (bytes);
        EXPECT_EQ (std::memcmp (info->cid, bytes, sizeof (TUID)), 0) << "the SDK's byte order for this platform";

        EXPECT_STREQ (info->name, pluginName);
        EXPECT_STREQ (info->vendor, vendor);
        EXPECT_STREQ (info->version, version);
        EXPECT_STREQ (info->sdkVersion, sdkVersion);
        EXPECT_STREQ (info->subCategories, "Fx");
        EXPECT_EQ (info->classFlags, 0u);
        EXPECT_EQ (info->cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (PClassInfo::kManyInstances, 0x7FFFFFFF);
    }

    // Beyond the two, the factory holds only the framework's own compatibility class.
    for (const auto& info : report.classes)
    {
        const std::string category (info.category);
        EXPECT_TRUE (category == effectCategory || category == controllerCategory || category == "Plugin Compatibility Class") << category;
    }
}

TEST (PluginIdentity, ModuleInfoAgreesWithTheFactory)
{
    const auto json = qvtest::bundleFile().getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString();
    ASSERT_TRUE (json.isNotEmpty());

    std::ostringstream errors;
    const auto info = ModuleInfoLib::parseJson (json.toStdString(), &errors);
    ASSERT_TRUE (info.has_value()) << errors.str();

    const auto report = readFactory();
    ASSERT_TRUE (report.entered);

    EXPECT_EQ (info->name, pluginName);
    EXPECT_EQ (info->version, version);
    EXPECT_EQ (info->factoryInfo.vendor, vendor);
    EXPECT_EQ (info->factoryInfo.url, report.factoryInfo.url);
    EXPECT_EQ (info->factoryInfo.email, report.factoryInfo.email);
    EXPECT_EQ (info->factoryInfo.flags, report.factoryInfo.flags);

    std::map<std::string, const ModuleInfo::ClassInfo*> byCategory;

    for (const auto& c : info->classes)
        byCategory[c.category] = &c;

    for (const auto& [category, hexId] : {std::pair{effectCategory, effectClassId}, std::pair{controllerCategory, controllerClassId}})
    {
        SCOPED_TRACE (category);
        ASSERT_EQ (byCategory.count (category), 1u);
        const auto& c = *byCategory[category];

        EXPECT_EQ (c.cid, hexId);
        EXPECT_EQ (c.name, pluginName);
        EXPECT_EQ (c.vendor, vendor);
        EXPECT_EQ (c.version, version);
        EXPECT_EQ (c.sdkVersion, sdkVersion);
        EXPECT_EQ (c.subCategories, std::vector<std::string>{"Fx"});
        EXPECT_EQ (c.flags, 0u);
        EXPECT_EQ (c.cardinality, 0x7FFFFFFF);

        const auto* fromFactory = findClass (report, category);
        ASSERT_NE (fromFactory, nullptr);
        EXPECT_EQ (c.cid, toHex (fromFactory->cid));
    }
}
