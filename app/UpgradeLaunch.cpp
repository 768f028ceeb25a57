/*
 * Raises the poll worker's running flag, runs the bootloader dialog modally, and lowers the flag
 * only after the dialog is destroyed.
 */
#include "app/UpgradeLaunch.h"

#include <QIcon>

#include "app/CBootLoaderDlg.h"
#include "app/PollWorker.h"

void RunFirmwareUpgrade(DeviceHID& unit, std::atomic<int>& running, const PollWorker& poller,
                        const QIcon& icon) {
    running.store(1);
    {
        CBootLoaderDlg dialog(unit, nullptr, [&poller] { return poller.Polling(); });
        dialog.setWindowIcon(icon);
        dialog.exec();
    }
    running.store(0);
}
