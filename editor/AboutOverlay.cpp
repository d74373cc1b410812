#include "editor/AboutOverlay.h"

AboutOverlay::AboutOverlay() {}
void AboutOverlay::paint (juce::Graphics&) {}
void AboutOverlay::resized() {}
