#include "platform/AutostartEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kEntryFileName = "RUVero.desktop";
constexpr const char* kEntryName = "RUVero";
constexpr const char* kConfigHomeVariable = "XDG_CONFIG_HOME";

// Escapes for a value of type string in a desktop entry: backslash and control characters.
QString EscapeString(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                escaped += QStringLiteral("\\\\");
                break;
            case '\n':
                escaped += QStringLiteral("\\n");
                break;
            case '\t':
                escaped += QStringLiteral("\\t");
                break;
            case '\r':
                escaped += QStringLiteral("\\r");
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// One Exec argument, always quoted: inside the quotes ", `, $ and \ take a backslash, and a
// literal % is doubled so it is not read as a field code. The string escapes apply on top.
QString QuoteExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        } else if (c == u'%') {
            quoted += u'%';
        }
        quoted += c;
    }
    quoted += u'"';
    return EscapeString(quoted);
}

// Names the path and the system's reason, as the message to the user shows them.
bool Fail(QString* failure, const QString& path, const QString& reason) {
    if (failure != nullptr) {
        *failure = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
    }
    return false;
}

}  // namespace

AutostartEntry::AutostartEntry(QString executablePath)
    : executablePath_(std::move(executablePath)) {}

QString AutostartEntry::Directory() {
    const QString configHome = qEnvironmentVariable(kConfigHomeVariable);
    const QString base = QDir::isAbsolutePath(configHome)
                             ? configHome
                             : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

QString AutostartEntry::FilePath() const {
    return Directory() + u'/' + QLatin1StringView(kEntryFileName);
}

bool AutostartEntry::Exists() const {
    return QFileInfo::exists(FilePath());
}

QByteArray AutostartEntry::Contents() const {
    // The working folder is the executable's folder, so the program finds what lies beside it.
    const QString folder = QFileInfo(executablePath_).absolutePath();
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + QLatin1StringView(kEntryName) + u'\n';
    text += QStringLiteral("Exec=") + QuoteExecArgument(executablePath_) + u'\n';
    text += QStringLiteral("Path=") + EscapeString(folder) + u'\n';
    return text.toUtf8();
}

bool AutostartEntry::Create(QString* failure) const {
    const QString directory = Directory();
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(directory).toStdString(), error);
    if (error) {
        return Fail(failure, directory, QString::fromLocal8Bit(error.message()));
    }
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        return Fail(failure, FilePath(), file.errorString());
    }
    const QByteArray contents = Contents();
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Fail(failure, FilePath(), reason);
    }
    if (!file.commit()) {
        return Fail(failure, FilePath(), file.errorString());
    }
    return true;
}

bool AutostartEntry::Remove(QString* failure) const {
    QFile file(FilePath());
    if (file.remove() || !QFileInfo::exists(FilePath())) {
        return true;
    }
    return Fail(failure, FilePath(), file.errorString());
}

bool AutostartEntry::Apply(bool on, QString* failure) const {
    const bool exists = Exists();
    if (on) {
        return exists || Create(failure);
    }
    return !exists || Remove(failure);
}
