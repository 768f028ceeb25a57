/*
 * Routes left-button input. A press on a strip hands the window to the system's move or top-edge
 * resize, and any other press goes to the controller of the unit current_ points at. Releases
 * reach only the bridged controller, and each move updates the cursor, the echo field and the last
 * position.
 */
#include "app/PointerRouter.h"

#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include "app/WindowChrome.h"

PointerRouter::PointerRouter(QWidget& window, Device& directUnit, DeviceHID& bridgedUnit,
                             PointerHost& host, const std::atomic<Device*>& current)
    : window_(window),
      bridgedUnit_(bridgedUnit),
      current_(current),
      directPointer_(directUnit, host),
      bridgedPointer_(bridgedUnit, host),
      echo_(new QLineEdit(&window)) {
    echo_->setEnabled(false);
    echo_->setVisible(false);
}

void PointerRouter::Press(QPoint at) {
    // The frameless window is moved by its strips and resized from its top edge.
    switch (chrome::HitTest(at.x(), at.y(), window_.width(), window_.height())) {
        case chrome::Strip::kDrag:
            if (QWindow* handle = window_.windowHandle()) {
                handle->startSystemMove();
            }
            return;
        case chrome::Strip::kTopSizing:
            if (QWindow* handle = window_.windowHandle()) {
                handle->startSystemResize(Qt::TopEdge);
            }
            return;
        case chrome::Strip::kNone:
            break;
    }
    // current_ is read at each event, so a switch of unit takes effect from the next event.
    if (BridgedShown()) {
        bridgedPointer_.Press(at.x(), at.y());
    } else {
        directPointer_.Press(at.x(), at.y());
    }
}

void PointerRouter::Release(QPoint at) {
    if (BridgedShown()) {
        bridgedPointer_.Release(at.x(), at.y());
    }
}

void PointerRouter::Move(QPoint at) {
    window_.setCursor(
        chrome::CursorFor(chrome::HitTest(at.x(), at.y(), window_.width(), window_.height())));
    echo_->setText(QStringLiteral("鼠标客户区坐标 - X: %1, Y: %2").arg(at.x()).arg(at.y()));
    last_ = at;
    // The bridged controller sees every move and is told whether its unit is shown.
    bridgedPointer_.Move(at.x(), at.y(), BridgedShown());
}
