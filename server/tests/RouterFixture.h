#pragma once
// A router on the test's own headless loop and test clock, with scripted
// connections: the test thread is the user-interface thread, and whatever the
// socket library would do runs on a thread of its own.
#include <gtest/gtest.h>

#include <string>

#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "base/ThreadLoop.h"
#include "base/testing/WaitUntil.h"
#include "FakeServerLink.h"
#include "KVMTC2SRouter.h"
#include "RecordingNotify.h"

class RouterTest : public ::testing::Test {
protected:
    RouterTest() { SetCurrentThreadLoop(&loop); }
    ~RouterTest() override
    {
        if (router)
            router->Release();
        SetCurrentThreadLoop(nullptr);
    }

    void Create() { router = new KVMTC2SRouter(notify, net.Env()); }

    void Start(int proxyType = 0)
    {
        Create();
        ASSERT_TRUE(router->Connect("127.0.0.1", 5000, proxyType, "127.0.0.1", 3128, "puser", "ppass"));
    }

    // The node hop answered and the command server's handshake accepted.
    void ReachCommandServer(const std::string& version = "", int proxyType = 0)
    {
        Start(proxyType);
        OnNetworkThread([&] {
            ASSERT_TRUE(net.Node()->Answer(""));
            net.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
        });
        ASSERT_TRUE(WaitUntil(loop, [&] { return net.Command() != nullptr; }));
        OnNetworkThread([&] { net.Command()->Answer(version); });
        ASSERT_TRUE(WaitUntil(loop, [&] { return notify.Count("OnConnected") == 1; }));
    }

    // Logged in as alice, own user id 1001.
    void SignIn()
    {
        router->Login("alice", "secret", "demo", "2.0.1", "");
        Receive("<cmd=LOGIN><fromuid=1001><ret=0><touid=1001><vud=VUD_IM>");
        Receive("<cmd=LOCAL_USER_INFO><fromuid=1001><touid=1001><userid=1001><username=alice><vud=VUD_IM>");
        Pump();
        ASSERT_EQ(router->GetUserID(), 1001u);
        net.Command()->ClearSent();
        notify.Clear();
    }

    void Receive(const std::string& text)
    {
        OnNetworkThread([&] { net.Command()->Receive(Packet(text)); });
    }
    void Pump()
    {
        while (loop.RunPending() > 0) {
        }
    }
    // One watchdog period on the driven clock.
    void Tick()
    {
        clock.Advance(KVMTC2SRouter::kWatchdogMs);
        Pump();
    }

    CTestClock clock;
    CHeadlessLoop loop;
    RecordingNotify notify;
    FakeNet net;
    KVMTC2SRouter* router = nullptr;
};
