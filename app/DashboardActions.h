// What a hit on a dashboard does beyond the unit model: the window buttons, the bridged unit's page
// switch, the start-with-session switch, the maker's web link and the update check.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/PointerHost.h"

class AutostartEntry;
class DeviceHID;
class PageSwitch;
class QDialog;
class WebLink;

class DashboardActions final : public PointerHost {
  public:
    using Warn = std::function<void(const QString&)>;

    DashboardActions(QDialog& window, DeviceHID& bridgedUnit, PageSwitch& pages, Warn warn);
    ~DashboardActions() override;

    // Where the web link and the start-with-system entry go; the real ones unless a test replaces
    // them. Both must outlive the actions.
    void SetWebLink(WebLink* link) { webLink_ = link; }
    void SetAutostartEntry(AutostartEntry* entry) { autostart_ = entry; }
    // The start-with-session switch shows what is on disk.
    void ShowStartWithSystemFromDisk();

    void ToggleMaximized() override;
    void Minimize() override;
    void Close() override;
    void RequestPage(int page, int pictureId) override;
    void ApplyStartWithSystem(bool on) override;
    void OpenMakerSite() override;
    void CheckForUpdate() override;

  private:
    QDialog& window_;
    DeviceHID& bridgedUnit_;
    PageSwitch& pages_;
    Warn warn_;
    std::unique_ptr<WebLink> ownWebLink_;
    std::unique_ptr<AutostartEntry> ownAutostart_;
    WebLink* webLink_ = nullptr;
    AutostartEntry* autostart_ = nullptr;
};
