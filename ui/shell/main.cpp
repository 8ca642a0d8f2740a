/*
 * Starts Qt, hands COrielApp the firmware path beside the executable and the arguments without the
 * program name, runs the event loop and calls ExitInstance after it; a failed InitInstance exits
 * with 1.
 */
#include <QApplication>

#include "ui/shell/COrielApp.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Halvern"));
    QApplication::setApplicationName(QStringLiteral("Vocomet"));

    vocomet::COrielApp::Options options;
    // The audio box's DSP firmware lies beside the program.
    options.firmwarePath = (QApplication::applicationDirPath() + QStringLiteral("/ada.ldr")).toStdString();
    vocomet::COrielApp app(options);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!app.InitInstance(arguments))
        return 1;
    const int rc = QApplication::exec();
    app.ExitInstance();
    return rc;
}
