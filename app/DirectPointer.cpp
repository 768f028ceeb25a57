/*
 * Turns a press on the direct unit's dashboard into an action. The window buttons are tried first,
 * then the energy clear button, then the maker's web link. A press anywhere else does nothing.
 */
#include "app/DirectPointer.h"

bool PressWindowButtons(const Device& device, PointerHost& host, int x, int y) {
    if (device.maximizeButton.Contains(x, y)) {
        host.ToggleMaximized();
    } else if (device.minimizeButton.Contains(x, y)) {
        host.Minimize();
    } else if (device.closeButton.Contains(x, y)) {
        host.Close();
    } else {
        return false;
    }
    return true;
}

void DirectPointer::Press(int x, int y) {
    if (PressWindowButtons(unit_, host_, x, y)) {
        return;
    }
    if (unit_.clearButton.Contains(x, y)) {
        unit_.ClearEnergy();  // the poll worker sends it with its next poll
    } else if (unit_.webLinkRect.Contains(x, y)) {
        host_.OpenMakerSite();
    }
}
