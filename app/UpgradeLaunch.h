// F5 on the bridged unit: the firmware upgrade dialog, with the poll worker kept off the unit's
// channel for as long as the dialog, and with it the upload thread, exists.
#pragma once

#include <atomic>

class DeviceHID;
class PollWorker;
class QIcon;

// `running` is the flag the poll worker reads: 1 from now until the dialog is gone. The upload
// waits for a pass already under way to finish.
void RunFirmwareUpgrade(DeviceHID& unit, std::atomic<int>& running, const PollWorker& poller,
                        const QIcon& icon);
