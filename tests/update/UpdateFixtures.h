// Shared pieces of the update tests: the stamped stand-in executables, zip archives built entry by
// entry, and a window side that records what the check shows.
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <functional>
#include <ostream>
#include <vector>

#include "platform/RestartScript.h"
#include "update/UpdateUi.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace fixtures {

// Stand-in executables with version notes (paths from the build).
inline const char* const kProbeNew = VANTORIX_PROBE_1_0_0_3;
inline const char* const kProbeSame = VANTORIX_PROBE_1_0_0_2;
inline const char* const kProbeOld = VANTORIX_PROBE_1_0_0_1;
inline const char* const kProbeNegative = VANTORIX_PROBE_32768_0_0_0;
inline const char* const kProbeNoDescriptor = VANTORIX_PROBE_NO_DESCRIPTOR;
inline const char* const kProbePlain = VANTORIX_PROBE_PLAIN;

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    unsigned mode = S_IFREG | 0644;  // Unix mode with its file type; S_IFDIR adds a folder
};

// An archive of exactly these entries, names stored as given.
inline QByteArray MakeZip(const QString& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return {};
    }
    for (const ZipEntry& e : entries) {
        zip_int64_t index = -1;
        if ((e.mode & S_IFMT) == S_IFDIR) {
            index = zip_dir_add(archive, e.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(archive, e.data.constData(), e.data.size(), 0);
            index = zip_file_add(archive, e.name.constData(), source, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0) {
            zip_discard(archive);
            return {};
        }
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(e.mode) << 16);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    return ReadAll(path);
}

inline ZipEntry Executable(const char* probe, QByteArray name = "MFCVANTORIX") {
    return {std::move(name), ReadAll(QString::fromLocal8Bit(probe)), S_IFREG | 0755};
}

// The window side of the check: records what it would show, answers the question as told.
struct RecordingUi : UpdateUi {
    QStringList warnings;
    QStringList questions;
    bool answer = true;
    bool cancelDownloads = false;
    int downloads = 0;
    bool ended = false;
    std::function<void(int downloads)> afterDownload;  // runs after each finished download

    void Warn(const QString& text) override { warnings << text; }
    bool Ask(const QString& text) override {
        questions << text;
        return answer;
    }
    void Follow(download::PackageDownload& download) override {
        ++downloads;
        QEventLoop loop;
        QObject::connect(&download, &download::PackageDownload::Finished, &loop, &QEventLoop::quit);
        if (cancelDownloads) {
            QObject::connect(&download, &download::PackageDownload::Progress, &download,
                             &download::PackageDownload::Cancel);
        }
        download.Start();
        if (download.outcome() == download::Outcome::kRunning) {
            loop.exec();
        }
        if (afterDownload) {
            afterDownload(downloads);
        }
    }
    void RunAside(const std::function<void()>& work) override { work(); }
    void EndProgram() override { ended = true; }
};

struct RecordingLauncher : restart::ScriptLauncher {
    QStringList scripts;
    bool succeed = true;
    bool Launch(const QString& script, const QString&) override {
        scripts << script;
        return succeed;
    }
};

}  // namespace fixtures
