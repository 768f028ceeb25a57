/*
 * Derives every update path from one folder by joining strings with '/', without touching the file
 * system.
 */
#include "update/UpdatePlaces.h"

#include "platform/RestartScript.h"

namespace updateplaces {

QString ExecutableFolder(const QString& executablePath) {
    const qsizetype slash = executablePath.lastIndexOf(QLatin1Char('/'));
    // For example, "/opt/app/prog" gives "/opt/app", while "prog" and "/prog" both give an empty
    // string.
    return slash < 0 ? QString() : executablePath.left(slash);
}

Places PlacesFor(const QString& folder) {
    const QString package = QString::fromLatin1(kPackageName);
    Places p;
    p.folder = folder;
    // The leading underscore keeps the first download apart from packageBeside.
    p.firstDownload = folder + QStringLiteral("/_") + package;
    p.packageBeside = folder + QLatin1Char('/') + package;
    p.scratch = folder + QStringLiteral("/_UpdateTemp");
    p.scratchExecutable = p.scratch + QLatin1Char('/') + QString::fromLatin1(kExecutableName);
    p.script = folder + QLatin1Char('/') + QString::fromLatin1(restart::kScriptName);
    return p;
}

}  // namespace updateplaces
