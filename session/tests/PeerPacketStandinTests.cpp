// Two real server clients, alice and bob, signed in to the stand-in servers
// in this process, each behind a thin host of the session contract: every
// packet alice's session sends through her host reaches bob's side with the
// same values, sub-command by sub-command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NullDlgMsgNotify.h"
#include "PeerPacketRecords.h"
#include "PeerPacketRows.h"
#include "StandinFixture.h"
#include "UserDataHost.h"
#include "interfaces/IDlgMsg.h"

namespace {

using peertest::RecordingTarget;

// The send path of a session manager, the voice sub-commands with it (as
// user data without attributes). The rest of the contract answers nothing.
class ThinHost : public UserDataHost<NullDlgMsgNotify> {
public:
    // m_client is a reference to the owner's pointer, not a copy of it. Side builds its host while
    // client is still null and SetUp assigns the client afterwards, so a copy would stay null for
    // the whole test. The pointer variable therefore has to outlive the host.
    explicit ThinHost(IKVMTC2S*& client) : m_client(client) {}

    bool PutAudioCall(std::uint32_t peer) override { return SendEmpty(peer, DLGMSG_SUBCMD_AUDIO_INVITE); }
    bool HangupAudioCall(std::uint32_t peer) override { return SendEmpty(peer, DLGMSG_SUBCMD_AUDIO_HANGUP); }
    // The contract gives accept and reject no result, so whether the send worked is dropped here;
    // a test can see it just by the packet's arrival on the other side.
    void AcceptAudioCall(std::uint32_t peer) override { SendEmpty(peer, DLGMSG_SUBCMD_AUDIO_ACCEPT); }
    void RejectAudioCall(std::uint32_t peer) override { SendEmpty(peer, DLGMSG_SUBCMD_AUDIO_REJECT); }

private:
    // Read through the reference at each call, so the host follows client both when SetUp fills it
    // and when TearDown sets it back to null.
    IKVMTC2S* UserDataClient() override { return m_client; }
    // The packet holds no attributes of its own; the sub-command passed beside it is what the
    // receiving switch routes on.
    bool SendEmpty(std::uint32_t peer, std::uint16_t subcmd)
    {
        CCmdPacket p;
        return SendUserData(peer, subcmd, p);
    }

    IKVMTC2S*& m_client;
};

// The receiving host's routing by sub-command: 1 goes to the session's
// dispatcher, the others to the slots they name (written down here).
class RoutingNotify : public RecordingNotify {
public:
    // Kept apart from slots, so a test can check that a packet took the one way and left the other
    // untouched.
    RecordingTarget session;
    std::vector<std::string> slots;

    void OnUserData(std::uint32_t fromuid, CCmdPacket& p) override
    {
        // Recorded before the routing, so a packet whose sub-command no case matches still shows
        // up in Count.
        RecordingNotify::OnUserData(fromuid, p);
        switch (p.GetAttribUS("subcmd")) {
        case DLGMSG_SUBCMD_PEER_PACKET:
            DispatchPeerPacket(p, session);
            break;
        case DLGMSG_SUBCMD_FILE_OFFER: {
            const tagFileOffer o = ReadFileOffer(p);
            slots.push_back("OnFileOffer(" + std::to_string(o.filechannelid) + "," + o.filename + "," +
                            std::to_string(o.filelength) + ")");
            break;
        }
        case DLGMSG_SUBCMD_FILE_ACCEPT:
            // Accept, reject and stop carry the same single filechannelid, so one reader serves
            // all three and the sub-command alone tells them apart.
            slots.push_back("OnFileAccept(" + std::to_string(ReadFileChannelId(p)) + ")");
            break;
        case DLGMSG_SUBCMD_FILE_REJECT:
            slots.push_back("OnFileReject(" + std::to_string(ReadFileChannelId(p)) + ")");
            break;
        case DLGMSG_SUBCMD_FILE_STOP:
            slots.push_back("OnFileStop(" + std::to_string(ReadFileChannelId(p)) + ")");
            break;
        case DLGMSG_SUBCMD_DATA_OFFER: {
            const tagDataOffer o = ReadDataOffer(p);
            slots.push_back("OnDataOffer(" + std::to_string(o.datachannelid) + "," + std::to_string(o.datalength) +
                            ")");
            break;
        }
        case DLGMSG_SUBCMD_DATA_STOP:
            slots.push_back("OnDataStop(" + std::to_string(ReadDataChannelId(p)) + ")");
            break;
        case DLGMSG_SUBCMD_AUDIO_INVITE:
            slots.push_back("OnAudioCallInvite()");
            break;
        case DLGMSG_SUBCMD_AUDIO_ACCEPT:
            slots.push_back("OnAudioCallAccept()");
            break;
        case DLGMSG_SUBCMD_AUDIO_REJECT:
            slots.push_back("OnAudioCallReject()");
            break;
        case DLGMSG_SUBCMD_AUDIO_HANGUP:
            slots.push_back("OnAudioCallHangup()");
            break;
        default:
            break;
        }
    }
};

// The host refers to client in the same object, so a copied Side would send through the client of
// the Side it was copied from. Keep sides in place and pass them by reference or pointer.
struct Side {
    RoutingNotify notify;
    IKVMTC2S* client = nullptr;
    ThinHost host{client};
};

class PeerPacketStandin : public StandinTest {
protected:
    // Both clients exist before either signs in. A failed ASSERT here skips the test body, but
    // TearDown still runs, so it may meet clients that never signed in.
    void SetUp() override
    {
        StandinTest::SetUp();
        for (Side* s : {&alice, &bob})
            s->client = CreateKVClient(s->notify);
        ASSERT_TRUE(SignIn(alice, "alice"));
        ASSERT_TRUE(SignIn(bob, "bob"));
    }
    void TearDown() override
    {
        // Clients are released while their notify objects still live and before the base class
        // tears down its part. The null check covers a client that was not created.
        for (Side* s : {&alice, &bob})
            if (s->client)
                s->client->Release();
        alice.client = bob.client = nullptr;
        StandinTest::TearDown();
    }
    // This two-argument form hides the base's SignIn, hence the qualified call to reach it.
    bool SignIn(Side& s, const std::string& user) { return StandinTest::SignIn(*s.client, s.notify, user); }

    Side alice;
    Side bob;
};

TEST_F(PeerPacketStandin, EveryPeerPacketReachesThePeersDispatcherWithItsValues)
{
    const std::uint32_t bobId = CStandinHarness::Demo("bob").uid;
    std::vector<std::string> expected;
    for (const peertest::PeerRow& row : peertest::Rows()) {
        CCmdPacket p;
        row.write(p);
        // All rows are sent without waiting in between, so the comparison below also proves that
        // the order of sending is kept.
        alice.host.SendPeerPacket(bobId, p);
        expected.push_back(row.call);
    }
    // Waiting for "at least" lets a surplus call end the wait and fail the exact comparison below,
    // where "equal" could run into the time limit.
    ASSERT_TRUE(Await([&] { return bob.notify.session.calls.size() >= expected.size(); }))
        << bob.notify.session.calls.size();
    EXPECT_EQ(bob.notify.session.calls, expected);
    // Every packet came from alice, as the server stamps it.
    EXPECT_EQ(bob.notify.Count("OnUserData(" + std::to_string(CStandinHarness::Demo("alice").uid) + ",1)"),
              expected.size());
    // Nothing may come back to the sender as a peer packet.
    EXPECT_TRUE(alice.notify.session.calls.empty());
}

TEST_F(PeerPacketStandin, EverySubCommandReachesItsSlotWithItsValues)
{
    const std::uint32_t aliceId = CStandinHarness::Demo("alice").uid;
    // Called through the interface, so the overrides are reached by virtual dispatch, as a holder
    // of the contract alone would reach them.
    IDlgMsgNotify& host = bob.host;
    CCmdPacket offer, accept, reject, stop, data, dataStop;
    // 3000000000 is above 2147483647, the largest signed 32-bit value: an id kept as signed on the
    // way would come out as -1294967296.
    WriteFileOffer(offer, 3000000000u, "季度报告.xls", 123456);
    WriteFileAccept(accept, 3000000000u);
    WriteFileReject(reject, 2);
    WriteFileStop(stop, 3);
    WriteDataOffer(data, 4, 999);
    WriteDataStop(dataStop, 4);
    EXPECT_TRUE(host.SendFileOffer(aliceId, offer));
    EXPECT_TRUE(host.SendFileAccept(aliceId, accept));
    EXPECT_TRUE(host.SendFileReject(aliceId, reject));
    EXPECT_TRUE(host.SendFileStop(aliceId, stop));
    EXPECT_TRUE(host.SendDataOffer(aliceId, data));
    EXPECT_TRUE(host.SendDataStop(aliceId, dataStop));
    EXPECT_TRUE(host.PutAudioCall(aliceId));
    host.AcceptAudioCall(aliceId);
    host.RejectAudioCall(aliceId);
    EXPECT_TRUE(host.HangupAudioCall(aliceId));
    const std::vector<std::string> expected = {
        "OnFileOffer(3000000000,季度报告.xls,123456)",
        "OnFileAccept(3000000000)",
        "OnFileReject(2)",
        "OnFileStop(3)",
        "OnDataOffer(4,999)",
        "OnDataStop(4)",
        "OnAudioCallInvite()",
        "OnAudioCallAccept()",
        "OnAudioCallReject()",
        "OnAudioCallHangup()",
    };
    ASSERT_TRUE(Await([&] { return alice.notify.slots.size() >= expected.size(); })) << alice.notify.slots.size();
    EXPECT_EQ(alice.notify.slots, expected);
    EXPECT_TRUE(alice.notify.session.calls.empty());
}

}  // namespace
