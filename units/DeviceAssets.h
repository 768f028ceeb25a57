// The pictures and fonts a unit model is lent by the window, which owns them and outlives the
// model's use of them. A missing picture is null and draws nothing.
#pragma once

class QFont;
class QImage;

struct DevicePictures {
    const QImage* background = nullptr;
    const QImage* panelHover = nullptr;
    const QImage* closeHover = nullptr;
    const QImage* maximizeHover = nullptr;
    const QImage* minimizeHover = nullptr;
    const QImage* ringHover = nullptr;
    const QImage* stripHover = nullptr;
    // The bridged unit's own.
    const QImage* connected = nullptr;
    const QImage* disconnected = nullptr;
    const QImage* panelFrame = nullptr;
    const QImage* updateButton = nullptr;
    const QImage* updateButtonHover = nullptr;
    const QImage* toggleOff = nullptr;
    const QImage* toggleOn = nullptr;
};

struct DeviceFonts {
    const QFont* main = nullptr;
    const QFont* small = nullptr;
    const QFont* large = nullptr;
    const QFont* medium = nullptr;
};
