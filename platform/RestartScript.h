// The restart script: a small /bin/sh script written beside the executable that finishes an update
// after the program has ended. It waits for that one process (by its id and start time, so a
// reused id is never waited on or killed), copies the checked, already unpacked package over the
// executable's folder (modes kept, so the executable stays executable), starts the new program
// detached, and deletes the package and itself.
#pragma once

#include <QByteArray>
#include <QString>

namespace restart {

inline constexpr char kScriptName[] = "restart.sh";

struct RestartPlan {
    QString folder;      // the executable's folder, whose files are replaced
    QString program;     // the executable started once the files are in place
    QString staged;      // the package's files, unpacked and checked; removed after the copy
    QString package;     // the package file, deleted at the end
    QString script;      // the script itself, deleted last
    qint64 pid = 0;      // the process that has to end first
    QString pidStarted;  // its start time in clock ticks since boot; empty when unknown
};

// The script's text; every path is quoted for the shell, whatever characters it holds.
QByteArray ScriptText(const RestartPlan& plan);
// One word for /bin/sh that stands for `text` exactly.
QByteArray ShellQuoted(const QString& text);

// Writes plan.script with mode 0700 (an existing file is emptied; a link is not followed).
// False when the file cannot be created or written.
bool WriteScript(const RestartPlan& plan);

// True when this process may create files in `folder`.
bool FolderWritable(const QString& folder);

// The start time of a process as the system counts it, empty when it cannot be read.
QString ProcessStartTime(qint64 pid);

// Starts scripts; tests stand in for it where nothing is to run.
class ScriptLauncher {
  public:
    virtual ~ScriptLauncher() = default;
    // Starts `script` with /bin/sh in `folder`, detached from this process.
    virtual bool Launch(const QString& script, const QString& folder) = 0;
};

class ShellScriptLauncher final : public ScriptLauncher {
  public:
    bool Launch(const QString& script, const QString& folder) override;
};

}  // namespace restart
