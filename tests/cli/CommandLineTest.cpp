// The command line run as the user runs it, against the simulated units: the table, the JSON
// object, the CSV log, the exit codes and the end of --follow on SIGINT or SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "firmware/HexImage.h"
#include "firmware/UploadStand.h"
#include "units/ReadingColumns.h"

namespace {

// Bounds each whole run in RunCli. It is also the wait for each read in the --follow and upgrade
// loops.
constexpr int kRunTimeoutMs = 60000;  // an upgrade waits some 18 s for the unit

// Filled from the child after it exits. Stdout and stderr are kept apart so a test can require an
// empty error stream.
struct CliRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString out;
    QString err;
};

// Starts from the test's own environment. VANTORIX_SIMULATE then names the simulated units, and an
// empty value makes the CLI find no power supply.
QProcessEnvironment Environment(const QString& simulate) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTORIX_SIMULATE"), simulate);
    // A GUI application object would need this display and fail: the terminal modes must not.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// Runs the binary at the build-time path VANTORIX_CLI_PATH and blocks until it ends. An empty
// working directory leaves the child in the test's own directory. A timeout fails the test through
// EXPECT, but whatever output was read is still returned.
CliRun RunCli(const QString& simulate, const QStringList& arguments,
              const QString& workingDirectory = {}) {
    QProcess process;
    process.setProcessEnvironment(Environment(simulate));
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(VANTORIX_CLI_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(kRunTimeoutMs));
    return {process.exitCode(), process.exitStatus(),
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// SkipEmptyParts drops blank lines and the empty piece after the final newline. Every count in
// these tests is therefore a count of non-empty lines.
QStringList Lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The string_view need not end in a null, so its explicit size is passed instead.
QString Key(std::string_view key) {
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// A parse failure is reported but does not stop the test. The caller then gets an empty object
// whose lookups all fail.
QJsonObject ParseObject(const QString& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// Splits one CSV line (quoted fields may hold separators and doubled quotes).
QStringList CsvFields(const QString& line) {
    // Starts with one empty field, so an empty line yields one field and a trailing comma yields
    // an empty last field.
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes, a doubled quote becomes one literal quote and the second one is skipped.
        // For example, "a""b" gives a"b.
        if (quoted && c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            fields.append(QString());
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

TEST(CommandLine, StatusTableShowsEveryReadingAlignedWithItsUnit) {
    // With both kinds simulated, in either order (the JSON test uses "bridged,direct"), the direct
    // unit is the one reported.
    for (const auto& [simulate, kind] : {std::pair{"bridged", UnitKind::kBridged},
                                         std::pair{"direct,bridged", UnitKind::kDirect}}) {
        SCOPED_TRACE(simulate);
        const CliRun run = RunCli(QString::fromLatin1(simulate), {QStringLiteral("--status")});
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        ASSERT_EQ(run.exitCode, CommandLine::kExitOk) << run.err.toStdString();
        const QStringList lines = Lines(run.out);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Unit")));
        EXPECT_TRUE(lines[0].endsWith(Key(KindName(kind))));

        // The readings are the last lines, in the columns' order: label, number, unit; the
        // numbers end in one column.
        const auto columns = ReadingColumnsFor(kind);
        ASSERT_GE(lines.size(), static_cast<qsizetype>(columns.size()));
        // The readings fill the last lines. For example, 10 lines and 6 columns put the first
        // reading on line index 4.
        const qsizetype first = lines.size() - static_cast<qsizetype>(columns.size());
        qsizetype numberEnd = -1;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const QString& line = lines[first + static_cast<qsizetype>(i)];
            SCOPED_TRACE(line.toStdString());
            const QString label = Key(columns[i].label);
            const QString unit = Key(columns[i].unit);
            ASSERT_TRUE(line.startsWith(label));
            ASSERT_TRUE(line.endsWith(QLatin1Char(' ') + unit));
            // The number is the text between the label and the unit, with the padding trimmed.
            const QString number =
                line.mid(label.size(), line.size() - label.size() - unit.size()).trimmed();
            bool isNumber = false;
            number.toDouble(&isNumber);
            EXPECT_TRUE(isNumber);
            // Counts the digits after the point. For "12.05", the size is 5 and the point is at
            // index 2, so 5 - 2 - 1 = 2.
            const int decimalsShown =
                number.contains('.') ? static_cast<int>(number.size() - number.indexOf('.') - 1)
                                     : 0;
            EXPECT_EQ(decimalsShown, columns[i].decimals);
            // Index of the space before the unit, which is just past the number's last character.
            const qsizetype end = line.size() - unit.size() - 1;
            if (numberEnd < 0) {
                numberEnd = end;
            }
            // Every row must match the first one, so the numbers are right-aligned in one column.
            EXPECT_EQ(end, numberEnd);
        }
    }
}

TEST(CommandLine, JsonIsOneObjectWithNumbersKindIdentityAndTime) {
    struct Case {
        const char* simulate;
        UnitKind kind;
        bool hasIdentity;
    };
    // The bridged unit reports model, firmware and serial as strings. The direct unit keeps those
    // keys but sets them to JSON null.
    for (const Case& c : {Case{"bridged", UnitKind::kBridged, true},
                          Case{"bridged,direct", UnitKind::kDirect, false}}) {
        SCOPED_TRACE(c.simulate);
        // One second of slack on each side allows for the timestamp being rounded to whole
        // seconds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const CliRun run = RunCli(QString::fromLatin1(c.simulate), {QStringLiteral("--json")});
        ASSERT_EQ(run.exitCode, CommandLine::kExitOk) << run.err.toStdString();
        const QStringList lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 1);
        const QJsonObject object = ParseObject(lines[0]);
        EXPECT_EQ(object.value("unit_kind").toString(), Key(KindName(c.kind)));
        for (const char* text : {"model", "firmware", "serial"}) {
            EXPECT_EQ(object.value(text).isString(), c.hasIdentity) << text;
            EXPECT_EQ(object.value(text).isNull(), !c.hasIdentity) << text;
        }
        if (c.hasIdentity) {
            EXPECT_FALSE(object.value("model").toString().isEmpty());
            EXPECT_FALSE(object.value("firmware").toString().isEmpty());
        }
        const QDateTime at =
            QDateTime::fromString(object.value("timestamp").toString(), Qt::ISODate);
        ASSERT_TRUE(at.isValid());
        EXPECT_GE(at, before);
        EXPECT_LE(at, QDateTime::currentDateTime().addSecs(1));
        const auto columns = ReadingColumnsFor(c.kind);
        // The 5 extra keys are unit_kind, model, firmware, serial and timestamp.
        EXPECT_EQ(object.size(), static_cast<qsizetype>(columns.size()) + 5);
        for (const ReadingColumn& column : columns) {
            EXPECT_TRUE(object.value(Key(column.key)).isDouble()) << column.key;
        }
    }
    // The simulated bridged unit is a running unit: the mains and the main rail are there.
    const QJsonObject bridged = ParseObject(Lines(RunCli("bridged", {"--json"}).out).value(0));
    EXPECT_GT(bridged.value("ac_input_voltage_v").toDouble(), 90.0);
    EXPECT_NEAR(bridged.value("rail_12v_voltage_v").toDouble(), 12.0, 0.6);
}

TEST(CommandLine, ExitCodes) {
    struct Case {
        const char* simulate;
        QStringList arguments;
        int exitCode;
        const char* errorPart;  // in the error output; null: nothing there
    };
    // An unknown option and a stray word both exit with 1 and name the offending word. --help and
    // --version exit with 0 and leave stderr empty.
    const std::vector<Case> cases = {
        {"", {"--status"}, CommandLine::kExitNoUnit, "No power supply found"},
        {"", {"--json"}, CommandLine::kExitNoUnit, "No power supply found"},
        {"bridged", {"--status"}, CommandLine::kExitOk, nullptr},
        {"bridged", {"--status", "--bogus"}, 1, "bogus"},
        {"bridged", {"--status", "extra"}, 1, "extra"},
        {"bridged", {"--help"}, 0, nullptr},
        {"bridged", {"--version"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " with " + c.simulate);
        const CliRun run = RunCli(QString::fromLatin1(c.simulate), c.arguments);
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.errorPart != nullptr) {
            EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.errorPart)))
                << run.err.toStdString();
        } else {
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        }
        // A failing run prints nothing on stdout, so scripts never see a partial table or object.
        if (c.exitCode != CommandLine::kExitOk) {
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
    // Help and version work even when no unit is simulated.
    const CliRun help = RunCli("", {"--help"});
    for (const char* option : {"--status", "--json", "--follow", "--log", "--upgrade"}) {
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option;
    }
    EXPECT_TRUE(RunCli("", {"--version"}).out.contains(QStringLiteral("MFCVANTORIX")));
}

TEST(CommandLine, CsvLogAppendsAcrossRunsWithOneHeader) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("readings.csv"));
    // The three runs share one file. The header must come only from the first run, even though the
    // kinds alternate.
    for (const char* simulate : {"bridged", "direct", "bridged"}) {
        const CliRun run = RunCli(QString::fromLatin1(simulate), {"--status", "--log", path});
        ASSERT_EQ(run.exitCode, CommandLine::kExitOk) << run.err.toStdString();
    }
    // A row cut short (a full disk, a crash) must not swallow the next one.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Appends a partial row with no newline. Unless the next run starts its row on a fresh
        // line, the two rows merge and only 5 lines are counted.
        file.write("2026-01-01T00:00:00Z,bridged,ZR");
    }
    ASSERT_EQ(RunCli("direct", {"--json", "--log", path}).exitCode, CommandLine::kExitOk);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = Lines(QString::fromUtf8(file.readAll()));
    // The 6 lines are the header, three --status rows, the cut row and the --json row.
    ASSERT_EQ(lines.size(), 6);
    const QStringList header = CsvFields(lines[0]);
    EXPECT_EQ(header.mid(0, 5),
              QStringList({"timestamp", "unit_kind", "model", "firmware", "serial"}));
    EXPECT_EQ(lines.filter(QStringLiteral("timestamp,")).size(), 1);
    // The expected kind for each data row. The empty entry stands for the cut row, which row 4
    // skips.
    const std::vector<QString> kinds = {"bridged", "direct", "bridged", "", "direct"};
    for (qsizetype row = 1; row < lines.size(); ++row) {
        SCOPED_TRACE(lines[row].toStdString());
        const QStringList fields = CsvFields(lines[row]);
        if (row == 4) {
            EXPECT_LT(fields.size(), header.size());  // the cut row stays what it was
            continue;
        }
        ASSERT_EQ(fields.size(), header.size());
        EXPECT_TRUE(QDateTime::fromString(fields[0], Qt::ISODate).isValid());
        EXPECT_EQ(fields[1], kinds[static_cast<std::size_t>(row - 1)]);
        const UnitKind kind = fields[1] == "direct" ? UnitKind::kDirect : UnitKind::kBridged;
        for (const ReadingColumn& column : ReadingColumnsFor(kind)) {
            // Both kinds share one header, so each reading is found by its key rather than by
            // position.
            const qsizetype at = header.indexOf(Key(column.key));
            ASSERT_GE(at, 0) << column.key;
            bool isNumber = false;
            fields[at].toDouble(&isNumber);
            EXPECT_TRUE(isNumber) << column.key << " = " << fields[at].toStdString();
        }
        // Every header field is either a reading of this kind or left empty.
        qsizetype filled = 0;
        // Skips the five fixed fields. Every other non-empty field must belong to this row's kind.
        for (qsizetype i = 5; i < fields.size(); ++i) {
            filled += fields[i].isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(filled, static_cast<qsizetype>(ReadingColumnsFor(kind).size()));
    }
}

TEST(CommandLine, FollowPollsEverySecondUntilSignalledAndReportsALogFailureOnce) {
    // Both signals must end --follow normally with kExitOk, unlike the upgrade, which exits with
    // 128 + signal.
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess process;
        process.setProcessEnvironment(Environment(QStringLiteral("bridged")));
        process.start(QStringLiteral(VANTORIX_CLI_PATH),
                      {"--json", "--follow", "--log", "/nonexistent-folder/readings.csv"});
        ASSERT_TRUE(process.waitForStarted());
        QString out;
        // Reads until three objects have arrived, or until the child stops on its own.
        while (Lines(out).size() < 3 && process.state() == QProcess::Running) {
            process.waitForReadyRead(kRunTimeoutMs);
            out += QString::fromUtf8(process.readAllStandardOutput());
        }
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
        // Picks up anything printed between the last read and the exit.
        out += QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), CommandLine::kExitOk);

        const QStringList lines = Lines(out);
        ASSERT_GE(lines.size(), 3);
        QDateTime previous;
        for (const QString& line : lines) {
            const QDateTime at =
                QDateTime::fromString(ParseObject(line).value("timestamp").toString(), Qt::ISODate);
            ASSERT_TRUE(at.isValid());
            if (previous.isValid()) {
                // Timestamps must never go backwards from one line to the next.
                EXPECT_GE(previous.secsTo(at), 0);  // each line a later poll
            }
            previous = at;
        }
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(err.count(QStringLiteral("Cannot write the reading log")), 1)
            << err.toStdString();
    }
}

TEST(CommandLine, FollowTableHasOneHeaderAndOneRowPerPoll) {
    QProcess process;
    process.setProcessEnvironment(Environment(QStringLiteral("direct")));
    process.start(QStringLiteral(VANTORIX_CLI_PATH), {"--status", "--follow"});
    ASSERT_TRUE(process.waitForStarted());
    QString out;
    while (Lines(out).size() < 3 && process.state() == QProcess::Running) {
        process.waitForReadyRead(kRunTimeoutMs);
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
    out += QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), CommandLine::kExitOk);
    const QStringList lines = Lines(out);
    ASSERT_GE(lines.size(), 3);
    // The header splits into timestamp plus one word per reading of the direct unit.
    const QStringList header = lines[0].split(' ', Qt::SkipEmptyParts);
    EXPECT_EQ(header.value(0), QStringLiteral("timestamp"));
    EXPECT_EQ(header.size(),
              static_cast<qsizetype>(ReadingColumnsFor(UnitKind::kDirect).size()) + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Each row has the header's width and the same number of words, so the columns line up
        // under a header printed only once.
        EXPECT_EQ(lines[i].size(), lines[0].size()) << lines[i].toStdString();
        EXPECT_EQ(lines[i].split(' ', Qt::SkipEmptyParts).size(), header.size());
    }
}

TEST(CommandLine, WindowWithLogAppendsARowPerPoll) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("window.csv"));
    QProcess process;
    QProcessEnvironment env = Environment(QStringLiteral("bridged"));
    // Overrides the xcb setting from Environment so the window can start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // With no mode option, the window runs and logs a row for each poll.
    process.start(QStringLiteral(VANTORIX_CLI_PATH), {"--log", path});
    ASSERT_TRUE(process.waitForStarted());
    QStringList lines;
    // Rereads the file every 100 ms, giving up after kRunTimeoutMs in all.
    for (int waited = 0; lines.size() < 3 && waited < kRunTimeoutMs; waited += 100) {
        if (process.waitForFinished(100)) {
            break;  // the window ended on its own: a failure below
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            lines = Lines(QString::fromUtf8(file.readAll()));
        }
    }
    // The window must still be running. If it is not, its stderr explains why it ended.
    EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    // A hard kill is enough here, because the rows checked below were already written to disk.
    process.kill();
    process.waitForFinished(kRunTimeoutMs);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("timestamp,")));
    const qsizetype columns = CsvFields(lines[0]).size();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = CsvFields(lines[i]);
        ASSERT_EQ(fields.size(), columns);
        // Field 1 is unit_kind, and only the bridged unit is simulated.
        EXPECT_EQ(fields[1], QStringLiteral("bridged"));
    }
}

// The firmware upgrade as a process: what it prints, its exit codes and the log it leaves where it
// runs. What reaches the unit is looked at in-process (TerminalUpgradeTest).
TEST(CommandLine, UpgradeRunsToTheEndWithoutADisplay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Written in the working directory given to RunCli below, so the relative name resolves and
    // BootLog.txt lands beside it.
    heximage::Write(dir.filePath(QStringLiteral("image.hex")).toStdString(),
                    heximage::Make(3).Text());
    const CliRun run = RunCli(QStringLiteral("bridged"), {"--upgrade", "image.hex"}, dir.path());
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    ASSERT_EQ(run.exitCode, CommandLine::kExitOk) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // Stdout is a pipe here, so progress must come as separate lines rather than one redrawn line.
    EXPECT_FALSE(run.out.contains('\r')) << "no redrawn line into a pipe";
    const QStringList lines = Lines(run.out);
    EXPECT_TRUE(lines.contains(QStringLiteral("升级成功，重启电源生效")));
    EXPECT_TRUE(lines.contains(QStringLiteral("首帧已发送，等待电源处理，剩余1秒 ...")));
    // Exactly one progress line reaches 100.0%.
    EXPECT_TRUE(lines.filter(QStringLiteral("] 100.0%")).size() == 1);
    const auto log = LogMessages(dir.filePath(QStringLiteral("BootLog.txt")).toStdString());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "==================== 升级完成 ====================");
}

TEST(CommandLine, UpgradeExitCodes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    heximage::Image corrupted = heximage::Make(3);
    corrupted.lines[2][15] = corrupted.lines[2][15] == 'A' ? 'B' : 'A';
    heximage::Write(dir.filePath(QStringLiteral("bad.hex")).toStdString(), corrupted.Text());
    heximage::Write(dir.filePath(QStringLiteral("good.hex")).toStdString(),
                    heximage::Make(3).Text());
    struct Case {
        const char* simulate;
        QStringList arguments;
        int exitCode;
        const char* errorPart;
    };
    const std::vector<Case> cases = {
        {"bridged",
         {"--upgrade", "bad.hex"},
         CommandLine::kExitBadImage,
         "固件文件第3行校验和错误，未下载"},
        {"bridged",
         {"--upgrade", "missing.hex"},
         CommandLine::kExitBadImage,
         "固件文件无法读取，未下载"},
        {"", {"--upgrade", "good.hex"}, CommandLine::kExitNoUnit, "No power supply found"},
        {"direct",
         {"--upgrade", "good.hex"},
         CommandLine::kExitNotUpgradable,
         "only the bridged unit can be upgraded"},
        {"bridged", {"--upgrade", "good.hex", "--json"}, 1, "--upgrade runs on its own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " with " + c.simulate);
        // Every case runs in the same directory, so the relative names resolve and all the cases
        // write to one BootLog.txt.
        const CliRun run = RunCli(QString::fromLatin1(c.simulate), c.arguments, dir.path());
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.errorPart))) << run.err.toStdString();
    }
    // The refused image is in the log, as the dialog leaves it.
    const auto log = LogMessages(dir.filePath(QStringLiteral("BootLog.txt")).toStdString());
    ASSERT_FALSE(log.empty());
    // The checksum refusal must be the last entry, so none of the later cases may append after it.
    EXPECT_EQ(log.back(), "固件文件第3行校验和错误，未下载");
}

TEST(CommandLine, UpgradeEndsCleanlyOnASignalMidUpload) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        heximage::Write(dir.filePath(QStringLiteral("image.hex")).toStdString(),
                        heximage::Make(3).Text());
        QProcess process;
        process.setProcessEnvironment(Environment(QStringLiteral("bridged")));
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(VANTORIX_CLI_PATH), {"--upgrade", "image.hex"});
        ASSERT_TRUE(process.waitForStarted());
        // The first frame is out and the unit is in its boot area: the upload is under way.
        QString out;
        // Waits for the first-frame line before sending the signal, so the signal lands
        // mid-upload.
        while (!out.contains(QStringLiteral("首帧已发送")) &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(kRunTimeoutMs);
            out += QString::fromUtf8(process.readAllStandardOutput());
        }
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
        out += QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // The child ends normally with 128 plus the signal number: 130 for SIGINT (2) and 143 for
        // SIGTERM (15).
        EXPECT_EQ(process.exitCode(), 128 + signal);
        EXPECT_FALSE(out.contains(QStringLiteral("升级成功")));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("Firmware upgrade interrupted")))
            << err.toStdString();
        const auto log = LogMessages(dir.filePath(QStringLiteral("BootLog.txt")).toStdString());
        ASSERT_FALSE(log.empty());
        // The log's last entry must record the abort rather than a completed upgrade.
        EXPECT_EQ(log.back(), "升级已中止（收到中断信号），未发送离开boot区命令");
    }
}
