// The self-update check behind the settings page's update button: fetch the signed release
// package, read the version of the executable inside it, compare it with our own, ask, and on
// consent hand over to the restart script and end the program.
//
// Order of the check and its messages:
//   own version -> system folder? -> folder writable -> download (package, then its signature) ->
//   signature -> package version -> newer? -> question -> package beside the program (or fetched
//   again into the current folder) -> unpack for the script -> script -> launch -> end.
#pragma once

#include <QNetworkAccessManager>
#include <QString>

#include "platform/RestartScript.h"
#include "update/UpdatePlaces.h"
#include "update/UpdateSettings.h"
#include "update/UpdateUi.h"
#include "update/Version.h"

class CFileAutoUpdate {
  public:
    enum class Result { kStopped, kRestarting };

    CFileAutoUpdate(UpdateSettings settings, UpdateUi& ui, restart::ScriptLauncher& launcher);

    // The whole check; every outcome but the restart and the user's "No" or cancel is reported.
    Result CheckForUpdate();

    // The running executable's folder.
    QString GetExeDirectory() const;
    // -1 without a version note, 0 for a note without a version.
    version::Version GetOwnVersion() const;
    // -1 unless the file carries a version.
    static version::Version GetFileVersion(const QString& path);
    // The version of the executable at the root of the package, or -1. Unpacks into the scratch
    // folder, checked; files beside the executable stay there.
    version::Version GetPackageVersion(const QString& zipPath);
    // Fetches and verifies the package again, into "UpdatePackage.zip" in the current folder.
    bool DownloadPackageHere();
    // Unpacks the package for the script, writes and starts the script and ends the program.
    // Returns false, after saying so, when the script could not be made or started.
    bool InstallAndRestart(const QString& packagePath);

  private:
    enum class Fetch { kDone, kFailed, kCancelled };
    // The package into `target` and its signature into `signatureBytes` (empty when it could not
    // be fetched).
    Fetch FetchSigned(const QString& target, QByteArray& signatureBytes);
    // Downloads the package and its signature to the first place and checks both: the package's
    // version, or kUnavailable once the user has been told why not (or cancelled).
    version::Version DownloadVerified();
    bool RunDownload(const QUrl& url, QIODevice& sink, const download::Limits& limits,
                     Fetch& result);
    bool Verified(const QString& packagePath, const QByteArray& signatureBytes) const;
    bool Stage(const QString& packagePath);

    UpdateSettings settings_;
    UpdateUi& ui_;
    restart::ScriptLauncher& launcher_;
    updateplaces::Places places_;
    QNetworkAccessManager network_;
};
