// Fuzzes loadPresetFile: the input becomes a preset file in the run's own preset folder and is
// loaded. No crash, leak, hang or large allocation. A file that is ignored leaves every setting as
// it was; a file that is taken leaves finite, in-range parameters, and the state chunk the
// plug-in writes next is read back by another instance with the same values, and the gate plays.
#include "FuzzSupport.h"

#include <cstdio>

namespace
{
qvfuzz::Rigs* rigs = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    rigs = &qvfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto file = rigs->subject.processor.getPresetFolder().getChildFile ("Fuzz.qvp");

    // Rewritten in place with the C library: the framework's file streams sync the file to disk
    // on every flush, which would cost more than everything else here.
    {
        auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");

        if (out == nullptr)
            return 0;

        const auto written = size == 0 || std::fwrite (data, size, 1, out) == 1;

        if (std::fclose (out) != 0 || ! written)
            return 0;
    }

    qvfuzz::takeInput (*rigs, [] (QuorvaneZorvGateAudioProcessor& processor)
        { processor.loadPresetFile (file); });
    return 0;
}
