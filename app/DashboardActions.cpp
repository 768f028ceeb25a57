/*
 * Carries out what the dashboard's controls ask for: window state, page requests, the
 * start-with-system switch, the maker's site and the update check. The web link and autostart
 * entry are made and owned here, but actions go through the webLink_ and autostart_ pointers,
 * which the window's setters can redirect. Failures are passed to the warn callback given by the
 * window instead of being shown here.
 */
#include "app/DashboardActions.h"

#include <QCoreApplication>
#include <QDialog>
#include <QUrl>

#include "app/AppText.h"
#include "app/PageSwitch.h"
#include "app/UpdateDialogs.h"
#include "platform/AutostartEntry.h"
#include "platform/WebLink.h"
#include "units/DeviceHID.h"

namespace {

const char* const kMakerSite = "https://www.vantorix.com/";

}  // namespace

DashboardActions::DashboardActions(QDialog& window, DeviceHID& bridgedUnit, PageSwitch& pages,
                                   Warn warn)
    : window_(window),
      bridgedUnit_(bridgedUnit),
      pages_(pages),
      warn_(std::move(warn)),
      ownWebLink_(std::make_unique<DesktopWebLink>()),
      ownAutostart_(std::make_unique<AutostartEntry>(QCoreApplication::applicationFilePath())),
      webLink_(ownWebLink_.get()),
      autostart_(ownAutostart_.get()) {}

DashboardActions::~DashboardActions() = default;

void DashboardActions::ToggleMaximized() {
    window_.isMaximized() ? window_.showNormal() : window_.showMaximized();
}

void DashboardActions::Minimize() {
    window_.showMinimized();
}

void DashboardActions::Close() {
    // Rejecting ends the window's modal loop, the same path the close button and a stop request
    // take.
    window_.reject();
}

void DashboardActions::RequestPage(int page, int pictureId) {
    pages_.Request(page, pictureId);  // the window's redraw takes it once decoded
}

void DashboardActions::ShowStartWithSystemFromDisk() {
    // The bridged unit's switch is set from whether the autostart entry exists on disk, not from
    // what was last asked.
    bridgedUnit_.SetStartWithSystem(autostart_->Exists() ? kStartWithSystemOn
                                                         : kStartWithSystemOff);
}

void DashboardActions::ApplyStartWithSystem(bool on) {
    QString failure;
    if (!autostart_->Apply(on, &failure)) {
        warn_(apptext::AutostartFailed(failure));
    }
    // The switch shows what is on disk, so it never promises a start that will not happen.
    ShowStartWithSystemFromDisk();
}

void DashboardActions::OpenMakerSite() {
    if (!webLink_->Open(QUrl(QString::fromLatin1(kMakerSite)))) {
        warn_(WebLinkFailureText(0));
    }
}

void DashboardActions::CheckForUpdate() {
    RunUpdateCheck(window_);
}
