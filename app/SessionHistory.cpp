#include "app/SessionHistory.h"

#include <QMenu>

#include "app/HistoryWindow.h"

SessionHistory::SessionHistory() = default;

SessionHistory::~SessionHistory() {
    delete window_.data();
}

HistoryWindow* SessionHistory::window() const {
    return window_.data();
}

void SessionHistory::AddMenuItem(QMenu& menu) {
    menu.addAction(QStringLiteral("历史曲线"), [this] { Open(); });
}

HistoryWindow& SessionHistory::Open() {
    if (window_.isNull()) {
        // A window of its own, not the dashboard's child, so the two sit side by side.
        window_ = new HistoryWindow(readings_, logPath_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (window_->isMinimized()) {
        window_->showNormal();
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    return *window_;
}
