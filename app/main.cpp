#include <QApplication>
#include <QCoreApplication>

#include "app/CVANTORIXApp.h"
#include "app/CommandLine.h"

namespace {

void NameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("MFCVANTORIX"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTORIX_VERSION));
}

QStringList Arguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
    CommandLine commandLine;
    if (commandLine.WantsTerminal(Arguments(argc, argv))) {
        // No GUI application object: the terminal modes need no display.
        QCoreApplication application(argc, argv);
        NameApplication();
        return commandLine.RunTerminal();
    }
    // Sizes are device pixels and the DPI scale comes from the screen: no automatic scaling.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    NameApplication();
    // Ties the window to its menu entry (and so to its icon) on desktops that ask.
    QApplication::setDesktopFileName(QStringLiteral("com.vantorix.MFCVANTORIX"));
    commandLine.Process();
    CVANTORIXApp app;
    app.SetLogPath(commandLine.LogPath());
    return app.Run();
}
