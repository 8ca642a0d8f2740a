// Runs the widget tests inside one QApplication, offscreen unless a
// platform was chosen. Each test program gets its own home, settings and
// data folders: ctest runs the tests as separate processes side by side,
// and they must neither share the recent-file list nor write into the
// user's own configuration. A file the tests leave in their working folder
// fails the run.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/PrivateHome.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made before the application reads its folders, gone after it.
    vocomet::test::PrivateHome home;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Halvern"));
    QApplication::setApplicationName(QStringLiteral("VocometTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return home.Finish(RUN_ALL_TESTS());
}
