#include <QApplication>

#include "app/CVANTORIXApp.h"

int main(int argc, char* argv[]) {
    // Sizes are device pixels and the DPI scale comes from the screen: no automatic scaling.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MFCVANTORIX"));
    // Ties the window to its menu entry (and so to its icon) on desktops that ask.
    QApplication::setDesktopFileName(QStringLiteral("com.vantorix.MFCVANTORIX"));
    CVANTORIXApp app;
    return app.Run();
}
