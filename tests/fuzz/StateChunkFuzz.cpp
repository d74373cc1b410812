// Fuzzes setStateInformation with arbitrary chunks: no crash, leak, hang or large allocation.
// A chunk that is ignored leaves every setting as it was; a chunk that is taken leaves finite,
// in-range parameters, and the chunk the plug-in writes next is read back by another instance
// with the same values, and the gate plays.
#include "FuzzSupport.h"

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
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    qvfuzz::takeInput (*rigs, [&] (QuorvaneZorvGateAudioProcessor& processor)
        { processor.setStateInformation (data, static_cast<int> (size)); });
    return 0;
}
