#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
