#include "app/WindowMenu.h"

#include <QMenu>

#include "app/AppText.h"
#include "app/SessionHistory.h"

void ExecWindowMenu(QWidget& window, const QPoint& globalAt, const WindowMenuActions& actions) {
    QMenu menu(&window);
    if (actions.history != nullptr) {
        actions.history->AddMenuItem(menu);
    }
    const QString aboutText = apptext::AboutMenuItem();
    if (!aboutText.isEmpty()) {
        menu.addAction(aboutText, &window, actions.showAbout);
    }
    menu.exec(globalAt);
}
