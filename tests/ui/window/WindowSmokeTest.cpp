/*
 * An empty test that passes once the test binary links.
 */
#include <gtest/gtest.h>
TEST(WindowSmoke, Builds) {}
