// The call scenarios between alice and bob signed in to the stand-in
// servers in this process, each with the real server client and the real
// session manager as the host of a session window whose call control is
// the real one over logged call panes: every command takes the way it
// takes in the program, through the manager's routing of the AV-call
// commands, the voice sub-commands and the peer packets, and the relays
// checked are those the server announced to each client.
#include <gtest/gtest.h>

#include <memory>

#include "CallScenarios.h"
#include "ImSessions.h"

namespace {

using namespace calltest;

constexpr std::uint16_t kPeerLinkSubcmd = 13;
// A sub-command the manager ignores: the markers that tell a side has
// handled everything its peer sent before.
constexpr std::uint16_t kMarkerSubcmd = 99;

// A session window of the manager: the call slots go to the user's call
// core, which outlives the window so that the test reads it afterwards.
class CCallWindow final : public IDlgMsg {
public:
    explicit CCallWindow(CCallCore& core) : m_core(core) {}

    void Release() override
    {
        // As the session window's release: a call or invitation ends.
        m_core.call.OnPeerOffline();
        delete this;
    }
    void OnVideoCallInvite() override { m_core.call.OnVideoCallInvite(); }
    void OnVideoCallAccept() override { m_core.call.OnVideoCallAccept(); }
    void OnVideoCallReject() override { m_core.call.OnVideoCallReject(); }
    void OnVideoCallHangup() override { m_core.call.OnVideoCallHangup(); }
    void OnPeerPacket(CCmdPacket& packet) override { DispatchPeerPacket(packet, m_core); }
    bool IsRemoteAVOpen() override { return m_core.HasRemote(); }
    bool IsVideoCallPending() override { return m_core.call.IsVideoCallPending(); }
    void OnChatMessage(CCmdPacket&) override {}
    wxWindow* GetWnd() override { return nullptr; }
    void OnFileOffer(CCmdPacket&) override {}
    void OnFileAccept(CCmdPacket&) override {}
    void OnFileReject(CCmdPacket&) override {}
    void OnFileStop(CCmdPacket&) override {}
    void OnDataOffer(CCmdPacket&) override {}
    void OnDataStop(CCmdPacket&) override {}
    void SetPeerImage(const std::wstring&) override {}
    void ShowOfflineMessage(std::uint32_t, const std::string&) override {}
    void OnAudioCallInvite() override { m_core.call.OnAudioCallInvite(); }
    void OnAudioCallAccept() override { m_core.call.OnAudioCallAccept(); }
    void OnAudioCallReject() override { m_core.call.OnAudioCallReject(); }
    void OnAudioCallHangup() override { m_core.call.OnAudioCallHangup(); }
    void SendFile() override {}
    bool StartVideoCall() override { return m_core.call.StartVideoCall(); }
    void SetMediaFileMode(bool on) override { m_core.call.SetMediaFileMode(on); }
    bool StartAudioCall() override { return m_core.call.StartAudioCall(); }
    void AddReceivers(std::list<tagUserInfo>&) override {}
    void StartDesktopShare(bool) override {}
    void RecordVoiceMail() override {}
    void SendOrgFile(const std::wstring&) override {}
    void SetPeerStatus(std::uint8_t) override {}
    void OnPeerOffline() override { m_core.call.OnPeerOffline(); }
    void OnFileServerReply(CCmdPacket&) override {}
    void OnOfflineFileNotice(CCmdPacket&) override {}

private:
    CCallCore& m_core;
};

// A user whose manager makes call windows; the user data is looked at
// before the manager gets it: the markers, and the peer-to-peer link
// set-up that the main window would hand its link manager.
class CCallUser : public CImUser {
public:
    explicit CCallUser(IThreadLoop& loop)
        : CImUser(loop, [this](IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo&, bool) {
              core = std::make_unique<CCallCore>(notify, peer.userid);
              return new CCallWindow(*core);
          })
    {
    }
    // The windows go before the cores they call.
    ~CCallUser() { imc.Stop(); }
    CCallUser(const CCallUser&) = delete;
    CCallUser& operator=(const CCallUser&) = delete;

    void OnUserData(std::uint32_t fromuid, CCmdPacket& packet) override
    {
        const std::uint16_t subcmd = packet.GetAttribUS("subcmd");
        if (subcmd == kMarkerSubcmd) {
            lastMarker = packet.GetAttribUL("marker");
            return;
        }
        if (subcmd == kPeerLinkSubcmd) {
            ++peerLinks;
            return;
        }
        CImUser::OnUserData(fromuid, packet);
    }

    std::unique_ptr<CCallCore> core;
    std::uint32_t lastMarker = 0;
    int peerLinks = 0;
};

class CallControlStandin : public ImSessions {
protected:
    void SetUp() override
    {
        ImSessions::SetUp();
        for (auto [user, name] : {std::pair{&alice, "alice"}, std::pair{&bob, "bob"}}) {
            m_users.push_back(std::make_unique<CCallUser>(loop));
            *user = m_users.back().get();
            ASSERT_TRUE(SignIn(**user, name)) << name;
            ASSERT_TRUE(Pump([u = *user] { return u->imc.IsFriendListComplete(); })) << name;
        }
    }
    void TearDown() override
    {
        m_users.clear();
        ImSessions::TearDown();
    }

    // Fresh windows with each other, as after a double click on the friend.
    void OpenWindows()
    {
        for (auto [u, peer] : {std::pair{alice, bob}, std::pair{bob, alice}}) {
            if (u->imc.FindSessionWindow(peer->Uid()))
                u->imc.CloseDlgMsg(peer->Uid());
        }
        Settle();
        for (auto [u, peer] : {std::pair{alice, bob}, std::pair{bob, alice}})
            ASSERT_TRUE(u->imc.OpenSessionWindow(peer->Uid(), true));
    }

    // Markers both ways, until a round changes neither side: whatever the
    // last step set off, and the answers to it, has been handled.
    void Settle()
    {
        auto state = [this] {
            std::size_t n = 0;
            for (CCallUser* u : {alice, bob})
                n = n * 1000 + (u->core ? u->core->log.size() + u->core->asks.log.size() : 0);
            return n;
        };
        for (int round = 0; round < 8; ++round) {
            const std::size_t before = state();
            for (auto [from, to] : {std::pair{alice, bob}, std::pair{bob, alice}}) {
                CCmdPacket p;
                p.PutAttribUS("subcmd", kMarkerSubcmd);
                p.PutAttribUL("marker", ++m_marker);
                from->client->SendUserData(to->Uid(), p);
                const std::uint32_t want = m_marker;
                ASSERT_TRUE(Pump([to, want] { return to->lastMarker == want; })) << want;
            }
            if (state() == before)
                return;
        }
        FAIL() << "the sides never came to rest";
    }

    CCallCore& Core(char side) { return *(side == 'A' ? alice : bob)->core; }

    // The address of the relay the server announced to alice.
    std::string AnnouncedRelay()
    {
        tagMCU_ITEM mcu;
        static_cast<IDlgMsgNotify&>(alice->imc).GetFirstSendMCU(mcu.ip0, mcu.ip1, mcu.ip2, mcu.port);
        return std::to_string(mcu.ip0);
    }

    CCallUser* alice = nullptr;
    CCallUser* bob = nullptr;

private:
    std::vector<std::unique_ptr<CCallUser>> m_users;
    std::uint32_t m_marker = 0;
};

// The fixture as the scenario runner sees it.
struct CStandinPair {
    std::function<CCallCore&(char)> core;
    std::function<void()> settle;
    CCallCore& Core(char c) { return core(c); }
    void Settle() { settle(); }
};

TEST_F(CallControlStandin, ScenariosThroughTheSessionManagersAndTheServer)
{
    const std::string relay = AnnouncedRelay();
    ASSERT_NE(relay, "0") << "the server announced no relay";
    for (const tagScenario& row : Scenarios()) {
        OpenWindows();
        if (HasFatalFailure())
            return;
        CStandinPair pair{[this](char c) -> CCallCore& { return Core(c); }, [this] { Settle(); }};
        CheckScenario(pair, row, relay);
        if (HasFatalFailure())
            return;
    }
}

// The window going in a call: the manager releases it, the peer's pane
// closes on the hang-up the release sends.
TEST_F(CallControlStandin, ReleasingTheWindowInACallHangsUpAtThePeer)
{
    for (const char* kind : {"video", "voice"}) {
        SCOPED_TRACE(kind);
        OpenWindows();
        Act(Core('A'), kind);
        Settle();
        Act(Core('B'), std::string("accept ") + kind);
        Settle();
        ASSERT_NE(Core('B').paneType, 0);
        alice->imc.CloseDlgMsg(bob->Uid());
        Settle();
        EXPECT_EQ(alice->imc.FindSessionWindow(bob->Uid()), nullptr);
        EXPECT_TRUE(Has(Core('A').log, std::string(kind) == "video" ? "sends HANGUP_AVCALL" : "sends sub 11"));
        EXPECT_EQ(Core('B').paneType, 0);
        EXPECT_TRUE(Has(Core('B').log, "pane closed"));
    }
}

// With the direct way blocked (the server passes no link set-up between
// the two) the call is made all the same and each side follows the relay
// the other's senders reached; without the block the set-up passes.
TEST_F(CallControlStandin, DirectWayWithheldTheCallTakesTheAnnouncedRelays)
{
    const std::string relay = AnnouncedRelay();
    for (bool withheld : {false, true}) {
        SCOPED_TRACE(withheld ? "withheld" : "passed");
        if (withheld)
            harness.WithholdPeerLink(Uid("alice"), Uid("bob"));
        OpenWindows();
        bob->peerLinks = alice->peerLinks = 0;
        // What each side's link manager sends as the call's receivers start.
        for (auto [from, to] : {std::pair{alice, bob}, std::pair{bob, alice}}) {
            CCmdPacket p;
            p.PutAttribUS("subcmd", kPeerLinkSubcmd);
            from->client->SendUserData(to->Uid(), p);
        }
        for (const char* step : {"A video", "B accept video", "A reaches relay", "B reaches relay"}) {
            Act(Core(step[0]), step + 2);
            Settle();
        }
        EXPECT_EQ(bob->peerLinks, withheld ? 0 : 1);
        EXPECT_EQ(alice->peerLinks, withheld ? 0 : 1);
        for (char side : {'A', 'B'}) {
            EXPECT_EQ(Core(side).paneType, 1) << side;
            EXPECT_TRUE(Has(Core(side).log, "receive 1 audio relay 0")) << side;
            EXPECT_TRUE(Has(Core(side).log, "audio relay " + relay)) << side;
            EXPECT_TRUE(Has(Core(side).log, "video relay " + relay)) << side;
        }
    }
}

}  // namespace
