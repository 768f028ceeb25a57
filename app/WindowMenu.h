// The main window's context menu, on a right click: the history window and the About box.
#pragma once

#include <QPoint>
#include <functional>

class QWidget;
class SessionHistory;

struct WindowMenuActions {
    SessionHistory* history = nullptr;  // its window's item, when given
    std::function<void()> showAbout;
};

// Builds the menu and runs it at `globalAt` until an item is chosen or it is dismissed.
void ExecWindowMenu(QWidget& window, const QPoint& globalAt, const WindowMenuActions& actions);
