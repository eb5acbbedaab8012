#include <gtest/gtest.h>
TEST(Placeholder_embedded_data_test, Builds) { SUCCEED(); }
