// The one-copy rule on a lock file and a local socket, both named after the user and the session.
// The lock file decides which copy is first (a copy that crashed leaves a lock that the next start
// recognises as stale); the first copy listens on the socket, and a later copy connects to it to
// ask it to the front.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <memory>

#include "platform/SingleInstance.h"

class LocalSocketInstance final : public SingleInstance {
    Q_OBJECT
  public:
    // Files are `directory`/`key`.lock and `directory`/`key`.socket.
    LocalSocketInstance(QString directory, QString key, QObject* parent = nullptr);
    ~LocalSocketInstance() override;

    // The per-user runtime folder ($XDG_RUNTIME_DIR), else the temporary folder.
    static QString DefaultDirectory();
    // The program's name, the user and the session (the login session, else the display).
    static QString SessionKey();

    bool Claim() override;

  private:
    bool AskFirstCopy() const;
    void OnConnection();

    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};
