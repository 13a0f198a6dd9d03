#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

using namespace kx;

TEST(HeadlessApplication, SynchronizeRunsOnCallingLoopAndWaits) {
    THeadlessApplication app;
    std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    int owner = 0;
    std::thread worker([&] {
        bool ok = app.Synchronize(&owner, [&] { ranOn = std::this_thread::get_id(); });
        EXPECT_TRUE(ok);
        returned = true;
    });
    EXPECT_TRUE(app.RunUntil([&] { return ranOn != std::thread::id(); }, 5000));
    worker.join();
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_TRUE(returned);
}

TEST(HeadlessApplication, CancelReleasesWaiterAndRefusesLaterCalls) {
    THeadlessApplication app;
    int owner = 0;
    std::atomic<int> results{0};
    bool ran = false;
    std::thread worker([&] {
        if (!app.Synchronize(&owner, [&] { ran = true; })) results += 1;
    });
    // Give the worker a moment to post; cancelling before posting is fine too.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    app.CancelSynchronize(&owner);
    worker.join();
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(app.Synchronize(&owner, [&] { ran = true; }));
    app.ProcessMessages();
    EXPECT_FALSE(ran);
    app.ForgetOwner(&owner);
    std::thread again([&] { EXPECT_TRUE(app.Synchronize(&owner, [&] { ran = true; })); });
    app.RunUntil([&] { return ran; }, 5000);
    again.join();
    EXPECT_TRUE(ran);
}

TEST(HeadlessApplication, TimersFireRepeatedlyUntilStopped) {
    THeadlessApplication app;
    int fired = 0;
    TimerId id = app.StartTimer(10, [&] { ++fired; });
    app.RunUntil([&] { return fired >= 3; }, 5000);
    app.StopTimer(id);
    int after = fired;
    app.RunFor(50);
    EXPECT_EQ(fired, after);
    EXPECT_GE(fired, 3);
}

// A watched descriptor: its watcher runs when it is readable or when the
// time it asked for is over, never inside itself, and may end its own watch.
TEST(HeadlessApplication, WatchedDescriptorsRunTheirWatcherOnTheLoop) {
    THeadlessApplication app;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    int runs = 0, nested = 0, depth = 0;
    TDescriptorWait next{true, -1};
    ASSERT_TRUE(app.WatchDescriptor(fds[0], [&] {
        ++runs;
        nested = std::max(nested, ++depth);
        char c;
        while (::read(fds[0], &c, 1) == 1 && c == 'n') app.RunFor(30);  // a loop inside the watcher
        --depth;
        return next;
    }));
    app.RunFor(30);
    EXPECT_EQ(runs, 0) << "nothing to read, no time asked for";

    ASSERT_EQ(::write(fds[1], "n", 1), 1);
    EXPECT_TRUE(app.RunUntil([&] { return runs == 1; }, 2000));
    ASSERT_EQ(::write(fds[1], "x", 1), 1);  // arrives while the watcher is inside its own loop
    EXPECT_TRUE(app.RunUntil([&] { return runs == 2; }, 2000));
    EXPECT_EQ(nested, 1);

    // Not readable-watched: only the time ends the wait.
    next = {false, 20'000'000};
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_TRUE(app.RunUntil([&] { return runs == 3; }, 2000));
    EXPECT_TRUE(app.RunUntil([&] { return runs == 4; }, 2000)) << "20 ms asked for";
    // Readable-watched again: a byte ends the wait, and only a byte.
    next = {true, -1};
    EXPECT_TRUE(app.RunUntil([&] { return runs == 5; }, 2000));
    app.RunFor(50);
    EXPECT_EQ(runs, 5) << "no byte, no run";
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_TRUE(app.RunUntil([&] { return runs == 6; }, 2000));

    // A watcher that ends its watch runs no more.
    next = {true, 0};
    ASSERT_TRUE(app.WatchDescriptor(fds[0], [&] {
        ++runs;
        app.UnwatchDescriptor(fds[0]);
        return next;
    }));
    app.LookAtDescriptor(fds[0]);
    EXPECT_TRUE(app.RunUntil([&] { return runs == 7; }, 2000));
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    app.RunFor(50);
    EXPECT_EQ(runs, 7);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(HeadlessApplication, AHungUpDescriptorIsNotWaitedOnAgain) {
    // poll reports a hang-up at once, every time: a watcher that still asks
    // for readability must not be run in a loop.
    THeadlessApplication app;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    ::close(fds[1]);
    int runs = 0;
    ASSERT_TRUE(app.WatchDescriptor(fds[0], [&] {
        ++runs;
        return TDescriptorWait{true, -1};
    }));
    EXPECT_FALSE(app.RunUntil([&] { return runs > 1; }, 100));
    EXPECT_EQ(runs, 1);
    ::close(fds[0]);
}

TEST(HeadlessApplication, DialogsTakeScriptedAnswers) {
    THeadlessApplication app;
    app.FileAnswers.push_back(std::string("/tmp/x.wav"));
    EXPECT_EQ(app.OpenFile({}).value(), "/tmp/x.wav");
    EXPECT_FALSE(app.SaveFile({}).has_value());
    app.MessageAnswers.push_back(1);
    EXPECT_EQ(app.ShowMessage({"a", "", TMsgDlgType::mtError, {}, {}}), 1);
    EXPECT_EQ(app.ShowMessage({"b", "", TMsgDlgType::mtError, {}, {}}), 0);
    ASSERT_EQ(app.Messages.size(), 2u);
    EXPECT_EQ(app.Messages[1].Text, "b");
}
