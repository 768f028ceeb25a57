// The window's pointer input: presses on the frameless window's strips move or size it; every other
// press, release and move goes to the pointer controller of the unit shown. It also keeps the last
// pointer position, which the frame draws the hover from, and echoes it in a hidden field.
#pragma once

#include <QPoint>
#include <atomic>

#include "app/BridgedPointer.h"
#include "app/DirectPointer.h"

class QLineEdit;
class QWidget;

class PointerRouter {
  public:
    PointerRouter(QWidget& window, Device& directUnit, DeviceHID& bridgedUnit, PointerHost& host,
                  const std::atomic<Device*>& current);

    // Left-button events only.
    void Press(QPoint at);
    void Release(QPoint at);
    void Move(QPoint at);

    QPoint last() const { return last_; }
    int sliderDrag() const { return bridgedPointer_.sliderDrag(); }

  private:
    bool BridgedShown() const { return current_.load() == &bridgedUnit_; }

    QWidget& window_;
    DeviceHID& bridgedUnit_;
    const std::atomic<Device*>& current_;
    DirectPointer directPointer_;
    BridgedPointer bridgedPointer_;
    QLineEdit* echo_ = nullptr;  // hidden, disabled: holds the pointer coordinates
    QPoint last_;
};
