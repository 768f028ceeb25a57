/*
 * Runs one self-update of the program, from check to restart. CheckForUpdate reads the running
 * executable's version from its ELF note and refuses system installs and unwritable folders.
 * DownloadVerified then fetches the package and its signature, checks the signature, and only then
 * unpacks into the scratch folder to read the new executable's version. Once the user agrees, the
 * package is moved beside the program. InstallAndRestart unpacks it into scratch again, writes and
 * launches the restart script, and ends the program. Every path comes from places_, fixed at
 * construction.
 */
#include "update/CFileAutoUpdate.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/ElfVersionNote.h"
#include "platform/InstallLocation.h"
#include "update/PackageSignature.h"
#include "update/UpdateText.h"

namespace {

// QFile::remove's result is ignored, so a file that cannot be removed stays where it is.
void RemoveIfPresent(const QString& path) {
    if (QFileInfo::exists(path)) {
        QFile::remove(path);
    }
}

}  // namespace

CFileAutoUpdate::CFileAutoUpdate(UpdateSettings settings, UpdateUi& ui,
                                 restart::ScriptLauncher& launcher)
    : settings_(std::move(settings)),
      ui_(ui),
      launcher_(launcher),
      places_(updateplaces::PlacesFor(GetExeDirectory())) {}

QString CFileAutoUpdate::GetExeDirectory() const {
    return updateplaces::ExecutableFolder(settings_.executablePath);
}

version::Version CFileAutoUpdate::GetOwnVersion() const {
    const elfnote::VersionNote note =
        elfnote::ReadVersionNote(QFile::encodeName(settings_.executablePath).toStdString());
    // A file without the note and a note without a version descriptor are told apart here, unlike
    // in GetFileVersion. Only kUnavailable stops CheckForUpdate.
    switch (note.state) {
        case elfnote::NoteState::kNoNote:
            return version::kUnavailable;
        case elfnote::NoteState::kNoDescriptor:
            return version::kNoFixedInfo;
        case elfnote::NoteState::kVersion:
            break;
    }
    return version::FromParts(note.parts);
}

version::Version CFileAutoUpdate::GetFileVersion(const QString& path) {
    const elfnote::VersionNote note =
        elfnote::ReadVersionNote(QFile::encodeName(path).toStdString());
    return note.state == elfnote::NoteState::kVersion ? version::FromParts(note.parts)
                                                      : version::kUnavailable;
}

CFileAutoUpdate::Result CFileAutoUpdate::CheckForUpdate() {
    const version::Version own = GetOwnVersion();
    if (own == version::kUnavailable) {
        ui_.Warn(updatetext::OwnVersionUnavailable());
        return Result::kStopped;
    }
    // A program installed into the system's folders belongs to the package manager: the update
    // would either fail to write there or, run as root, write behind the package manager's back.
    if (install_location::IsSystemInstall(QFile::encodeName(settings_.executablePath).toStdString(),
                                          settings_.systemFolders)) {
        ui_.Warn(updatetext::PackageManaged());
        return Result::kStopped;
    }
    // Nothing is downloaded into a folder that could not take the script afterwards.
    if (!restart::FolderWritable(places_.folder)) {
        ui_.Warn(updatetext::ScriptFailed());
        return Result::kStopped;
    }

    // kUnavailable here means DownloadVerified has already warned and cleaned up, or the user
    // cancelled.
    const version::Version latest = DownloadVerified();
    if (latest == version::kUnavailable) {
        return Result::kStopped;
    }
    if (!version::IsNewer(latest, own)) {
        ui_.Warn(updatetext::UpToDate(own));
        // The verified download is discarded when its version is not newer, as it is when the user
        // declines below.
        QFile::remove(places_.firstDownload);
        return Result::kStopped;
    }
    if (!ui_.Ask(updatetext::AskToUpdate(own, latest))) {
        QFile::remove(places_.firstDownload);
        return Result::kStopped;
    }

    // QFile::rename does not overwrite an existing file, so any earlier package beside the program
    // is removed first.
    RemoveIfPresent(places_.packageBeside);
    QString package = places_.packageBeside;
    if (!QFile::rename(places_.firstDownload, places_.packageBeside)) {
        // If the move fails, a second signed download goes to the current working directory, and
        // that copy is installed instead.
        if (!DownloadPackageHere()) {
            ui_.Warn(updatetext::SecondDownloadFailed());
            return Result::kStopped;
        }
        package = QDir::current().absoluteFilePath(QString::fromLatin1(updateplaces::kPackageName));
    }
    return InstallAndRestart(package) ? Result::kRestarting : Result::kStopped;
}

version::Version CFileAutoUpdate::DownloadVerified() {
    RemoveIfPresent(places_.firstDownload);
    QByteArray signatureBytes;
    switch (FetchSigned(places_.firstDownload, signatureBytes)) {
        case Fetch::kCancelled:
            return version::kUnavailable;
        case Fetch::kFailed:
            ui_.Warn(updatetext::DownloadFailed());
            return version::kUnavailable;
        case Fetch::kDone:
            break;
    }
    // Nothing of the package is unpacked before its signature holds.
    bool signatureHolds = false;
    version::Version latest = version::kUnavailable;
    // The captured locals are read right after, so RunAside has to have run the lambda by the time
    // it returns.
    ui_.RunAside([&] {
        signatureHolds = Verified(places_.firstDownload, signatureBytes);
        if (signatureHolds) {
            latest = GetPackageVersion(places_.firstDownload);
        }
    });
    // A rejected signature shows both texts. A good signature with no readable version shows only
    // the first.
    if (!signatureHolds) {
        ui_.Warn(updatetext::PackageUnreadable() + QLatin1Char('\n') +
                 updatetext::SignatureRejected());
        QFile::remove(places_.firstDownload);
        return version::kUnavailable;
    }
    if (latest == version::kUnavailable) {
        ui_.Warn(updatetext::PackageUnreadable());
        QFile::remove(places_.firstDownload);
        return version::kUnavailable;
    }
    return latest;
}

version::Version CFileAutoUpdate::GetPackageVersion(const QString& zipPath) {
    const QString& scratch = places_.scratch;
    const QString& executable = places_.scratchExecutable;
    RemoveIfPresent(executable);
    // Removing first clears an empty folder left by an earlier run. A non-empty one makes mkdir
    // fail and stops the check.
    QDir().rmdir(scratch);  // only when empty
    if (!QDir().mkdir(scratch)) {
        return version::kUnavailable;
    }
    // Any refusal from UnpackChecked counts as no version. The partly unpacked folder is removed
    // only if the executable was its sole content.
    if (unpack::UnpackChecked(zipPath, scratch, settings_.unpackLimits) != unpack::Refusal::kNone) {
        RemoveIfPresent(executable);
        QDir().rmdir(scratch);
        return version::kUnavailable;
    }
    const version::Version v =
        QFileInfo(executable).isFile() ? GetFileVersion(executable) : version::kUnavailable;
    RemoveIfPresent(executable);
    QDir().rmdir(scratch);  // stays while the package's other files are in it
    return v;
}

bool CFileAutoUpdate::DownloadPackageHere() {
    const QString target =
        QDir::current().absoluteFilePath(QString::fromLatin1(updateplaces::kPackageName));
    QByteArray signatureBytes;
    // Cancel and failure both return false. A target whose signature does not hold is removed
    // below.
    if (FetchSigned(target, signatureBytes) != Fetch::kDone) {
        return false;
    }
    bool holds = false;
    ui_.RunAside([&] { holds = Verified(target, signatureBytes); });
    if (!holds) {
        QFile::remove(target);
    }
    return holds;
}

bool CFileAutoUpdate::InstallAndRestart(const QString& packagePath) {
    restart::RestartPlan plan;
    plan.folder = places_.folder;
    plan.program = settings_.executablePath;
    plan.staged = places_.scratch;
    plan.package = packagePath;
    plan.script = places_.script;
    plan.pid = settings_.processId;
    plan.pidStarted = restart::ProcessStartTime(plan.pid);

    bool staged = false;
    // Unpacking runs through RunAside. A failed unpack or an unwritten script removes the scratch
    // folder, so the next check starts empty.
    ui_.RunAside([&] { staged = Stage(packagePath); });
    if (!staged || !restart::WriteScript(plan)) {
        ui_.Warn(updatetext::ScriptFailed());
        QDir(places_.scratch).removeRecursively();
        return false;
    }
    // Ending the program without a running script would leave it gone until started by hand.
    if (!launcher_.Launch(plan.script, plan.folder)) {
        QFile::remove(plan.script);
        QDir(places_.scratch).removeRecursively();
        ui_.Warn(updatetext::ScriptFailed());
        return false;
    }
    ui_.EndProgram();
    return true;
}

CFileAutoUpdate::Fetch CFileAutoUpdate::FetchSigned(const QString& target,
                                                    QByteArray& signatureBytes) {
    Fetch result = Fetch::kFailed;
    {
        // The QFile lives in this block, so it is closed before the signature is fetched.
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !RunDownload(settings_.packageUrl, file, settings_.downloadLimits, result) ||
            !file.flush()) {
            file.close();
            QFile::remove(target);  // a partial package is of no use to anybody
            return result;
        }
    }
    QBuffer buffer(&signatureBytes);
    buffer.open(QIODevice::WriteOnly);
    // The signature download reuses the package's limits, except for a size cap of
    // kMaxSignatureFileSize.
    download::Limits limits = settings_.downloadLimits;
    limits.maxBytes = signature::kMaxSignatureFileSize;
    // A signature download that fails for any reason other than cancel still returns kDone, with
    // signatureBytes empty, so the decision falls to Verified.
    if (!RunDownload(settings_.SignatureUrl(), buffer, limits, result)) {
        signatureBytes.clear();
        if (result == Fetch::kCancelled) {
            QFile::remove(target);
            return result;
        }
    }
    return Fetch::kDone;
}

bool CFileAutoUpdate::RunDownload(const QUrl& url, QIODevice& sink, const download::Limits& limits,
                                  Fetch& result) {
    download::PackageDownload transfer(network_, url, sink, limits, settings_.extraCa);
    ui_.Follow(transfer);
    // The outcome is read after Follow, so Follow has to return only once the transfer has ended.
    // Every outcome other than done or cancelled maps to kFailed.
    switch (transfer.outcome()) {
        case download::Outcome::kDone:
            result = Fetch::kDone;
            return true;
        case download::Outcome::kCancelled:
            result = Fetch::kCancelled;
            return false;
        default:
            result = Fetch::kFailed;
            return false;
    }
}

bool CFileAutoUpdate::Verified(const QString& packagePath, const QByteArray& signatureBytes) const {
    return signature::VerifyFile(packagePath, signatureBytes, settings_.publicKeyPem);
}

bool CFileAutoUpdate::Stage(const QString& packagePath) {
    // The scratch folder was made by this check, so whatever it still holds came from this package.
    QDir(places_.scratch).removeRecursively();
    // mkdir fails if the folder could not be removed, which stops staging before any unpack.
    return QDir().mkdir(places_.scratch) &&
           unpack::UnpackChecked(packagePath, places_.scratch, settings_.unpackLimits) ==
               unpack::Refusal::kNone;
}
