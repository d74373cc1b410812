// Opening, using and closing the window while the audio thread processes blocks and the host
// automates parameters: the shared data (pattern, step velocities, current step, remembered
// size, parameter bindings) is handed over without races. Run under ThreadSanitizer too.
#include "editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

TEST (EditorConcurrency, WindowsOpenAndCloseWhileAudioIsProcessed)
{
    QuorvaneZorvGateAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256); // as the host does first
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 };

    // The host's audio thread: a note held from the first block, so the clock runs and the
    // current step moves; now and then an automated step count, which regenerates the pattern
    // on this thread and moves a knob on the message thread.
    std::thread audio ([&]
        {
        juce::AudioBuffer<float> buffer (2, 256);
        auto* steps = processor.apvts.getParameter ("steps");

        for (int block = 0; running.load(); ++block)
        {
            buffer.clear();
            juce::MidiBuffer midi;

            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

            if (block % 16 == 0)
                steps->setValueNotifyingHost (steps->convertTo0to1 ((float) (4 + (block / 16) % 28)));

            {
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            blocks.fetch_add (1);
            std::this_thread::yield();
        } });

    for (int round = 0; round < 6; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> owner (processor.createEditor());
        auto& editor = *dynamic_cast<QuorvaneZorvGateAudioProcessorEditor*> (owner.get());
        editortest::DesktopWindow window (editor);
        auto& display = EditorTestAccess::visualizer (editor);
        auto& zorv = EditorTestAccess::zorvButton (editor);

        // Timer ticks copy the pattern and the step while blocks run.
        editortest::pumpMessages (50);

        // Drawn steps and randomisation write the pattern and velocities meanwhile.
        if (display.getWidth() > 0 && display.getHeight() > 0)
        {
            editortest::mouseDown (display, { 5.0f, 5.0f });

            for (int x = 0; x < display.getWidth(); x += 37)
                editortest::mouseDrag (display, { (float) x, (float) (x % display.getHeight()) });

            editortest::mouseUp (display, { 5.0f, 5.0f });
        }

        editortest::click (zorv, zorv.getLocalBounds().getCentre().toFloat());
        editor.setSize (900 + 40 * round, 650);
        editortest::pumpMessages (50);

        EXPECT_EQ (processor.uiWidth.load(), 900 + 40 * round);
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);

    // Nothing of a closed window is left listening: parameters still move freely, each to the
    // middle of its range, or to within half a step of it.
    for (auto* param : processor.getParameters())
        param->setValueNotifyingHost (0.5f);

    editortest::pumpMessages (30);

    for (auto* param : processor.getParameters())
    {
        const auto halfStep = 0.5f / (float) std::max (1, param->getNumSteps() - 1);
        EXPECT_NEAR (param->getValue(), 0.5f, halfStep + 1.0e-6f) << param->getName (32);
    }
}
