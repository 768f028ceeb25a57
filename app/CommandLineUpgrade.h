// --upgrade FILE.hex: the bridged unit's firmware upgrade from a terminal, without a window. It
// finds the unit as the window does, reads its model with one poll, then runs the same upload as
// the upgrade dialog (image check, procedure, "BootLog.txt"), showing each step as a line and the
// stream as a progress bar. A stop request ends it the way closing the dialog does.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stop_token>

#include "firmware/BootLog.h"

class HidTransport;
class Pacer;

struct TerminalUpgrade {
    HidTransport& transport;
    Pacer& pacer;
    std::filesystem::path image;
    std::stop_token stop;                                // SIGINT, SIGTERM or SIGHUP
    std::filesystem::path logPath = BootLog::kFileName;  // where the dialog writes it
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // One progress line redrawn in place (a terminal), or plain lines now and then (a pipe, a
    // file).
    bool redraw = false;
};

// Runs it; returns the process's exit code (CommandLine::kExit...).
int RunTerminalUpgrade(const TerminalUpgrade& upgrade);
