// Two sides' desktop sessions over the media transport's real file channels
// and the stand-in relay in this process, with the real libvncserver and
// libvncclient of the VNC layer: the screen is a picture and the sharer's
// input a recorder. The viewer's framebuffer equals the picture; a repeated
// relay answer resumes the viewer instead of making another; input reaches
// the sharer only with remote control; invitations that are not the VNC
// layer's are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DesktopSides.h"
#include "TransferSides.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

using nettest::kLoopback;
using transfertest::CSideFactory;
using namespace desktoptest;

// The two uids name the ends of every share here: A shares its screen, B views it. The relay
// endpoint is opened under A's uid.
constexpr std::uint32_t kUidA = 2001;
constexpr std::uint32_t kUidB = 2002;
constexpr int kW = 256;
constexpr int kH = 160;

class DesktopSessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager and the relay must be up before a session is made, since the relay's port
        // goes into the ring that both sides are given below.
        local = CreateLocalMcuMgr(0);
        ASSERT_NE(local, nullptr);
        std::string error;
        ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
        port = relay.OpenEndpoint(1, kUidA);
        ASSERT_NE(port, 0);
        // Each side points at the other, so the link has to be made in both directions before the
        // first invitation.
        a.peer = &b;
        b.peer = &a;
        // Both rings hold the same single relay, so there is no second one to move to; the
        // two-relay fixture below replaces them.
        a.ring = b.ring = {tagMCU_ITEM{kLoopback, 0, 0, port}};
        vnc.screen->w = kW;
        vnc.screen->h = kH;
        vnc.screen->px = kvvnc::test::Blocks(kW, kH, 1);
    }
    void TearDown() override
    {
        // Sessions are closed before they are destroyed, and both before the relay stops. The null
        // checks matter because this also runs after a failed SetUp, after a test that never
        // invited, and after EndShare has already reset both pointers.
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
        // The sender has to come first: its Create leaves the channel, the control flag and the
        // start data in a, and the receiver is built from exactly these.
        send = std::make_unique<CDesktopSendSession>(a, loop, vnc, factory);
        // The key is the address of the notify base, which can differ from the address of the
        // session itself, hence the cast. The entry stands before Create runs.
        factory.channels[static_cast<IFileSenderNotify*>(send.get())] = send.get();
        a.send = send.get();
        ASSERT_TRUE(send->Create(kUidB, control));
        ASSERT_NE(a.callChannel, 0u);
        EXPECT_EQ(a.callCtrl, control);
        recv = std::make_unique<CDesktopRecvSession>(b, loop, a.callChannel, a.callCtrl, vnc, factory);
        factory.channels[static_cast<IFileReceiverNotify*>(recv.get())] = recv.get();
        // Ties the receiver to the sender as the source for a direct connection.
        factory.directSources[static_cast<IFileReceiverNotify*>(recv.get())] = send.get();
        b.recv = recv.get();
        ASSERT_TRUE(recv->Create(kUidA, a.callData.data(), static_cast<int>(a.callData.size()), "198.51.100.9"));
    }

    // Ends the share of one row of a table, so that the next row starts
    // with no sessions, no viewer and no channels in the factory's slots.
    void EndShare()
    {
        // Same order as in TearDown: close both, then destroy both.
        recv->Close();
        send->Close();
        recv.reset();
        send.reset();
        // ViewerShows takes a null viewer as "not there yet"; a pointer left from the last row
        // would make it look at the wrong viewer.
        vnc.viewer = nullptr;
        // The keys are addresses of sessions that are now gone, and a later session may be
        // allocated at the same address.
        factory.channels.clear();
        factory.directSources.clear();
    }

    // Polls until the viewer's whole framebuffer equals px, pixel for pixel, at the full 256 by
    // 160. It can't be used once a smaller area is shared.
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
    // Runs the loop until pred holds or the time is up. A pred that is never true turns it into a
    // plain delay during which the loop still works.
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
        // EndShare leaves the recorded texts and messages alone, so each row clears them;
        // otherwise the exact comparisons below would also see the previous row's entries.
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
        // Comparing with a one-element list also fails when the text is reported twice.
        EXPECT_EQ(a.texts, std::vector<std::wstring>{row.senderText});
        EXPECT_EQ(b.texts, std::vector<std::wstring>{row.receiverText});
        EXPECT_EQ(recv->ViewersMade(), 1);
        EndShare();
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
        // Counted at once after the repeated answer, without running the loop: the resume happens
        // inside OnSdp.
        EXPECT_EQ(recv->Resumes(), 1);
        {
            // The picture and its dirty flag change together under the screen's mutex.
            std::lock_guard lock(vnc.screen->mutex);
            // The new picture must differ from the one already shown, or the wait below would pass
            // on the old frame. The last argument goes from 1 to 5 in the first row and from 5 to
            // 4 in the second.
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
            // One pointer event and one key were sent, so at least two must arrive.
            EXPECT_TRUE(testing_wait([&] { return vnc.input->Count() >= 2; }));
        } else {
            // That nothing arrives can only be seen by waiting; the result is ignored because this
            // pred never holds.
            testing_wait([] { return false; }, 300);
            EXPECT_EQ(vnc.input->Count(), 0u);
        }
        EndShare();
    }
}

TEST_F(DesktopSessions, TheSamePublicAddressTriesTheDirectWayFirstAnotherAsksForTheRelayAtOnce)
{
    struct Row {
        const char* note;
        // Compared with the caller's address that Invite hands to Create: equal in the first row,
        // different in the second.
        std::string ownNat;
        bool direct;
    } rows[] = {{"behind one public address", "198.51.100.9", true}, {"another address", "203.0.113.7", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        b.natIp = row.ownNat;
        b.sent.clear();
        factory.attempts.clear();
        Invite(false);
        send->OnAccept();
        recv->Start();
        // Read straight after Start, before the loop runs again, so this and the next check show
        // the receiver's first choice and not a later fallback.
        const bool tried =
            std::find(factory.attempts.begin(), factory.attempts.end(), "p2p-tcp") != factory.attempts.end();
        EXPECT_EQ(tried, row.direct);
        EXPECT_EQ(!b.sent.empty() && b.sent.front() == peermsg::kDesktopAck, !row.direct) << "desktop_ack at once";
        // No direct way in this process: either way the relay carries it.
        EXPECT_TRUE(ViewerShows(vnc.screen->px));
        EndShare();
    }
}

TEST_F(DesktopSessions, TheShareAreaReachesTheServerThroughTheSession)
{
    Invite(false);
    send->OnAccept();
    recv->Start();
    ASSERT_TRUE(ViewerShows(vnc.screen->px));
    IShareAreaTarget& area = *send;
    area.SetFullScreen(false);
    area.SetRegionShare(true);
    // The arguments are edges: left 16, top 32, right 144, bottom 96. The crop below takes a
    // corner and a size instead, so it is 144 - 16 = 128 wide and 96 - 32 = 64 high.
    area.SetRegion(16, 32, 144, 96);
    int l = 0, t = 0, r = 0, bottom = 0;
    area.GetRegion(l, t, r, bottom);
    EXPECT_EQ(l, 16);
    EXPECT_EQ(t, 32);
    EXPECT_EQ(r, 144);
    EXPECT_EQ(bottom, 96);
    EXPECT_TRUE(area.IsRegionShare());
    const auto crop = kvvnc::test::Crop(vnc.screen->px, kW, kvvnc::Area{16, 32, 128, 64});
    // A predicate of its own, since ViewerShows insists on the full screen size.
    EXPECT_TRUE(testing_wait(
        [&] {
            std::vector<std::uint32_t> got;
            int w = 0, h = 0;
            return vnc.viewer->core.Snapshot(got, w, h) && w == 128 && h == 64 && got == crop;
        },
        8000))
        << "the viewer follows the new size";
}

TEST_F(DesktopSessions, NothingIsServedBeforeTheShareIsAccepted)
{
    Invite(true);
    // The receiver starts while OnAccept is still held back, the reverse of the other tests.
    recv->Start();
    testing_wait([] { return false; }, 2500);
    ASSERT_NE(vnc.viewer, nullptr) << "the link came up";
    // The viewer exists, so the zero comes from the missing acceptance and not from a link that
    // failed.
    EXPECT_EQ(vnc.viewer->core.Updates(), 0u);
    send->OnAccept();
    EXPECT_TRUE(ViewerShows(vnc.screen->px));
}

TEST_F(DesktopSessions, InvitationsWithoutTheLayersStartDataAreRefused)
{
    // A good invitation supplies the start data that the cases below damage one way each: absent,
    // wrong first four bytes, too long, too short.
    Invite(false);
    struct Case {
        const char* note;
        std::string data;
    } cases[] = {{"none", ""},
                 {"another tag", "XXXX" + a.callData.substr(4)},
                 {"one byte more", a.callData + "!"},
                 {"one byte less", a.callData.substr(0, a.callData.size() - 1)}};
    for (const auto& c : cases) {
        // The next channel number keeps this receiver apart from the one Invite has already made.
        CDesktopRecvSession other(b, loop, a.callChannel + 1, false, vnc, factory);
        EXPECT_FALSE(other.Create(kUidA, c.data.empty() ? nullptr : c.data.data(), static_cast<int>(c.data.size()),
                                  "198.51.100.9"))
            << c.note;
        other.Close();
    }
}

// Two relays on the rings; the time of the transports runs on the test
// clock (the VNC layer keeps real time).
class DesktopSessionsTwoRelays : public DesktopSessions {
protected:
    void SetUp() override
    {
        // The base goes first because its port is the first entry of the new ring.
        DesktopSessions::SetUp();
        std::string error;
        ASSERT_TRUE(second.Start(CRelaySettings(), error)) << error;
        port2 = second.OpenEndpoint(1, kUidA);
        ASSERT_NE(port2, 0);
        a.ring = b.ring = {tagMCU_ITEM{kLoopback, 0, 0, port}, tagMCU_ITEM{kLoopback, 0, 0, port2}};
    }
    void TearDown() override
    {
        // The sessions end here, before the second relay they may have moved to is stopped.
        DesktopSessions::TearDown();
        second.Stop();
    }
    // Moves the test clock on by 2 at each check; with testing_wait alone the transports' time
    // would stand still.
    bool Creep(const std::function<bool()>& pred, std::uint32_t timeoutMs)
    {
        return testing_wait(
            [&] {
                clock.Advance(2);
                return pred();
            },
            timeoutMs);
    }

    CStandinRelay second;
    std::uint16_t port2 = 0;
    CTestClock clock;
};

TEST_F(DesktopSessionsTwoRelays, WhenTheRelayFallsSilentTheViewerIsResumedOverTheNextWithOneConnectionText)
{
    a.mode = b.mode = 2;
    Invite(false);
    send->OnAccept();
    recv->Start();
    // One update is enough here; the full picture is compared after the move.
    ASSERT_TRUE(Creep([&] { return vnc.viewer && vnc.viewer->core.Updates() > 0; }, 10000));
    EXPECT_EQ(send->GetMCU().port, port);
    // Silenced before the picture changes, so the new picture can't come through the first relay
    // and its arrival proves the move.
    relay.SetSilent(true);
    {
        std::lock_guard lock(vnc.screen->mutex);
        vnc.screen->px = kvvnc::test::Blocks(kW, kH, 2);
        vnc.screen->dirty = true;
    }
    const auto shows = [&] {
        std::vector<std::uint32_t> got;
        int w = 0, h = 0;
        return vnc.viewer->core.Snapshot(got, w, h) && got == vnc.screen->px;
    };
    // Each round jumps the clock by 181000, then lets the transports react in small steps. Up to
    // eight rounds are allowed, and the loop ends as soon as the new picture is there.
    for (int round = 0; round < 8 && !shows(); ++round) {
        clock.Advance(181000);
        Creep(shows, 2000);
    }
    EXPECT_TRUE(shows()) << "the picture after the move";
    EXPECT_EQ(send->GetMCU().port, port2) << "the sender walked on to the second relay";
    EXPECT_EQ(recv->ViewersMade(), 1);
    // At least one, not exactly one, as several rounds may be needed before the picture arrives.
    EXPECT_GE(recv->Resumes(), 1);
    EXPECT_EQ(b.texts.size(), 1u) << "one connection text";
    EXPECT_EQ(a.viewerClosed + b.viewerClosed, 0);
}

}  // namespace
