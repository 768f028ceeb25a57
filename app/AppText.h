// The program's own texts, in one place.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace apptext {

inline QString Title() {
    return QStringLiteral("MFCVANTORIX");
}
inline QString AboutMenuItem() {
    return QStringLiteral("关于 MFCVANTORIX(&A)...");
}
inline QString AboutTitle() {
    return QStringLiteral("关于 MFCVANTORIX");
}
inline QString AboutVersionLine() {
    return QStringLiteral("MFCVANTORIX，版本 26.0310.0001");
}
inline QString AboutSecondLine() {
    return QStringLiteral("ATX 电源监控程序");
}

// Shown once per run when a unit is present but the system will not let us open it.
inline QString LinkAccessDenied() {
    // An installed copy names the rule it was installed with (<prefix>/lib/udev/rules.d, as
    // platform/linux installs it); a copy run from its build names the one in the source tree.
    const QFileInfo installed(
        QDir::cleanPath(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/../lib/udev/rules.d/70-vantorix.rules")));
    const QString rule =
        installed.exists() ? installed.absoluteFilePath() : QStringLiteral(VANTORIX_UDEV_RULE);
    return QStringLiteral(
               "检测到电源，但当前用户无权访问它的 USB 接口。\n"
               "A power supply is connected, but this user may not open its USB interface.\n\n"
               "请安装 udev 规则 70-vantorix.rules，然后重新插拔电源：\n"
               "Install the udev rule 70-vantorix.rules, then unplug the unit and plug it in "
               "again:\n\n"
               "sudo install -m 644 %1 /etc/udev/rules.d/ && sudo udevadm control --reload && "
               "sudo udevadm trigger")
        .arg(rule);
}

// Shown once per run when a unit is present but another program holds its USB interface.
inline QString LinkBusy() {
    return QStringLiteral(
        "检测到电源，但它的 USB 接口正被另一个程序占用。\n"
        "A power supply is connected, but another program is holding its USB interface.\n\n"
        "请关闭该程序，然后重新插拔电源。\n"
        "Close that program, then unplug the unit and plug it in again.");
}

// The start-with-session entry could not be written or removed; %1 is "path: reason".
inline QString AutostartFailed(const QString& failure) {
    return QStringLiteral(
               "无法更改随系统启动设置。\n"
               "The start-with-session setting could not be changed.\n\n%1")
        .arg(failure);
}

}  // namespace apptext
