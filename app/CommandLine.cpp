/*
 * Decides whether a run stays in the terminal and runs the terminal modes: a status poll, JSON
 * lines or a follow loop, or the firmware upgrade. WantsTerminal parses quietly before any
 * application object exists; Process then lets the parser handle help, version and errors;
 * RunTerminal dispatches to RunUpgrade or RunStatus. RunStatus builds both unit models on the
 * chosen transport, lets UnitSelection probe for the single current unit, polls it and prints each
 * reading, optionally also appending it to a CSV log. A stop signal ends the follow loop and
 * interrupts the pauses between polls.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <unistd.h>

#include "app/AppText.h"
#include "app/CommandLineUpgrade.h"
#include "app/ReadingLog.h"
#include "app/ReadingReport.h"
#include "app/TransportSelection.h"
#include "app/UnitSelection.h"
#include "link/Pacer.h"
#include "platform/StopSignals.h"
#include "units/DeviceHID.h"

namespace {

using Clock = std::chrono::steady_clock;
// Sets both the follow loop's rhythm and the spacing of a one-off status's retries.
constexpr std::chrono::milliseconds kFollowPeriod{1000};
// A one-off status asks again this many times when the unit's answers did not come through.
constexpr int kStatusAttempts = 3;

void PrintError(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Whether the last poll got the unit's answers: a running unit always has mains at its input, and
// the bridged unit always reports its rating. Both read 0 when every reply was lost or damaged.
bool PollAnswered(const Device& unit) {
    if (const auto* bridged = dynamic_cast<const DeviceHID*>(&unit)) {
        return bridged->ratedOutputPower.load() > 0.0f;
    }
    return unit.inputVoltage.load() > 0.0f;
}

QString NoAnswer() {
    return QStringLiteral("The power supply did not answer: check its USB cable and try again.");
}

}  // namespace

QString CommandLine::NoUnitFound() {
    return QStringLiteral("No power supply found: connect the unit by USB and try again.");
}

CommandLine::CommandLine()
    : status_(QStringLiteral("status"),
              QStringLiteral("Find the unit, poll it once and print every reading, then exit.")),
      json_(QStringLiteral("json"),
            QStringLiteral("Print the readings as one JSON object per poll (implies --status).")),
      follow_(QStringLiteral("follow"),
              QStringLiteral("Poll once a second, one line per poll, until interrupted "
                             "(implies --status).")),
      log_(QStringLiteral("log"),
           QStringLiteral("Append one CSV row per poll to <file> (with --status or the window)."),
           QStringLiteral("file")),
      upgrade_(QStringLiteral("upgrade"),
               QStringLiteral("Upload the firmware image <file> (Intel HEX) to the bridged unit, "
                              "then exit. Writes BootLog.txt in the current folder."),
               QStringLiteral("file")) {
    parser_.setApplicationDescription(
        QStringLiteral("Monitor for the power supply connected by USB. Without options it opens "
                       "the monitor window."));
    parser_.addHelpOption();
    parser_.addVersionOption();
    parser_.addOptions({status_, json_, follow_, log_, upgrade_});
}

bool CommandLine::WantsTerminal(const QStringList& arguments) {
    // parse, unlike process, neither prints help nor exits on an error, so it can run before the
    // application object is made.
    if (!parser_.parse(arguments)) {
        return true;  // the error is told without needing a display
    }
    return parser_.isSet(status_) || parser_.isSet(json_) || parser_.isSet(follow_) ||
           parser_.isSet(upgrade_) || parser_.isSet(QStringLiteral("help")) ||
           parser_.isSet(QStringLiteral("version")) || !parser_.positionalArguments().isEmpty();
}

void CommandLine::Process() {
    // The parser does not reject stray positional arguments, so the first one is reported here and
    // the process exits with a failure.
    parser_.process(QCoreApplication::arguments());
    if (!parser_.positionalArguments().isEmpty()) {
        PrintError(QStringLiteral("Unexpected argument: %1").arg(parser_.positionalArguments()[0]));
        std::exit(EXIT_FAILURE);
    }
}

int CommandLine::RunTerminal() {
    Process();
    // --upgrade takes precedence here; RunUpgrade then refuses any status option given beside it.
    return parser_.isSet(upgrade_) ? RunUpgrade() : RunStatus();
}

int CommandLine::RunUpgrade() {
    if (parser_.isSet(status_) || parser_.isSet(json_) || parser_.isSet(follow_) ||
        parser_.isSet(log_)) {
        PrintError(
            QStringLiteral("--upgrade runs on its own: leave out --status, --json, "
                           "--follow and --log."));
        return EXIT_FAILURE;
    }
    // Made before the link and the probe, so an interrupt during the probe or the upload reaches
    // the stop token.
    StopSignals stopSignals;
    LinkChoice link = ChooseTransport(std::getenv("VANTORIX_SIMULATE"));
    for (const auto& kind : link.unknownKinds) {
        std::fprintf(stderr, "VANTORIX_SIMULATE: no simulated unit of kind \"%s\"\n", kind.c_str());
    }
    SleepingPacer pacer;
    // The bar is redrawn in place only when stdout is a terminal; an interrupted upload maps 130
    // to 128 plus the signal, so SIGTERM (15) exits with 143.
    const int exitCode = RunTerminalUpgrade(
        {.transport = *link.transport,
         .pacer = pacer,
         .image = std::filesystem::path(QFile::encodeName(parser_.value(upgrade_)).toStdString()),
         .stop = stopSignals.Token(),
         .redraw = ::isatty(::fileno(stdout)) == 1});
    // Interrupted by a signal: the shell's convention for it.
    return exitCode == kExitInterrupted && stopSignals.Received() > 0 ? 128 + stopSignals.Received()
                                                                      : exitCode;
}

int CommandLine::RunStatus() {
    StopSignals stopSignals;

    LinkChoice link = ChooseTransport(std::getenv("VANTORIX_SIMULATE"));
    for (const auto& kind : link.unknownKinds) {
        std::fprintf(stderr, "VANTORIX_SIMULATE: no simulated unit of kind \"%s\"\n", kind.c_str());
    }
    SleepingPacer pacer;
    Device directUnit(*link.transport, pacer);
    DeviceHID bridgedUnit(*link.transport, pacer);
    std::atomic<int> connected{0};
    std::atomic<Device*> current{nullptr};
    UnitSelection selection(directUnit, bridgedUnit, connected, current);
    const ProbeResult probe = selection.StartupProbe();
    // Anything but exactly one connected unit with a current model counts as none found; a denied
    // device access gets its own message.
    if (probe.connected != 1 || probe.current == nullptr) {
        PrintError(probe.accessDenied ? apptext::LinkAccessDenied() : NoUnitFound());
        return kExitNoUnit;
    }
    // Reading the unit from a terminal changes nothing on it: the fan keeps what it was told.
    bridgedUnit.fanRequest = DeviceHID::kFanNothingToSend;

    std::optional<ReadingLog> log;
    if (parser_.isSet(log_)) {
        // Problems writing the log go to stderr through PrintError.
        log.emplace(LogPath(), PrintError);
    }
    const bool json = parser_.isSet(json_);
    const bool follow = parser_.isSet(follow_);
    Device& unit = *probe.current;
    // JSON mode never prints this header, since each of its lines is a self-contained object.
    if (follow && !json) {
        Print(readingreport::FollowHeader(KindOf(unit)));
    }
    auto next = Clock::now();
    do {
        unit.Poll();
        // A single status is worth a second try: a lost reply would otherwise print as zeros.
        for (int attempt = 1; !follow && attempt < kStatusAttempts && !PollAnswered(unit);
             ++attempt) {
            if (!pacer.Pause(kFollowPeriod, stopSignals.Token())) {
                return kExitNoUnit;
            }
            unit.Poll();
        }
        // Follow mode prints unanswered polls as they are and keeps going.
        if (!follow && !PollAnswered(unit)) {
            PrintError(NoAnswer());
            return kExitNoUnit;
        }
        // One timestamp serves both the printed line and the log row, so they match.
        const QDateTime at = QDateTime::currentDateTime();
        if (json) {
            Print(readingreport::Json(unit, at).toStdString() + '\n');
        } else if (follow) {
            Print(readingreport::FollowRow(unit, at));
        } else {
            Print(readingreport::Table(unit, at));
        }
        if (log) {
            log->Append(unit, at);
        }
        // Polls keep to the second however long each one takes.
        next = std::max(next + kFollowPeriod, Clock::now());
        // Worked example: a poll of 300 ms leaves a 700 ms wait; one of 1400 ms overshoots next,
        // so next becomes now and the wait is 0, with no burst of catch-up polls. Rounding up
        // keeps the pause from ending early.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
        // A one-off status skips the pause and the loop ends after its single pass.
        if (follow && !pacer.Pause(wait, stopSignals.Token())) {
            break;
        }
    } while (follow && !stopSignals.Token().stop_requested());
    // A follow loop ended by a stop request still exits successfully.
    return kExitOk;
}
