// Pointer input over the direct unit's dashboard: the window buttons, the energy clear button and
// the maker's web link, turned into the model's intents and the window's actions.
#pragma once

#include "app/PointerHost.h"
#include "units/Device.h"

// The window buttons of either kind; true when the press was taken.
bool PressWindowButtons(const Device& device, PointerHost& host, int x, int y);

class DirectPointer {
  public:
    DirectPointer(Device& unit, PointerHost& host) : unit_(unit), host_(host) {}
    void Press(int x, int y);

  private:
    Device& unit_;
    PointerHost& host_;
};
