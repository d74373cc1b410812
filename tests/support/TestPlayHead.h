// Test support: a play head that reports a fixed tempo, no tempo, or no position at all.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace qvtest
{
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    explicit TestPlayHead (std::optional<double> bpmToReport = 120.0) : bpm (bpmToReport) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! providePosition)
            return {};

        PositionInfo info;

        if (bpm.has_value())
            info.setBpm (*bpm);

        return info;
    }

    std::optional<double> bpm;
    bool providePosition = true; // false: getPosition answers with no position
};
} // namespace qvtest
