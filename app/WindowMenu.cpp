/*
 * Builds and runs a context menu at a global point: the history item when a history is given, then
 * an About item unless its text is empty, which opens a modal dialog with the window's icon.
 */
#include "app/WindowMenu.h"

#include <QMenu>

#include "app/AppText.h"
#include "app/CAboutDlg.h"
#include "app/SessionHistory.h"

namespace {

void ShowAbout(QWidget& window) {
    CAboutDlg about(&window);
    about.setWindowIcon(window.windowIcon());
    about.exec();
}

}  // namespace

void ExecWindowMenu(QWidget& window, const QPoint& globalAt, SessionHistory* history) {
    QMenu menu(&window);
    if (history != nullptr) {
        history->AddMenuItem(menu);
    }
    const QString aboutText = apptext::AboutMenuItem();
    if (!aboutText.isEmpty()) {
        menu.addAction(aboutText, &window, [&window] { ShowAbout(window); });
    }
    menu.exec(globalAt);
}
