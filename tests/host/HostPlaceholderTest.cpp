/*
 * A single test that only records a success and loads no plug-in.
 */
#include <gtest/gtest.h>
TEST (HostPlaceholder, Runs) { SUCCEED(); }
