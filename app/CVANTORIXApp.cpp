#include "app/CVANTORIXApp.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QDateTime>

#include "app/CMFCVANTORIXDlg.h"
#include "app/ReadingLog.h"
#include "app/SimulationDemo.h"
#include "app/TransportSelection.h"
#include "link/Pacer.h"
#include "platform/LocalSocketInstance.h"
#include "platform/StopSignals.h"

namespace {

// A stop request ends the program as the close button does: boxes and menus open over the window
// are closed first, so the window's own loop can end and the normal shutdown runs.
void EndAsIfClosed(CMFCVANTORIXDlg& window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != &window && widget->isVisible()) {
            widget->close();
        }
    }
    window.reject();
}

void BringToFront(CMFCVANTORIXDlg& window) {
    if (window.isMinimized()) {
        window.showNormal();
    }
    window.raise();
    window.activateWindow();
}

}  // namespace

int CVANTORIXApp::Run() {
    StopSignals stopSignals;  // first: from here on a stop request waits for the event loop
    LocalSocketInstance instance(LocalSocketInstance::DefaultDirectory(),
                                 LocalSocketInstance::SessionKey());
    if (!instance.Claim()) {
        return 0;  // the copy already running has been brought to the front
    }
    LinkChoice link = ChooseTransport(std::getenv("VANTORIX_SIMULATE"));
    if (const std::string message = UnknownKindsMessage(link.unknownKinds); !message.empty()) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    SleepingPacer pacer;
    std::optional<ReadingLog> log;  // before the window: outlives its poll worker
    CMFCVANTORIXDlg window(*link.transport, pacer);
    window.SetHotplugSource(link.hotplug.get());
    window.SetAccessNotice(&accessNotice_);
    window.history().SetLogPath(logPath_);
    if (!logPath_.isEmpty()) {
        log.emplace(logPath_, [](const QString& message) {
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        });
        window.SetAfterPoll(
            [&log](const Device& unit) { log->Append(unit, QDateTime::currentDateTime()); });
    }
    if (link.simulated != nullptr) {
        new SimulationDemo(*link.simulated, window);  // owned by the window
    }
    bool stopRequested = false;  // before the window's loop runs, a reject would be lost
    QObject::connect(&stopSignals, &StopSignals::StopRequested, &window, [&] {
        stopRequested = true;
        EndAsIfClosed(window);
    });
    QObject::connect(&instance, &SingleInstance::ActivationRequested, &window,
                     [&window] { BringToFront(window); });
    window.OnInitDialog();
    if (!window.endRequested() && !stopRequested) {  // a picture that failed to load ends it
        window.exec();
    }
    return 0;
}
