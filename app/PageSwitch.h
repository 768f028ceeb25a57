// The bridged unit's page switch as the window runs it: a page asked for by the pointer is shown,
// with its background, once that background has been decoded off the UI thread.
#pragma once

#include "app/AssetLoader.h"
#include "app/PageBackground.h"

class DeviceHID;

class PageSwitch {
  public:
    PageSwitch(DeviceHID& unit, assets::PictureSet& pictures) : unit_(unit), pictures_(pictures) {}

    // How a page background is decoded (off the UI thread); the embedded picture unless a test
    // replaces it. Set before the first switch.
    void SetDecoder(PageBackground::Decode decode) { decode_ = std::move(decode); }
    // Switches to `page` once its background `pictureId` is ready.
    void Request(int page, int pictureId);

    enum class Outcome { kNothing, kSwitched, kDecodeFailed };
    // UI thread: takes a finished decode. kSwitched: the unit shows the page on its new background.
    // kDecodeFailed: the page and its background stay as they were.
    Outcome TakeDecoded();

  private:
    DeviceHID& unit_;
    assets::PictureSet& pictures_;
    PageBackground::Decode decode_ = PageBackground::DecodeEmbedded;  // before background_
    PageBackground background_{[this](int pictureId) { return decode_(pictureId); }};
};
