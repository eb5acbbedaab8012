#include <gtest/gtest.h>
TEST(Placeholder_level_bars_test, Builds) { SUCCEED(); }
