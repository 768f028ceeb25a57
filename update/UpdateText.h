// The self-update's texts for the user, exactly as the program shows them.
#pragma once

#include <QString>

#include "update/Version.h"

namespace updatetext {

// The program lives in a folder of the system: its updates come through the package manager.
inline QString PackageManaged() {
    return QStringLiteral("程序已安装在系统目录中，请通过系统的软件包管理器更新！");
}
inline QString OwnVersionUnavailable() {
    return QStringLiteral("获取本地版本失败！");
}
inline QString DownloadFailed() {
    return QStringLiteral("连接服务器失败或更新包不存在！");
}
inline QString PackageUnreadable() {
    return QStringLiteral(
        "无法读取更新包版本信息！\n请检查压缩包结构是否正确（打开ZIP必须直接看到EXE）");
}
// Added under the structure message when the package's signature did not verify.
inline QString SignatureRejected() {
    return QStringLiteral("更新包签名验证失败。");
}
inline QString CurrentVersion(version::Version own) {
    return QStringLiteral("当前版本：%1").arg(version::Format(own));
}
inline QString LatestVersion(version::Version latest) {
    return QStringLiteral("最新版本：%1").arg(version::Format(latest));
}
inline QString UpToDate(version::Version own) {
    return QStringLiteral("已是最新版！\n\n%1").arg(CurrentVersion(own));
}
inline QString AskToUpdate(version::Version own, version::Version latest) {
    return QStringLiteral("发现新版本，是否更新？\n\n%1\n%2")
        .arg(CurrentVersion(own), LatestVersion(latest));
}
inline QString SecondDownloadFailed() {
    return QStringLiteral("下载更新包失败！");
}
inline QString ScriptFailed() {
    return QStringLiteral("生成更新脚本失败，请以管理员身份运行程序！");
}
// The progress dialog while the package comes in.
inline QString Downloading(qint64 received, qint64 total) {
    if (total > 0) {
        return QStringLiteral("正在下载更新包…\n%1 / %2 字节").arg(received).arg(total);
    }
    return QStringLiteral("正在下载更新包…\n%1 字节").arg(received);
}
inline QString Checking() {
    return QStringLiteral("正在检查更新包…");
}
inline QString Cancel() {
    return QStringLiteral("取消");
}

}  // namespace updatetext
