#include "editor/ZorvVisualizer.h"

void ZorvVisualizer::mouseDown (const juce::MouseEvent& e) { handleStepMouse (e.position.x, e.position.y); }
void ZorvVisualizer::mouseDrag (const juce::MouseEvent& e) { handleStepMouse (e.position.x, e.position.y); }
bool ZorvVisualizer::hitTest (int, int) { return true; }
void ZorvVisualizer::paint (juce::Graphics&) {}
void ZorvVisualizer::handleStepMouse (float, float) {}
