// Names and places of the self-update, all beside the running executable (folder D).
#pragma once

#include <QString>

namespace updateplaces {

inline constexpr char kPackageName[] = "UpdatePackage.zip";
inline constexpr char kSignatureSuffix[] = ".sig";
inline constexpr char kExecutableName[] = "MFCVANTORIX";
inline constexpr char kPackagePath[] = "/DriverDownload/UpdatePackage.zip";
inline constexpr char kDefaultServer[] = "https://update.vantorix.com";

struct Places {
    QString folder;             // D, without a trailing separator
    QString firstDownload;      // D/_UpdatePackage.zip
    QString packageBeside;      // D/UpdatePackage.zip
    QString scratch;            // D/_UpdateTemp
    QString scratchExecutable;  // D/_UpdateTemp/MFCVANTORIX
    QString script;             // D/restart.sh
};

// The folder of an executable path: everything before its last '/', empty when there is none.
QString ExecutableFolder(const QString& executablePath);
Places PlacesFor(const QString& folder);

}  // namespace updateplaces
