#include <gtest/gtest.h>
#include "engine/EuclideanPattern.h"
TEST (EuclideanPattern, Placeholder) { EXPECT_EQ (makeEuclideanPattern (16, 8, 0).size(), 16u); }
