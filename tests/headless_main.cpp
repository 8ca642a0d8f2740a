// Runs the tests of a headless folder in a home folder of their own, and
// fails the run when they leave a file in their working folder.
#include <gtest/gtest.h>

#include "support/PrivateHome.h"

int main(int argc, char** argv) {
    vocomet::test::PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return home.Finish(RUN_ALL_TESTS());
}
