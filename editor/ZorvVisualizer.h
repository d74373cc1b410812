// The step display: draws the pattern as one bar per step, outlines the step being played and
// turns a mouse press or drag into a (step, level) edit reported through onStepChanged.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Shows a copy of the pattern that its owner refreshes; it never edits that copy itself.
    A mouse edit is only reported: the new level shows once the owner has applied it and copied
    the pattern back. Message thread only. */
class ZorvVisualizer : public juce::Component
{
public:
    ZorvVisualizer() = default;
    ~ZorvVisualizer() override = default;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    /** Maps a position in the display to a step and a level and reports them. Nothing is
        reported while the pattern is empty or the display has no area. */
    void handleStepMouse (float x, float y);

    std::vector<float> pattern;                     // the level of each step, 0 = rest
    int currentStep = -1;                           // the step being played, -1 for none
    std::function<void (int, float)> onStepChanged; // called on every mouse edit

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorvVisualizer)
};
