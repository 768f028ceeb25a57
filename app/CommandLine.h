// The program's command line. Without options it opens the window (with --log it also logs every
// poll); --status, --json and --follow run in the terminal instead: they find the unit as the
// window does, poll it and print its readings, with no window and no display. --upgrade runs the
// bridged unit's firmware upgrade there, too.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

class CommandLine {
  public:
    // Exit codes of the terminal modes.
    static constexpr int kExitOk = 0;
    static constexpr int kExitNoUnit = 1;         // none found, access denied, or it did not answer
    static constexpr int kExitBadImage = 2;       // unreadable, or refused by its check
    static constexpr int kExitUpgradeFailed = 3;  // the unit failed a check or a write
    static constexpr int kExitNotUpgradable = 4;  // only a direct unit is connected
    static constexpr int kExitInterrupted = 130;  // a stop request; 128 + the signal's number

    static QString NoUnitFound();

    CommandLine();

    // Before any application object exists: whether this run stays in the terminal (it does for
    // the terminal modes, --help, --version and a command line that does not parse).
    bool WantsTerminal(const QStringList& arguments);
    // With the application object made: --help, --version and a wrong command line end the
    // process here, as the parser does it.
    void Process();

    QString LogPath() const { return parser_.value(log_); }

    // The terminal modes; returns the process's exit code.
    int RunTerminal();

  private:
    int RunStatus();
    int RunUpgrade();

    QCommandLineParser parser_;
    QCommandLineOption status_;
    QCommandLineOption json_;
    QCommandLineOption follow_;
    QCommandLineOption log_;
    QCommandLineOption upgrade_;
};
