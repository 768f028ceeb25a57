/*
 * Turns presses, releases and moves on the bridged unit's window into model intents and host
 * actions. A press on the knob starts a drag, Move follows it and Release ends it.
 */
#include "app/BridgedPointer.h"

#include "app/AssetLoader.h"
#include "app/DirectPointer.h"

void BridgedPointer::Press(int x, int y) {
    // Window buttons come first; when one of them handles the press, nothing else sees it.
    if (PressWindowButtons(unit_, host_, x, y)) {
        return;
    }
    if (unit_.pageButton[0].Contains(x, y)) {
        host_.RequestPage(kHomePage, assets::kHomeBackground);
    } else if (unit_.pageButton[1].Contains(x, y)) {
        host_.RequestPage(kSettingsPage, assets::kSettingsBackground);
    } else if (unit_.currentPage() == kSettingsPage) {
        PressSettingsPage(x, y);
    }
}

void BridgedPointer::PressSettingsPage(int x, int y) {
    if (unit_.fanMode() == kFanModeCustom && unit_.trackHitRect.Contains(x, y)) {
        const int knobX = unit_.knobX();
        // A square 2*kKnobGrab = 32 pixels wide around the knob centre: knobX 200 and trackY 100
        // give 184..216 by 84..116.
        const Rect knob{knobX - kKnobGrab, unit_.trackY - kKnobGrab, knobX + kKnobGrab,
                        unit_.trackY + kKnobGrab};
        if (knob.Contains(x, y)) {
            sliderDrag_ = kSliderDragging;
            return;
        }
        // A press on the track but off the knob cancels any drag and falls through to the choices
        // below.
        sliderDrag_ = kSliderIdle;
    }
    if (unit_.autoChoiceRect.Contains(x, y)) {
        unit_.ChooseFanMode(kFanModeAutomatic);
    } else if (unit_.customChoiceRect.Contains(x, y)) {
        unit_.ChooseFanMode(kFanModeCustom);
    } else if (unit_.startToggleRect.Contains(x, y)) {
        // A failure keeps the state the user chose; the next start shows what the file says.
        host_.ApplyStartWithSystem(unit_.ToggleStartWithSystem() == kStartWithSystemOn);
    }
}

void BridgedPointer::Release(int x, int y) {
    // A release ends any drag wherever the pointer is, and the model is told once.
    if (sliderDrag_ != kSliderIdle) {
        sliderDrag_ = kSliderIdle;
        unit_.ReleaseKnob();
    }
    if (unit_.updateButtonRect.Contains(x, y)) {
        host_.CheckForUpdate();
    }
}

void BridgedPointer::Move(int x, int y, bool current) {
    if (sliderDrag_ == kSliderDragging) {
        // Only the horizontal position moves the knob.
        unit_.DragKnob(x);
        return;
    }
    if (current && unit_.currentPage() == kSettingsPage) {
        unit_.HoverUpdateButton(unit_.updateButtonRect.Contains(x, y));
    }
}
