#include <gtest/gtest.h>
TEST(Placeholder_image_rules_test, Builds) { SUCCEED(); }
