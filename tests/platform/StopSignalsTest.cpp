#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

#include "platform/StopSignals.h"

namespace {

// Runs the event loop until `done` or a few seconds have passed.
template <typename Done>
bool ProcessEventsUntil(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

TEST(StopSignals, EachStopSignalArrivesOnceThroughTheEventLoop) {
    for (const int signalNumber : StopSignals::kSignals) {
        SCOPED_TRACE(signalNumber);
        StopSignals stop;
        ASSERT_TRUE(stop.Installed());
        std::vector<int> received;
        QObject::connect(&stop, &StopSignals::StopRequested,
                         [&](int reason) { received.push_back(reason); });
        ASSERT_EQ(std::raise(signalNumber), 0);  // the process lives on: the handler only notes it
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_TRUE(received.empty()) << "nothing runs inside the handler";
        EXPECT_TRUE(ProcessEventsUntil([&] { return !received.empty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(received, std::vector<int>{signalNumber}) << "two signals, one request";
        // The same request for code that waits instead of running an event loop.
        EXPECT_TRUE(stop.Token().stop_requested());
        EXPECT_EQ(stop.Received(), signalNumber);
    }
}

TEST(StopSignals, EarlierHandlingComesBackWhenDestroyed) {
    struct sigaction before {};
    ::sigaction(SIGHUP, nullptr, &before);
    {
        StopSignals stop;
        struct sigaction during {};
        ::sigaction(SIGHUP, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
