/*
 * Tests LocalSocketInstance's single-copy claim, which is keyed by a folder and a key. A first
 * copy's Claim succeeds. A later copy with the same key gets false, and the first copy emits
 * ActivationRequested. Another key claims on its own, and destroying the first copy frees its
 * claim. A lock that names a process no longer running is taken over, and a folder that cannot
 * hold the lock still lets Claim return true. Claims that must talk to the first copy run on
 * another thread while this thread turns the event loop through ProcessEventsUntil.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <future>

#include "platform/LocalSocketInstance.h"

namespace {

// Turns the event loop in slices of at most 20 ms until done() holds or 5000 ms pass, then asks
// done() once more, so a timeout gives false and the assertion fails instead of the test hanging.
template <typename Done>
bool ProcessEventsUntil(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

const QString kKey = QStringLiteral("MFCVANTORIX-test");

TEST(SingleInstance, ALaterCopyAsksTheFirstToTheFrontAndStepsBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LocalSocketInstance first(dir.path(), kKey);
    ASSERT_TRUE(first.Claim());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { ++activations; });

    // The later copy waits for the first to take its call: run it beside this event loop.
    auto later = std::async(std::launch::async, [&] {
        LocalSocketInstance second(dir.path(), kKey);
        return second.Claim();
    });
    // Polls the future with a zero wait so this thread keeps serving the first copy; calling get()
    // at once would block it.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_FALSE(later.get());
    // The activation comes through this event loop, so it may still be pending after the later
    // Claim has returned.
    EXPECT_TRUE(ProcessEventsUntil([&] { return activations == 1; }));

    // A different key names its own lock and socket files in the same folder, so the first copy's
    // claim does not block it.
    LocalSocketInstance otherSession(dir.path(), kKey + QStringLiteral("-other"));
    EXPECT_TRUE(otherSession.Claim()) << "another session has its own copy";
}

TEST(SingleInstance, TheClaimEndsWithTheFirstCopy) {
    QTemporaryDir dir;
    {
        LocalSocketInstance first(dir.path(), kKey);
        // The claim lasts only while first exists; leaving this scope destroys it.
        ASSERT_TRUE(first.Claim());
    }
    LocalSocketInstance next(dir.path(), kKey);
    EXPECT_TRUE(next.Claim());
}

TEST(SingleInstance, ALockLeftByACopyThatDiedIsTakenOver) {
    QTemporaryDir dir;
    // A lock file naming a process that no longer runs, and its socket file.
    QFile lock(dir.filePath(kKey + QStringLiteral(".lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\nMFCVANTORIX\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QFile socket(dir.filePath(kKey + QStringLiteral(".socket")));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();

    LocalSocketInstance first(dir.path(), kKey);
    EXPECT_TRUE(first.Claim());
}

TEST(SingleInstance, RunsWhenTheClaimCannotBeMadeAtAll) {
    LocalSocketInstance nowhere(QStringLiteral("/nonexistent/folder"), kKey);
    EXPECT_TRUE(nowhere.Claim()) << "a folder that cannot hold the lock never stops the program";
}

}  // namespace
