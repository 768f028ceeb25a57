/*
 * Writes and starts the shell script that finishes an update once this process has ended.
 * ScriptText puts one quoted shell assignment for each plan field ahead of the fixed body, so the
 * body reads only those variables. WriteScript stores that text with owner-only permissions, and a
 * ScriptLauncher runs it with /bin/sh from the executable's folder. ProcessStartTime supplies the
 * value the body compares with the 20th field after the name in /proc/<pid>/stat, which tells the
 * old process from a later one given the same id.
 */
#include "platform/RestartScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>

namespace restart {
namespace {

constexpr mode_t kScriptMode = 0700;
constexpr char kShell[] = "/bin/sh";
// Fields of /proc/<pid>/stat after the command name: state is the first, start time the 20th.
constexpr int kStatStateField = 0;
// Index 19 after the name is the 20th field, which the script reads as ${20} once `set --` has
// split the same text; both must keep naming the same field.
constexpr int kStatStartTimeField = 19;

// Waits for the old program for up to 30 s (300 x 0.1 s), then ends it: it has nothing left to
// save by then and its files are about to be replaced.
constexpr char kBody[] = R"SH(
set -f
# The old program, and not another process that got its id later.
running() {
    if [ ! -d /proc/self ]; then
        kill -0 "$pid" 2>/dev/null
        return
    fi
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    set -- ${stat##*") "}
    [ "$1" != Z ] && { [ -z "$started" ] || [ "${20}" = "$started" ]; }
}

cd "$folder" || exit 1
waited=0
while running; do
    if [ "$waited" -ge 300 ]; then
        kill -KILL "$pid" 2>/dev/null
    fi
    sleep 0.1
    waited=$((waited + 1))
done
if cp -R -p -- "$staged/." "$folder/"; then
    rm -rf -- "$staged"
fi
if command -v setsid >/dev/null 2>&1; then
    setsid "$program" </dev/null >/dev/null 2>&1 &
else
    "$program" </dev/null >/dev/null 2>&1 &
fi
rm -f -- "$package"
rm -f -- "$script"
)SH";

// One line of the form name='value', e.g. folder with /home/u/app gives folder='/home/u/app' and a
// newline.
QByteArray Assignment(const char* name, const QString& value) {
    return QByteArray(name) + '=' + ShellQuoted(value) + '\n';
}

}  // namespace

// Single quotes stop every expansion. A quote inside is closed, escaped and reopened, so it's
// becomes 'it'\''s'.
QByteArray ShellQuoted(const QString& text) {
    QByteArray bytes = QFile::encodeName(text);
    bytes.replace('\'', "'\\''");
    return '\'' + bytes + '\'';
}

QByteArray ScriptText(const RestartPlan& plan) {
    QByteArray text = "#!/bin/sh\n# Finishes the update of MFCVANTORIX, then deletes itself.\n";
    text += Assignment("folder", plan.folder);
    text += Assignment("program", plan.program);
    text += Assignment("staged", plan.staged);
    text += Assignment("package", plan.package);
    text += Assignment("script", plan.script);
    // A number needs no quoting; every path goes through Assignment.
    text += "pid=" + QByteArray::number(plan.pid) + '\n';
    text += Assignment("started", plan.pidStarted);
    text += kBody;
    return text;
}

bool WriteScript(const RestartPlan& plan) {
    const QByteArray path = QFile::encodeName(plan.script);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          kScriptMode);
    if (fd < 0) {
        return false;
    }
    const QByteArray text = ScriptText(plan);
    // fchmod sets 0700 even when the file existed before or the umask took bits from the mode
    // given to open.
    bool ok = ::fchmod(fd, kScriptMode) == 0;
    qsizetype written = 0;
    // write may store fewer bytes than asked. The loop carries on from where it stopped and gives
    // up on an error or a zero count.
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, text.size() - written);
        ok = n > 0;
        written += ok ? n : 0;
    }
    return ::close(fd) == 0 && ok;
}

bool FolderWritable(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    // Creating a file in a folder needs write and search permission on it; AT_EACCESS checks both
    // with the effective ids.
    return ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

QString ProcessStartTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(") ");  // the name itself may hold ") "
    if (nameEnd < 0) {
        return {};
    }
    const QList<QByteArray> fields = line.mid(nameEnd + 2).trimmed().split(' ');
    if (fields.size() <= kStatStartTimeField || fields[kStatStateField] == "Z") {
        return {};
    }
    return QString::fromLatin1(fields[kStatStartTimeField]);
}

bool ShellScriptLauncher::Launch(const QString& script, const QString& folder) {
    return QProcess::startDetached(QString::fromLatin1(kShell), {script}, folder);
}

}  // namespace restart
