#include "app/CommandLineUpgrade.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/AppText.h"
#include "app/CommandLine.h"
#include "app/UnitSelection.h"
#include "firmware/CHexFile.h"
#include "firmware/FirmwareUpload.h"
#include "firmware/UpgradeText.h"
#include "link/Mcp2221Protocol.h"
#include "units/DeviceHID.h"

namespace {

constexpr int kBarWidth = 40;
constexpr int kPlainProgressStep = 10;  // percent between two plain progress lines
constexpr double kPercent = 100.0;
constexpr const char* kEraseLine = "\r\033[K";
// A bridge chip reset by the poll comes back as a new USB device after about this long.
constexpr std::chrono::milliseconds kBridgeRestart{1000};
constexpr int kReopenAttempts = 5;

void Put(std::FILE* to, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

void PutLine(std::FILE* to, const QString& text) {
    Put(to, text.toStdString() + '\n');
}

// Steps as lines; the stream as one bar redrawn in place on a terminal, or as a line every ten
// percent elsewhere; the long wait's count-down likewise.
class TerminalView final : public UpgradeView {
  public:
    TerminalView(std::FILE* out, bool redraw) : out_(out), redraw_(redraw) {}

    void ShowStatus(const std::string& text, Line line) override {
        switch (line) {
            case Line::kStep:
                EndOpenLine();
                Put(out_, text + '\n');
                lastStep_ = text;
                break;
            case Line::kCountdown:
                Redraw(text);
                break;
            case Line::kProgress:
                break;  // the bar shows it
        }
    }

    void ShowProgress(float percent) override {
        if (redraw_) {
            // Redrawn only when what it shows changes: a frame takes far less than a tenth.
            const int tenths = static_cast<int>(std::lround(percent * 10.0f));
            if (tenths != shownTenths_) {
                shownTenths_ = tenths;
                Redraw(Bar(percent));
            }
            return;
        }
        const int step = static_cast<int>(percent) / kPlainProgressStep * kPlainProgressStep;
        if (step > shownStep_) {
            shownStep_ = step;
            Put(out_, Bar(static_cast<float>(step)) + '\n');
        }
    }

    // The last step shown: on a failure, the reason.
    const std::string& LastStep() const { return lastStep_; }

    // Ends a line the bar or the count-down left open, so what follows starts on a line of its own.
    void EndOpenLine() {
        if (lineOpen_) {
            Put(out_, "\n");
            lineOpen_ = false;
        }
    }

  private:
    static std::string Bar(float percent) {
        const double clamped = std::clamp<double>(percent, 0.0, kPercent);
        const int filled = static_cast<int>(clamped * kBarWidth / kPercent);
        return QStringLiteral("[%1%2] %3%")
            .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char('.')))
            .arg(clamped, 5, 'f', 1)
            .toStdString();
    }

    void Redraw(const std::string& text) {
        if (redraw_) {
            Put(out_, kEraseLine + text);
            lineOpen_ = true;
        } else {
            Put(out_, text + '\n');
        }
    }

    std::FILE* out_;
    bool redraw_;
    bool lineOpen_ = false;
    int shownTenths_ = -1;
    int shownStep_ = 0;
    std::string lastStep_;
};

// A poll that gets no answer (a unit still in its boot area answers none) resets the bridge chip,
// which leaves the bus and comes back: the channel is opened again, as the window does on its next
// link check. False when it did not come back, or on a stop request.
bool ReopenAfterBridgeReset(CCUsbHid& channel, Pacer& pacer, std::stop_token stop) {
    for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
        if (!pacer.Pause(kBridgeRestart, stop)) {
            return false;
        }
        if (channel.Open(mcp2221::kVendorId, mcp2221::kProductId)) {
            return true;
        }
    }
    return false;
}

QString Local(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

// The name as the unit sent it, printable ASCII only: it goes to a terminal.
QString Printable(const std::vector<std::uint8_t>& name) {
    QString shown;
    for (const std::uint8_t c : name) {
        shown += (c >= 0x20 && c < 0x7F) ? QChar(c) : QLatin1Char('?');
    }
    return shown;
}

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

int RunTerminalUpgrade(const TerminalUpgrade& upgrade) {
    CHexFile image;
    image.SetPath(std::filesystem::absolute(upgrade.image));
    if (!image.Open()) {
        PutLine(upgrade.err, QStringLiteral("%1 (%2)").arg(Utf8(upgrade::text::kImageUnreadable),
                                                           Local(image.Path())));
        return CommandLine::kExitBadImage;
    }

    Device directUnit(upgrade.transport, upgrade.pacer);
    DeviceHID bridgedUnit(upgrade.transport, upgrade.pacer);
    std::atomic<int> connected{0};
    std::atomic<Device*> current{nullptr};
    UnitSelection selection(directUnit, bridgedUnit, connected, current);
    const ProbeResult probe = selection.StartupProbe();
    if (probe.connected != 1 || probe.current == nullptr) {
        PutLine(upgrade.err, probe.accessDenied ? apptext::LinkAccessDenied()
                             : probe.busy       ? apptext::LinkBusy()
                                                : CommandLine::NoUnitFound());
        return CommandLine::kExitNoUnit;
    }
    // A direct unit wins the window's choice; the upgrade wants the bridged one beside it.
    if (probe.current != &bridgedUnit &&
        !bridgedUnit.hid.Open(mcp2221::kVendorId, mcp2221::kProductId)) {
        PutLine(upgrade.err,
                QStringLiteral("The connected power supply is the direct kind, which takes no "
                               "firmware upgrade: only the bridged unit can be upgraded."));
        return CommandLine::kExitNotUpgradable;
    }

    // One poll for the unit's model, so a foreign image is refused before the unit is touched.
    // A unit still in its boot area answers nothing here; its boot area then tells the model.
    bridgedUnit.fanRequest = DeviceHID::kFanNothingToSend;
    bridgedUnit.Poll();
    const std::vector<std::uint8_t> model = bridgedUnit.ReportedModel();
    const bool reopened = (!model.empty() && !bridgedUnit.hid.DeviceGone()) ||
                          ReopenAfterBridgeReset(bridgedUnit.hid, upgrade.pacer, upgrade.stop);
    if (upgrade.stop.stop_requested()) {
        PutLine(upgrade.err, QStringLiteral("Interrupted before the upgrade began."));
        return CommandLine::kExitInterrupted;
    }
    if (!reopened) {
        PutLine(upgrade.err, CommandLine::NoUnitFound());
        return CommandLine::kExitNoUnit;
    }

    PutLine(upgrade.out,
            QStringLiteral("Firmware upgrade of the bridged unit%1 from %2")
                .arg(model.empty() ? QString() : QStringLiteral(" ") + Printable(model),
                     Local(image.Path())));
    BootLog log(upgrade.logPath);
    TerminalView view(upgrade.out, upgrade.redraw);
    UpgradeSession session{
        image, bridgedUnit.hid, log, view, model, upgrade.stop, upgrade::text::kStoppedBySignal};
    const UpgradeOutcome outcome = DoUpgrade(session);
    view.EndOpenLine();
    const QString logLine =
        QStringLiteral("Log: %1").arg(Local(std::filesystem::absolute(upgrade.logPath)));
    switch (outcome) {
        case UpgradeOutcome::kDone:
            PutLine(upgrade.out, QStringLiteral("Firmware upgrade done: switch the power supply "
                                                "off and on to run the new firmware."));
            PutLine(upgrade.out, logLine);
            return CommandLine::kExitOk;
        case UpgradeOutcome::kImageRejected:
            PutLine(upgrade.err, QStringLiteral("Firmware image refused, nothing was sent to the "
                                                "unit: %1")
                                     .arg(Utf8(view.LastStep())));
            PutLine(upgrade.err, logLine);
            return CommandLine::kExitBadImage;
        case UpgradeOutcome::kFailed:
            PutLine(upgrade.err,
                    QStringLiteral("Firmware upgrade failed: %1").arg(Utf8(view.LastStep())));
            PutLine(upgrade.err,
                    QStringLiteral("The unit may stay in its boot area: run the upgrade again, or "
                                   "switch the power supply off and on."));
            PutLine(upgrade.err, logLine);
            return CommandLine::kExitUpgradeFailed;
        case UpgradeOutcome::kStopped:
            break;
    }
    PutLine(upgrade.err, QStringLiteral("Firmware upgrade interrupted: %1")
                             .arg(Utf8(upgrade::text::kStoppedBySignal)));
    PutLine(upgrade.err, QStringLiteral("The unit waits in its boot area: run the upgrade again "
                                        "to finish it."));
    PutLine(upgrade.err, logLine);
    return CommandLine::kExitInterrupted;
}
