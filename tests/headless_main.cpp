// Runs the tests of a headless folder in a home folder of their own.
#include <gtest/gtest.h>

#include "support/PrivateHome.h"

int main(int argc, char** argv) {
    vocomet::test::PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
