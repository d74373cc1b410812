// Test-only window onto the processor's private playing state (the processor befriends it).
#pragma once

#include "engine/PluginProcessor.h"

struct ProcessorTestAccess
{
    using P = QuorvaneZorvGateAudioProcessor;

    static auto& gainLeft (P& p) { return p.gainLeft; }
    static auto& gainRight (P& p) { return p.gainRight; }
    static float& lastSmoothingMs (P& p) { return p.lastSmoothingMs; }
    static double& beatPosition (P& p) { return p.beatPosition; }
    static bool& gateActive (P& p) { return p.gateActive; }
    static int& silentSamples (P& p) { return p.silentSamples; }
    static int& heldNotes (P& p) { return p.heldNotes; }
    static juce::AudioBuffer<float>& history (P& p) { return p.history; }
    static int& historyWritePos (P& p) { return p.historyWritePos; }
    static bool& glitchActive (P& p) { return p.glitchActive; }
    static int& glitchPos (P& p) { return p.glitchPos; }
    static int& glitchLength (P& p) { return p.glitchLength; }
    static int& glitchCountdown (P& p) { return p.glitchCountdown; }

    /** The audio thread's copy of the pattern for the current block. */
    static std::vector<float> blockPattern (P& p)
    {
        return { p.blockPattern.levels.begin(), p.blockPattern.levels.begin() + p.blockPattern.length };
    }

    /** Holds the pattern lock, as the message thread does while it edits (for hand-off tests). */
    static juce::SpinLock& patternLock (P& p) { return p.patternLock; }
};

namespace qvtest
{
/** A parameter's plain value, as the engine reads it. */
inline float valueOf (QuorvaneZorvGateAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

/** Sets a parameter to a plain value, as a host or a knob does. */
inline void setValue (QuorvaneZorvGateAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace qvtest
