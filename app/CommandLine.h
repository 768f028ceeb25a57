// The program's command line. Without options it opens the window (with --log it also logs every
// poll); --status, --json and --follow run in the terminal instead: they find the unit as the
// window does, poll it and print its readings, with no window and no display.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

class CommandLine {
  public:
    // Exit codes of the terminal modes.
    static constexpr int kExitOk = 0;
    static constexpr int kExitNoUnit = 1;  // none found, access denied, or it did not answer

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

    QCommandLineParser parser_;
    QCommandLineOption status_;
    QCommandLineOption json_;
    QCommandLineOption follow_;
    QCommandLineOption log_;
};
