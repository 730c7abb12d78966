// Two sides' desktop sessions over the media transport's real file channels
// and the stand-in relay in this process, with the real libvncserver and
// libvncclient of the VNC layer: the screen is a picture and the sharer's
// input a recorder. The viewer's framebuffer equals the picture; a repeated
// relay answer resumes the viewer instead of making another; input reaches
// the sharer only with remote control; invitations that are not the VNC
// layer's are refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesktopSessions.h"
#include "NullDlgMsgNotify.h"
#include "PeerPacketRecords.h"
#include "TransferSides.h"
#include "VncTestSupport.h"
#include "VncViewerCore.h"
#include "WinVNCImpl.h"
#include "base/HeadlessLoop.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

using nettest::kLoopback;
using transfertest::CSideFactory;

constexpr std::uint32_t kUidA = 2001;
constexpr std::uint32_t kUidB = 2002;
constexpr int kW = 256;
constexpr int kH = 160;

// The viewer without its window: the layer's engine.
class CHeadlessViewer final : public IVNCViewerDll {
public:
    explicit CHeadlessViewer(IVNCViewerDllNotify* n)
        : core(kvvnc::CVncViewerCore::Events{[n](const void* d, int len) { n->OnViewerData(d, len); },
                                             {},
                                             {},
                                             [n](const std::string&) { n->OnViewerClosed(); }})
    {
    }
    void Release() override { delete this; }
    void OnData(const void* d, int n) override { core.OnData(d, n); }
    void Resume() override { core.Resume(); }
    void SetViewOnly(bool on) override { core.SetViewOnly(on); }
    kvvnc::CVncViewerCore core;
};

class CTestVnc final : public IVncFactory {
public:
    IWinVNCDll* CreateServer(IWinVNCDllNotify* notify) override
    {
        return kvvnc::CreateWinVNCWith(notify, std::make_unique<kvvnc::test::CPatternSource>(screen),
                                       std::make_unique<kvvnc::test::CInputRecorder>(input));
    }
    IVNCViewerDll* CreateViewer(IVNCViewerDllNotify* notify) override
    {
        viewer = new CHeadlessViewer(notify);
        return viewer;
    }
    std::shared_ptr<kvvnc::test::CPatternSource::Shared> screen =
        std::make_shared<kvvnc::test::CPatternSource::Shared>();
    std::shared_ptr<kvvnc::test::CInputRecorder::Shared> input =
        std::make_shared<kvvnc::test::CInputRecorder::Shared>();
    CHeadlessViewer* viewer = nullptr;
};

class CDesktopSide : public NullDlgMsgNotify, public IDesktopOwner {
public:
    explicit CDesktopSide(IThreadLoop& loop) : m_loop(loop) {}

    IDlgMsgNotify& GetHost() override { return *this; }
    void SendPeerPacket(std::uint32_t, CCmdPacket& packet) override
    {
        sent.push_back(packet.GetAttrib("msgtype"));
        m_loop.Post([this, packet] {
            if (peer)
                peer->Deliver(packet);
        });
    }
    std::string GetNatIP() override { return natIp; }
    int GetDataTransMode() override { return mode; }
    int GetFirstRecvMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(0, a, b, c, p);
    }
    int GetNextRecvMCU(int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(i + 1, a, b, c, p);
    }
    int GetFirstSendMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(0, a, b, c, p);
    }
    int GetNextSendMCU(int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(i + 1, a, b, c, p);
    }

    void SendDesktopCall(std::uint32_t id, const std::string& data, bool ctrl) override
    {
        callChannel = id;
        callData = data;
        callCtrl = ctrl;
    }
    void ShowSystemText(const std::wstring& text) override { texts.push_back(text); }
    void OnDesktopViewerClosed() override { ++viewerClosed; }

    void Deliver(const CCmdPacket& packet)
    {
        const std::string type = packet.GetAttrib("msgtype");
        if (type == peermsg::kDesktopAck && send)
            send->OnAck();
        else if (type == peermsg::kDesktopSdp && recv) {
            lastSdp = ReadMCUAddress(packet);
            recv->OnSdp(lastSdp);
        }
    }

    CDesktopSide* peer = nullptr;
    std::vector<tagMCU_ITEM> ring;
    int mode = 2;
    std::string natIp = "203.0.113.7";
    CDesktopSendSession* send = nullptr;
    CDesktopRecvSession* recv = nullptr;
    std::vector<std::string> sent;
    std::vector<std::wstring> texts;
    int viewerClosed = 0;
    std::uint32_t callChannel = 0;
    std::string callData;
    bool callCtrl = false;
    tagMCU_ITEM lastSdp{};

private:
    int Ring(int index, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p)
    {
        if (ring.empty())
            return -1;
        index %= static_cast<int>(ring.size());
        const tagMCU_ITEM& m = ring[static_cast<std::size_t>(index)];
        a = m.ip0;
        b = m.ip1;
        c = m.ip2;
        p = m.port;
        return index;
    }
    IThreadLoop& m_loop;
};

class DesktopSessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        local = CreateLocalMcuMgr(0);
        ASSERT_NE(local, nullptr);
        std::string error;
        ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
        port = relay.OpenEndpoint(1, kUidA);
        ASSERT_NE(port, 0);
        a.peer = &b;
        b.peer = &a;
        a.ring = b.ring = {tagMCU_ITEM{kLoopback, 0, 0, port}};
        vnc.screen->w = kW;
        vnc.screen->h = kH;
        vnc.screen->px = kvvnc::test::Blocks(kW, kH, 1);
    }
    void TearDown() override
    {
        if (recv)
            recv->Close();
        if (send)
            send->Close();
        recv.reset();
        send.reset();
        relay.Stop();
        if (local)
            local->ReleaseConnections();
    }

    // Shares A's screen; B gets the invitation as the session window hands
    // it over.
    void Invite(bool control)
    {
        send = std::make_unique<CDesktopSendSession>(a, loop, vnc, factory);
        factory.channels[static_cast<IFileSenderNotify*>(send.get())] = send.get();
        a.send = send.get();
        ASSERT_TRUE(send->Create(kUidB, control));
        ASSERT_NE(a.callChannel, 0u);
        EXPECT_EQ(a.callCtrl, control);
        recv = std::make_unique<CDesktopRecvSession>(b, loop, a.callChannel, a.callCtrl, vnc, factory);
        factory.channels[static_cast<IFileReceiverNotify*>(recv.get())] = recv.get();
        factory.directSources[static_cast<IFileReceiverNotify*>(recv.get())] = send.get();
        b.recv = recv.get();
        ASSERT_TRUE(recv->Create(kUidA, a.callData.data(), static_cast<int>(a.callData.size()), "198.51.100.9"));
    }

    bool ViewerShows(const std::vector<std::uint32_t>& px, std::uint32_t timeoutMs = 20000)
    {
        return testing_wait(
            [&] {
                if (!vnc.viewer)
                    return false;
                std::vector<std::uint32_t> got;
                int w = 0, h = 0;
                return vnc.viewer->core.Snapshot(got, w, h) && w == kW && h == kH && got == px;
            },
            timeoutMs);
    }
    bool testing_wait(const std::function<bool()>& pred, std::uint32_t timeoutMs = 8000)
    {
        return ::WaitUntil(loop, pred, timeoutMs);
    }

    CHeadlessLoop loop;
    CScopedThreadLoop scoped{&loop};
    ILocalMcuMgr* local = nullptr;
    CStandinRelay relay;
    std::uint16_t port = 0;
    CDesktopSide a{loop};
    CDesktopSide b{loop};
    CSideFactory factory;
    CTestVnc vnc;
    std::unique_ptr<CDesktopSendSession> send;
    std::unique_ptr<CDesktopRecvSession> recv;
};

TEST_F(DesktopSessions, TheViewerShowsTheSharedScreenThroughTheRelayInEachMode)
{
    struct Row {
        const char* note;
        int mode;
        const wchar_t* senderText;
        const wchar_t* receiverText;
    } rows[] = {
        {"forced UDP", 0, L"通过UDP-MCU方式连接上对方的桌面通道", L"UDP中转连接上对方的桌面通道"},
        {"forced TCP", 1, L"通过TCP-MCU方式连接上对方的桌面通道", L"TCP中转连接上对方的桌面通道"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        a.mode = b.mode = row.mode;
        a.texts.clear();
        b.texts.clear();
        b.sent.clear();
        Invite(false);
        send->OnAccept();
        recv->Start();
        // Different public addresses: desktop_ack at once, no direct attempt.
        ASSERT_FALSE(b.sent.empty());
        EXPECT_EQ(b.sent.front(), peermsg::kDesktopAck);
        EXPECT_TRUE(ViewerShows(vnc.screen->px));
        EXPECT_EQ(a.texts, std::vector<std::wstring>{row.senderText});
        EXPECT_EQ(b.texts, std::vector<std::wstring>{row.receiverText});
        EXPECT_EQ(recv->ViewersMade(), 1);
        recv->Close();
        send->Close();
        recv.reset();
        send.reset();
        vnc.viewer = nullptr;
        factory.channels.clear();
        factory.directSources.clear();
    }
}

TEST_F(DesktopSessions, ARepeatedRelayAnswerResumesTheViewerAndInputNeedsRemoteControl)
{
    for (bool control : {false, true}) {
        SCOPED_TRACE(control ? "remote control" : "view only");
        vnc.input->events.clear();
        b.texts.clear();
        Invite(control);
        send->OnAccept();
        recv->Start();
        ASSERT_TRUE(ViewerShows(vnc.screen->px));
        // desktop_sdp once more with the relay in use: the same viewer goes on
        // over a new connection.
        recv->OnSdp(b.lastSdp);
        EXPECT_EQ(recv->Resumes(), 1);
        {
            std::lock_guard lock(vnc.screen->mutex);
            vnc.screen->px = kvvnc::test::Blocks(kW, kH, control ? 4 : 5);
            vnc.screen->dirty = true;
        }
        EXPECT_TRUE(ViewerShows(vnc.screen->px));
        EXPECT_EQ(recv->ViewersMade(), 1);
        EXPECT_EQ(b.texts.size(), 1u);
        // The viewer is view-only when the share is; the sharer drops input
        // even from a viewer that sends it.
        vnc.viewer->core.SetViewOnly(false);
        vnc.viewer->core.Pointer(12, 34, 1);
        vnc.viewer->core.Key('q', true);
        if (control) {
            EXPECT_TRUE(testing_wait([&] { return vnc.input->Count() >= 2; }));
        } else {
            testing_wait([] { return false; }, 300);
            EXPECT_EQ(vnc.input->Count(), 0u);
        }
        recv->Close();
        send->Close();
        recv.reset();
        send.reset();
        vnc.viewer = nullptr;
        factory.channels.clear();
        factory.directSources.clear();
    }
}

TEST_F(DesktopSessions, NothingIsServedBeforeTheShareIsAccepted)
{
    Invite(true);
    recv->Start();
    testing_wait([] { return false; }, 2500);
    ASSERT_NE(vnc.viewer, nullptr) << "the link came up";
    EXPECT_EQ(vnc.viewer->core.Updates(), 0u);
    send->OnAccept();
    EXPECT_TRUE(ViewerShows(vnc.screen->px));
}

TEST_F(DesktopSessions, InvitationsWithoutTheLayersStartDataAreRefused)
{
    Invite(false);
    struct Case {
        const char* note;
        std::string data;
    } cases[] = {{"none", ""},
                 {"another tag", "XXXX" + a.callData.substr(4)},
                 {"one byte more", a.callData + "!"},
                 {"one byte less", a.callData.substr(0, a.callData.size() - 1)}};
    for (const auto& c : cases) {
        CDesktopRecvSession other(b, loop, a.callChannel + 1, false, vnc, factory);
        EXPECT_FALSE(other.Create(kUidA, c.data.empty() ? nullptr : c.data.data(), static_cast<int>(c.data.size()),
                                  "198.51.100.9"))
            << c.note;
        other.Close();
    }
}

}  // namespace
