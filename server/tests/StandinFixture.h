#pragma once
// Server clients against the stand-in servers in this process, on the test's
// headless loop (the test thread plays the user-interface thread) and its
// driven clock. Everything between them is real: connectors, handshakes,
// frames and the select loop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "base/ThreadLoop.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/IKVMTC2S.h"
#include "standin/StandinHarness.h"
#include "RecordingNotify.h"

struct StandinSession {
    RecordingNotify notify;
    IKVMTC2S* client = nullptr;
};

class StandinTest : public ::testing::Test {
protected:
    StandinTest() = default;
    // Servers with settings of the test's own (a state database on disk,
    // say).
    explicit StandinTest(const CStandinSettings& settings) : harness(settings) {}

    void SetUp() override
    {
        SetCurrentThreadLoop(&loop);
        ASSERT_TRUE(harness.Start()) << harness.LastError();
    }
    void TearDown() override
    {
        for (auto& s : sessions)
            if (s->client)
                s->client->Release();
        sessions.clear();
        SetCurrentThreadLoop(nullptr);
        harness.Stop();
    }

    StandinSession& NewSession()
    {
        sessions.push_back(std::make_unique<StandinSession>());
        StandinSession& s = *sessions.back();
        s.client = CreateKVClient(s.notify);
        return s;
    }

    // Pumps the loop until pred holds, for real time only: the watchdog does
    // not tick meanwhile.
    bool Await(const std::function<bool()>& pred, std::uint32_t timeoutMs = 5000)
    {
        return loop.RunUntil(pred, timeoutMs);
    }
    // The same, moving the driven clock on by one watchdog period whenever
    // nothing happens for a moment.
    bool AwaitTicking(const std::function<bool()>& pred, int ticks = 10)
    {
        for (int i = 0; i < ticks; ++i) {
            if (loop.RunUntil(pred, 200))
                return true;
            clock.Advance(1000);
        }
        return loop.RunUntil(pred, 200);
    }

    bool ConnectDirect(StandinSession& s)
    {
        return s.client->Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", "");
    }
    bool ReachCommandServer(StandinSession& s)
    {
        return ConnectDirect(s) && Await([&] { return s.notify.Count("OnConnected") == 1; });
    }
    void Login(StandinSession& s, const std::string& user, const std::string& password,
               const std::string& domain = CStandinHarness::DemoDomain())
    {
        s.client->Login(user, password, domain, harness.VersionText(), "");
    }
    bool SignIn(StandinSession& s, const std::string& user) { return SignIn(*s.client, s.notify, user); }
    // A client made elsewhere, whose events reach notify: signed in as the
    // demo user once the server has sent the user's own record.
    bool SignIn(IKVMTC2S& client, RecordingNotify& notify, const std::string& user)
    {
        const CDemoAccount account = CStandinHarness::Demo(user);
        if (!client.Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", ""))
            return false;
        if (!Await([&] { return notify.Count("OnConnected") == 1; }))
            return false;
        client.Login(account.username, account.password, CStandinHarness::DemoDomain(), harness.VersionText(), "");
        return Await([&] { return notify.Count("OnLogin") == 1 && notify.Count("OnLocalUserInfo") >= 1; });
    }

    static int IndexOf(const std::vector<std::string>& texts, const std::string& prefix)
    {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }

    CTestClock clock;
    CHeadlessLoop loop;
    CStandinHarness harness;
    std::vector<std::unique_ptr<StandinSession>> sessions;
};
