// The program as the session starts it: a separate process with simulated units.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "platform/LocalSocketInstance.h"

namespace {

struct ProgramTest : ::testing::Test {
    QTemporaryDir runtime;  // the session's runtime folder, so the test never meets a real copy
    QTemporaryDir config;

    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(config.isValid());
    }

    // Each copy simulates a direct unit and uses the test's own runtime and config folders and the
    // offscreen platform, so it needs no display and touches no real settings.
    std::unique_ptr<QProcess> Start() {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTORIX_SIMULATE"), QStringLiteral("direct"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program->setProcessEnvironment(env);
        program->setProgram(QStringLiteral(VANTORIX_PROGRAM));
        program->start();
        EXPECT_TRUE(program->waitForStarted(5000));
        return program;
    }

    // The first copy listens once it has come up; its stop handling is in place before that.
    bool WaitUntilListening() {
        QElapsedTimer waited;
        waited.start();
        const QString socket =
            runtime.filePath(LocalSocketInstance::SessionKey() + QStringLiteral(".socket"));
        // Polls every 20 ms, for up to 20 s, for the socket file named after the session key.
        while (!QFileInfo::exists(socket) && waited.elapsed() < 20000) {
            QThread::msleep(20);
        }
        return QFileInfo::exists(socket);
    }
};

TEST_F(ProgramTest, StopSignalsEndTheProgramThroughItsNormalShutdown) {
    // A fresh copy per signal, each started and waited for in turn.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        auto program = Start();
        ASSERT_TRUE(WaitUntilListening());
        ::kill(static_cast<pid_t>(program->processId()), signalNumber);
        ASSERT_TRUE(program->waitForFinished(10000));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << "not killed by the signal";
        EXPECT_EQ(program->exitCode(), 0);
        // An empty error stream shows the shutdown printed nothing.
        EXPECT_EQ(program->readAllStandardError(), QByteArray());
    }
}

TEST_F(ProgramTest, ASecondCopyStepsBackAndTheFirstRunsOn) {
    auto first = Start();
    ASSERT_TRUE(WaitUntilListening());
    // Started only after the first listens, so the second finds it and exits by itself.
    auto second = Start();
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // terminate sends SIGTERM on Unix, taking the same path as the signal test.
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

}  // namespace
