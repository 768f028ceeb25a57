// What the pointer controllers ask of the window they sit in: the window-level effects of a hit.
#pragma once

class QUrl;

class PointerHost {
  public:
    virtual ~PointerHost() = default;
    virtual void ToggleMaximized() = 0;
    virtual void Minimize() = 0;
    virtual void Close() = 0;
    // The bridged unit's page changed: its background picture is to follow.
    // Switches the unit to `page` once its background `pictureId` is ready.
    virtual void RequestPage(int page, int pictureId) = 0;
    // The start-with-session switch changed to `on`.
    virtual void ApplyStartWithSystem(bool on) = 0;
    virtual void OpenMakerSite() = 0;
    // The update button was released on: the self-update check, start to end.
    virtual void CheckForUpdate() = 0;
};
