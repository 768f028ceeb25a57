// The main window's context menu, on a right click: the history window and the About box.
#pragma once

#include <QPoint>

class QWidget;
class SessionHistory;

// Builds the menu and runs it at `globalAt` until an item is chosen or it is dismissed. The
// history window's item comes from `history`, when given.
void ExecWindowMenu(QWidget& window, const QPoint& globalAt, SessionHistory* history);
