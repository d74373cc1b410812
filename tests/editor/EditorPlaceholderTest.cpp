/*
 * Defines one test that always passes by calling gtest's SUCCEED.
 */
#include <gtest/gtest.h>
TEST (EditorPlaceholder, Runs) { SUCCEED(); }
