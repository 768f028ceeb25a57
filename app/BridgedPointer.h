// Pointer input over the bridged unit's dashboard: the window and page buttons, and on the
// settings page the fan mode, the duty slider's knob, the start-with-session switch and the
// update button's hover, turned into the model's intents and the window's actions.
#pragma once

#include "app/PointerHost.h"
#include "units/DeviceHID.h"

class BridgedPointer {
  public:
    static constexpr int kKnobGrab = 16;  // client pixels to each side of the knob

    BridgedPointer(DeviceHID& unit, PointerHost& host) : unit_(unit), host_(host) {}

    void Press(int x, int y);
    // A left-button release; over the update button (on either page) it runs the update check.
    void Release(int x, int y);
    // `current`: the bridged unit is the one shown (the hover follows only then; a drag always).
    void Move(int x, int y, bool current);

    int sliderDrag() const { return sliderDrag_; }

  private:
    void PressSettingsPage(int x, int y);

    DeviceHID& unit_;
    PointerHost& host_;
    int sliderDrag_ = kSliderIdle;  // UI thread
};
