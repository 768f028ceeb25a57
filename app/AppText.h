// The program's own texts, in one place.
#pragma once

#include <QString>

namespace apptext {

inline QString Title() { return QStringLiteral("MFCVANTORIX"); }
inline QString AboutMenuItem() { return QStringLiteral("关于 MFCVANTORIX(&A)..."); }
inline QString AboutTitle() { return QStringLiteral("关于 MFCVANTORIX"); }
inline QString AboutVersionLine() { return QStringLiteral("MFCVANTORIX，版本 26.0310.0001"); }
inline QString AboutSecondLine() { return QStringLiteral("ATX 电源监控程序"); }

// Shown once per run when a unit is present but the system will not let us open it.
inline QString LinkAccessDenied() {
    return QStringLiteral(
        "A power supply is connected, but this user may not open its USB interface.\n\n"
        "Install the udev rule 70-vantorix.rules that comes with the program, then unplug the unit "
        "and plug it in again:\n\n"
        "sudo install -m 644 platform/udev/70-vantorix.rules /etc/udev/rules.d/ && "
        "sudo udevadm control --reload && sudo udevadm trigger");
}

}  // namespace apptext
