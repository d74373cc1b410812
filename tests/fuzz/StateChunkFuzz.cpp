// Fuzzes setStateInformation with arbitrary chunks: no crash, leak, hang or large allocation,
// and whatever it takes leaves finite, in-range parameters and a chunk that can be written.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qvfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    QuorvaneZorvGateAudioProcessor processor;
    processor.setStateInformation (data, static_cast<int> (size));

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    qvfuzz::checkProcessorIsSound (processor);
    return 0;
}
