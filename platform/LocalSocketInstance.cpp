#include "platform/LocalSocketInstance.h"

#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

namespace {

constexpr const char* kProgramName = "MFCVANTORIX";
constexpr const char* kRuntimeDirVariable = "XDG_RUNTIME_DIR";
constexpr const char* kSessionVariables[] = {"XDG_SESSION_ID", "WAYLAND_DISPLAY", "DISPLAY"};
constexpr const char* kNoSession = "nosession";
const QByteArray kActivateMessage = QByteArrayLiteral("activate\n");

// The first copy may still be coming up (it holds the lock before it listens): try for a while.
constexpr int kReachFirstCopyMs = 3000;
constexpr int kConnectAttemptMs = 200;
constexpr int kRetryPauseMs = 50;

// Letters and digits only, so the value is safe inside a file name.
QString FileNamePart(const QString& value) {
    QString part;
    for (const QChar c : value) {
        part += c.isLetterOrNumber() && c.unicode() < 0x80 ? c : QChar(u'_');
    }
    return part;
}

}  // namespace

LocalSocketInstance::LocalSocketInstance(QString directory, QString key, QObject* parent)
    : SingleInstance(parent),
      lockPath_(directory + u'/' + key + QStringLiteral(".lock")),
      socketPath_(directory + u'/' + key + QStringLiteral(".socket")) {
    connect(&server_, &QLocalServer::newConnection, this, &LocalSocketInstance::OnConnection);
}

LocalSocketInstance::~LocalSocketInstance() {
    server_.close();
}

QString LocalSocketInstance::DefaultDirectory() {
    const QString runtime = qEnvironmentVariable(kRuntimeDirVariable);
    return QDir::isAbsolutePath(runtime) ? runtime : QDir::tempPath();
}

QString LocalSocketInstance::SessionKey() {
    QString session;
    for (const char* variable : kSessionVariables) {
        session = qEnvironmentVariable(variable);
        if (!session.isEmpty()) {
            break;
        }
    }
    if (session.isEmpty()) {
        session = QString::fromLatin1(kNoSession);
    }
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1StringView(kProgramName))
        .arg(::getuid())
        .arg(FileNamePart(session));
}

bool LocalSocketInstance::Claim() {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);  // a live first copy keeps its claim however long it runs
    if (lock_->tryLock(0)) {
        QLocalServer::removeServer(socketPath_);  // left behind by a copy that crashed
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(socketPath_);
        return true;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        return true;  // the claim cannot be made here at all: better run than refuse to start
    }
    AskFirstCopy();
    return false;
}

bool LocalSocketInstance::AskFirstCopy() const {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kReachFirstCopyMs) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(kConnectAttemptMs)) {
            socket.write(kActivateMessage);
            const bool sent = socket.waitForBytesWritten(kConnectAttemptMs);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(kRetryPauseMs);
    }
    return false;
}

void LocalSocketInstance::OnConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // The connection itself is the request; whatever it says is not needed.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromServer();
        emit ActivationRequested();
    }
}
