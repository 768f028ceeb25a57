/*
 * Passes page requests to PageBackground with the unit's current page, and applies a finished
 * decode to the unit on the UI thread.
 */
#include "app/PageSwitch.h"

#include "units/DeviceHID.h"

void PageSwitch::Request(int page, int pictureId) {
    background_.Request(page, pictureId, unit_.currentPage());
}

PageSwitch::Outcome PageSwitch::TakeDecoded() {
    std::optional<PageBackground::Ready> ready = background_.Take();
    if (!ready) {
        return Outcome::kNothing;
    }
    if (ready->picture.isNull()) {
        return Outcome::kDecodeFailed;
    }
    // The picture set holds the image that the unit is given a pointer to.
    pictures_.background = std::move(ready->picture);
    unit_.SetBackgroundImage(&pictures_.background);
    unit_.ShowPage(ready->page);  // with its background, in the same step
    return Outcome::kSwitched;
}
