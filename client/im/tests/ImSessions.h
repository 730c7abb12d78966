#pragma once
// The fixture of the session manager's tests against the stand-in servers
// in this process: each user with the real server client, a recording host,
// recording session windows and a real tqa.db, the headless loop as
// user-interface loop.
#include <gtest/gtest.h>
#include <wx/init.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ImUser.h"
#include "RecordingClient.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"
#include "ui/Gdi.h"

// One binary includes this once: its helpers stay inside it.
namespace {

// The file-type icons read the cabinet marks through wx's picture decoders,
// which need wx's base initialised but no display.
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_init = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

std::uint32_t Uid(const std::string& name)
{
    return CStandinHarness::Demo(name).uid;
}

CCmdPacket ChatLine(const std::string& text, const std::string& msgtype = "")
{
    CCmdPacket p;
    p.PutAttrib("msg", text);
    p.PutAttrib("fontface", PW2A(L"宋体"));
    p.PutAttribUL("fontsize", 10);
    p.PutAttribUL("fontcolor", 0xFF);
    p.PutAttribUL("fontflags", 1);
    if (!msgtype.empty())
        p.PutAttrib("msgtype", msgtype);
    return p;
}

// A line at the frame cap is one answer to its receiver: the server's
// queue of unsent answers, at which it drops a slow reader, holds it.
CStandinSettings SessionSettings()
{
    CStandinSettings settings = CStandinHarness::TestSettings();
    settings.writeQueueCloseBytes = 2ull * settings.maxFrameLength;
    return settings;
}

class ImSessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentThreadLoop(&loop);
        ASSERT_TRUE(harness.Start()) << harness.LastError();
    }
    void TearDown() override
    {
        users.clear();
        loop.RunPending();
        SetCurrentThreadLoop(nullptr);
        harness.Stop();
    }

    CImUser& NewUser()
    {
        users.push_back(std::make_unique<CImUser>(loop));
        return *users.back();
    }
    bool SignIn(CImUser& u, const std::string& name)
    {
        return SignInClient(
            *u.client, harness, name, [&](const auto& until) { return Pump(until); }, [&] { return u.connected; },
            [&] { return u.signedIn; });
    }
    // Signed in, the friend list complete.
    CImUser& SignedIn(const std::string& name)
    {
        CImUser& u = NewUser();
        EXPECT_TRUE(SignIn(u, name)) << name;
        EXPECT_TRUE(u.started) << name;
        EXPECT_TRUE(Pump([&] { return u.imc.IsFriendListComplete(); })) << name;
        return u;
    }
    bool Pump(const std::function<bool()>& until, std::uint32_t ms = 5000) { return loop.RunUntil(until, ms); }
    // Nothing more happens for a while: the server's answers of a request
    // come within it.
    bool StaysTrue(const std::function<bool()>& holds)
    {
        return !loop.RunUntil([&] { return !holds(); }, 300);
    }

    // from sends a marker line to to and waits for it: whatever from's
    // connection carried before it has been handled by to.
    void Marker(CImUser& from, CImUser& to, const std::string& text)
    {
        CCmdPacket p = ChatLine(text, "autoreply");
        from.imc.SendChatMessage(to.Uid(), p);
        ASSERT_TRUE(Pump([&] { return LastChat(to, from.Uid()) == text; })) << text;
    }
    static std::string LastChat(const CImUser& u, std::uint32_t peer)
    {
        const CWindowRecord* w = u.windows.For(peer);
        return w && !w->chats.empty() ? w->chats.back().GetAttrib("msg") : std::string();
    }
    static int AutoReplies(const CImUser& u, std::uint32_t peer)
    {
        int n = 0;
        for (std::size_t i = 0; i < u.windows.Count(); ++i)
            if (u.windows.At(i).peer.userid == peer)
                for (const CCmdPacket& p : u.windows.At(i).chats)
                    n += p.GetAttrib("msgtype") == "autoreply" && p.GetAttrib("msg").rfind("marker", 0) != 0 ? 1 : 0;
        return n;
    }
    void SetStatus(CImUser& u, std::uint8_t status)
    {
        u.client->UpdateUserStatus(status);
        ASSERT_TRUE(Pump([&] { return u.host.self.status == status; }));
    }

    CTestClock clock;
    CHeadlessLoop loop;
    CStandinHarness harness{SessionSettings()};
    std::vector<std::unique_ptr<CImUser>> users;
};

}  // namespace
