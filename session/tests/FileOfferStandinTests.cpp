// Files between two sessions' transfers, alice's and bob's, each behind a
// host that sends its user data through a real server client signed in to
// the stand-in servers in this process; the files travel through the
// stand-in relay (the server withholds the peer-to-peer set-up, and no
// peer-to-peer manager runs here). Offers, answers and stops go as the
// sub-commands they are; both sides' rows come and go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "FakeAskEntries.h"
#include "NullDlgMsgNotify.h"
#include "NullMsgViewActions.h"
#include "PeerPacketDispatcher.h"
#include "RingDlgMsgNotify.h"
#include "StandinFixture.h"
#include "TempFolder.h"
#include "TransferControl.h"
#include "UserDataHost.h"
#include "nettest/LoopbackPort.h"

namespace {

using nettest::kLoopback;

// One process keeps one registry of file channels, and both sides' channels
// of a transfer bear the same id: each side's channel takes the slot right
// before its transport is made (which keeps its channel from then on).
class SlotFactory : public IFileTransportFactory {
public:
    // The five creators differ only in the transport they ask for. In each, Take has to run before
    // the real factory is called, because the transport keeps whichever channel holds the slot at
    // that moment.
    IFileReceiver* CreateFileReceiverP2P(IFileReceiverNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        Take(n);
        return FileTransportFactory().CreateFileReceiverP2P(n, c, p);
    }
    IFileReceiver* CreateFileReceiverP2PTCP(IFileReceiverNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        Take(n);
        return FileTransportFactory().CreateFileReceiverP2PTCP(n, c, p);
    }
    IFileReceiver* CreateFileReceiverUDP(IFileReceiverNotify& n, std::uint32_t c, const tagMCU_ITEM& m) override
    {
        Take(n);
        return FileTransportFactory().CreateFileReceiverUDP(n, c, m);
    }
    IFileReceiver* CreateFileReceiverTCP(IFileReceiverNotify& n, std::uint32_t c, const tagMCU_ITEM& m,
                                         const tagAVProxy& p) override
    {
        Take(n);
        return FileTransportFactory().CreateFileReceiverTCP(n, c, m, p);
    }
    IFileSender* CreateFileSenderUDP(IFileSenderNotify& n, std::uint32_t c, const tagMCU_ITEM& m) override
    {
        Take(n);
        return FileTransportFactory().CreateFileSenderUDP(n, c, m);
    }
    IFileSender* CreateFileSenderTCP(IFileSenderNotify& n, std::uint32_t c, const tagMCU_ITEM& m,
                                     const tagAVProxy& p) override
    {
        Take(n);
        return FileTransportFactory().CreateFileSenderTCP(n, c, m, p);
    }

private:
    // A template because receivers and senders come with unrelated notify types. The cast finds
    // the channel behind the interface. A notify that is no CFileChannel gives null and is left
    // alone, and the transport is made all the same.
    template <class Notify>
    static void Take(Notify& notify)
    {
        if (auto* channel = dynamic_cast<CFileChannel*>(&notify)) {
            channel->ReleaseConnections();
            channel->Connect();
        }
    }
};

// What a view was told about its transfer rows: a history and the present state, kept apart so
// that a test can check both that a row once came and that it is gone now.
class Rows {
public:
    // Only grows. Removing a row leaves its line here, so comparing the whole vector also proves
    // that no second row was added.
    std::vector<std::string> log;
    // Keys of the rows up at the moment. Idle needs this to be empty.
    std::set<std::uint32_t> shown;
};

// Stands in for the window: it notes what the transfers show and answers their questions without a
// user. The asks are run by the real CMsgViewAsks over fake entries, so tests read open offers and
// logged links from `entries`.
class OfferView : public ITransferView, private NullMsgViewActions {
public:
    CMsgViewAsks& Asks() override { return asks; }
    void ShowSystemText(const std::wstring& text) override { texts.push_back(WCS2UTF8(text)); }
    // Logs the direction and the UTF-8 name, as in "send a.txt". The size is not kept.
    void AddRow(bool isSend, std::uint32_t key, const std::wstring& name, std::uint32_t) override
    {
        rows.shown.insert(key);
        rows.log.push_back(std::string(isSend ? "send " : "recv ") + WCS2UTF8(name));
    }
    void RemoveRow(std::uint32_t key) override { rows.shown.erase(key); }
    void UpdateRow(std::uint32_t, std::uint32_t done, double) override { lastDone = done; }
    // Both pickers answer false and leave their output arguments untouched, so a test has to pass
    // its paths in itself.
    bool PickFileToSend(std::wstring&) override { return false; }
    bool PickSavePath(const std::wstring&, std::wstring&, bool&) override { return false; }
    void PlaySystemSound() override { ++sounds; }
    std::uint32_t lastDone = 0;
    // Copies the bytes, replacing the message before. Tests take an empty `rich` as "nothing has
    // come yet", so they clear it before sending and send no empty message.
    void ShowRichMessage(const std::uint8_t* blob, std::size_t length) override { rich.assign(blob, blob + length); }
    bool IsReceiversShown() override { return false; }
    std::vector<std::uint32_t> ReceiverIds() override { return {}; }
    void SendOrgFile(const std::wstring& path) override { orgFiles.push_back(WCS2UTF8(path)); }

    // True when some logged line begins with the prefix. Giving rfind position 0 makes it try the
    // start of the line only, so "addlink 41" matches "addlink 411" but not "x addlink 41".
    bool Logged(const std::string& prefix) const
    {
        for (const std::string& line : entries.log)
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // Has to stay above `asks`: members are built in the order they are declared, and `asks` is
    // given this one.
    sessiontest::FakeAsks entries;
    CMsgViewAsks asks{entries, *this};
    Rows rows;
    std::vector<std::string> texts;
    std::vector<std::string> orgFiles;
    std::vector<std::uint8_t> rich;
    int sounds = 0;
};

// The session manager's part: sub-commands out as user data, and the user
// data of the peer to the transfers by sub-command.
class Side : public UserDataHost<RingDlgMsgNotify>, public RecordingNotify, public IPeerPacketTarget {
public:
    // --- the host of the transfers ---
    int GetDataTransMode() override { return mode; }
    std::wstring GetFileCacheFolder() override { return cache; }
    std::wstring GetReceiveFileFolder() override { return saved; }

    // --- the server client's user data ---
    void OnUserData(std::uint32_t fromuid, CCmdPacket& p) override
    {
        // Recorded before anything else, so that Count also sees user data that comes while there
        // is no control or whose sub-command is not handled below.
        RecordingNotify::OnUserData(fromuid, p);
        // There is no control while SetUp signs the sides in, nor once TearDown has dropped it.
        // User data coming then is recorded and goes no further.
        if (!control)
            return;
        switch (p.GetAttribUS("subcmd")) {
        // A peer packet holds a further message inside. The dispatcher unpacks it and calls back
        // into the On... methods of this object below.
        case DLGMSG_SUBCMD_PEER_PACKET:
            DispatchPeerPacket(p, *this);
            break;
        case DLGMSG_SUBCMD_FILE_OFFER:
            control->OnFileOffer(p);
            break;
        case DLGMSG_SUBCMD_FILE_ACCEPT:
            control->OnFileAccept(p);
            break;
        case DLGMSG_SUBCMD_FILE_REJECT:
            control->OnFileReject(p);
            break;
        case DLGMSG_SUBCMD_FILE_STOP:
            control->OnFileStop(p);
            break;
        case DLGMSG_SUBCMD_DATA_OFFER:
            control->OnDataOffer(p);
            break;
        case DLGMSG_SUBCMD_DATA_STOP:
            control->OnDataStop(p);
            break;
        default:
            break;
        }
    }

    // --- peer packets ---
    void OnFileAck(std::uint32_t id) override { control->OnFileAck(id); }
    // These forwards use `control` unchecked. They are reached through DispatchPeerPacket, which
    // OnUserData calls only after its own check.
    void OnFileSdp(const tagChannelSdp& sdp) override { control->OnFileSdp(sdp); }
    void OnFileOk(std::uint32_t id) override { control->OnFileOk(id); }
    void OnFileStart(std::uint32_t id) override { control->OnFileStart(id); }
    void OnDataAck(std::uint32_t id) override { control->OnDataAck(id); }
    void OnDataSdp(const tagChannelSdp& sdp) override { control->OnDataSdp(sdp); }
    void OnDataOk(std::uint32_t id) override { control->OnDataOk(id); }

    // Set by the fixture's SignIn and released by hand in its TearDown. It stays null if signing
    // in never got that far.
    IKVMTC2S* client = nullptr;
    std::unique_ptr<CTransferControl> control;
    OfferView view;
    // Both end in a slash, as SignIn sets them.
    std::wstring cache, saved;
    int mode = 2;

private:
    IKVMTC2S* UserDataClient() override { return client; }
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Text for a failure message: each path under the root, files with their size, as in
// "saved/x.bin:12305". The root has to exist, or the iterator throws.
std::string Listing(const std::string& root)
{
    std::string out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        out += e.path().string() + (e.is_regular_file() ? ":" + std::to_string(e.file_size()) : "") + " ";
    return out;
}

// Signs both sides in and gives each a control that sends through its own client. Tests call the
// controls directly and then run the loop until the other side has seen the effect, since what one
// side sends arrives only while the loop runs.
class FileOfferStandin : public StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        ASSERT_TRUE(SignIn(alice, "alice", folderA));
        ASSERT_TRUE(SignIn(bob, "bob", folderB));
        harness.WithholdPeerLink(aliceId, bobId);
        harness.WithholdPeerLink(bobId, aliceId);
        // Both sides know the relay by its address; each sends through its
        // own endpoint there.
        alice.ring = {tagMCU_ITEM{kLoopback, 0, 0, harness.RelayPort(aliceId)}};
        bob.ring = {tagMCU_ITEM{kLoopback, 0, 0, harness.RelayPort(bobId)}};
        // Port 0 is no endpoint to send to. Stopping here gives a plain failure instead of a
        // transfer that times out later.
        ASSERT_NE(alice.ring[0].port, 0);
        // Bob's status is asked for through a callback reading `bobStatus`, so a test can change
        // it between two sends. To bob, alice has status 1 throughout.
        alice.control = std::make_unique<CTransferControl>(
            alice, alice.view, loop, aliceId, bobId, [this] { return bobStatus; }, factory);
        bob.control = std::make_unique<CTransferControl>(
            bob, bob.view, loop, bobId, aliceId, [] { return std::uint8_t(1); }, factory);
    }
    // Both controls go before either client is released, so that whatever a control still does as
    // it ends finds its client there. The base class's servers go last.
    void TearDown() override
    {
        for (Side* s : {&alice, &bob})
            s->control.reset();
        // TearDown also runs after a SetUp that failed half-way. If alice could not sign in, bob
        // has no client yet.
        for (Side* s : {&alice, &bob})
            if (s->client)
                s->client->Release();
        StandinTest::TearDown();
    }
    // The folders are made first, and the client is stored in the side before signing in, so that
    // TearDown can release it even if signing in fails.
    bool SignIn(Side& s, const std::string& user, const CTempFolder& folder)
    {
        std::filesystem::create_directories(folder / "cache");
        std::filesystem::create_directories(folder / "saved");
        s.cache = UTF82WCS(folder / "cache/");
        s.saved = UTF82WCS(folder / "saved/");
        s.client = CreateKVClient(s);
        return StandinTest::SignIn(*s.client, s, user);
    }
    // Fills the file with repeatable noise that depends only on its size. The 32-bit product is
    // meant to wrap, and the top byte is taken because the low bits of such a generator repeat
    // quickly. For size 10 the seed starts at 21, becomes 1698996010, and the first byte is 101.
    std::wstring MakeFile(const std::string& name, std::size_t size)
    {
        std::string bytes(size, '\0');
        std::uint32_t seed = static_cast<std::uint32_t>(size) + 11;
        for (char& c : bytes) {
            seed = seed * 1103515245 + 12345;
            c = static_cast<char>(seed >> 24);
        }
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before its path is handed out.
        std::ofstream(folderA / name, std::ios::binary) << bytes;
        return UTF82WCS(folderA / name);
    }
    // The channel id of the offer bob's side holds open.
    std::uint32_t OfferAtBob()
    {
        // Gives the first open receive ask. The 0 returned when there is none is what the tests
        // wait to see change, so no offer in them may use channel 0.
        for (const auto& [type, param] : bob.view.entries.open)
            if (type == ASK_FILE_RECEIVED)
                return param;
        return 0;
    }
    // Needs both: no transfer left in the control and no row left in the view.
    bool Idle(Side& s) { return !s.control->HasTransfers() && s.view.rows.shown.empty(); }

    // Declared before the sides, and so destroyed after them: their controls are given this
    // factory.
    SlotFactory factory;
    std::uint8_t bobStatus = 1;
    CTempFolder folderA, folderB;
    Side alice, bob;
    const std::uint32_t aliceId = CStandinHarness::Demo("alice").uid;
    const std::uint32_t bobId = CStandinHarness::Demo("bob").uid;
};

TEST_F(FileOfferStandin, AnAcceptedFileArrivesWholeAndBothRowsGo)
{
    // Three blocks of 4096 and 17 bytes over, 12305 in all, so the file does not end on a block
    // boundary. The Chinese name has to survive the conversions between wide text and UTF-8 on
    // both sides.
    const std::wstring path = MakeFile("季度报告.bin", 3 * 4096 + 17);
    alice.control->SendFileTo(path);
    ASSERT_TRUE(alice.view.entries.FindAsk(ASK_FILE_SENT, 0));
    ASSERT_TRUE(Await([&] { return OfferAtBob() != 0; }));
    EXPECT_EQ(bob.view.sounds, 1);
    bob.control->AcceptFile(OfferAtBob());
    ASSERT_TRUE(AwaitTicking(
        [&] {
            // The controls are refreshed by hand on each poll.
            alice.control->Refresh();
            bob.control->Refresh();
            return bob.view.Logged("addlink 41");
        },
        30))
        << alice.view.lastDone << " " << bob.view.lastDone << " " << Listing(folderB.Path())
        << testing::PrintToString(bob.view.texts) << testing::PrintToString(alice.view.texts)
        << testing::PrintToString(alice.view.rows.log) << testing::PrintToString(bob.view.rows.log)
        << testing::PrintToString(alice.Texts()) << testing::PrintToString(bob.Texts());
    // A wait of its own, because the link in bob's view may be logged before both sides have
    // dropped their transfer and row.
    ASSERT_TRUE(AwaitTicking([&] { return Idle(alice) && Idle(bob); }, 10));
    EXPECT_EQ(ReadAll(folderB / "saved/季度报告.bin"), ReadAll(folderA / "季度报告.bin"));
    EXPECT_EQ(alice.view.rows.log, std::vector<std::string>{"send 季度报告.bin"});
    EXPECT_EQ(bob.view.rows.log, std::vector<std::string>{"recv 季度报告.bin"});
    EXPECT_FALSE(alice.view.entries.FindAsk(ASK_FILE_SENT, 0)) << "the offer's links closed";
}

TEST_F(FileOfferStandin, ARefusedOfferEndsOnBothSides)
{
    alice.control->SendFileTo(MakeFile("a.txt", 100));
    ASSERT_TRUE(Await([&] { return OfferAtBob() != 0; }));
    bob.control->RejectFile(OfferAtBob());
    ASSERT_TRUE(Await([&] { return !alice.control->HasTransfers(); }));
    // Not waited for: by the time alice has heard of the refusal, bob's side must have ended
    // already.
    EXPECT_FALSE(bob.control->HasTransfers());
    EXPECT_FALSE(alice.view.entries.FindAsk(ASK_FILE_SENT, 0));
    // A row belongs to a running transfer, and a refused offer never becomes one.
    EXPECT_TRUE(alice.view.rows.log.empty());
}

TEST_F(FileOfferStandin, EitherSideStopsARunningTransfer)
{
    for (bool senderStops : {true, false}) {
        SCOPED_TRACE(senderStops ? "the sender stops" : "the receiver stops");
        const std::string name = senderStops ? "s.bin" : "r.bin";
        alice.control->SendFileTo(MakeFile(name, 4096));
        ASSERT_TRUE(Await([&] { return OfferAtBob() != 0; }));
        const std::uint32_t id = OfferAtBob();
        // Stopped once the offer is accepted, whether or not the rows
        // are up yet.
        bob.control->AcceptFile(id);
        // No waiting between accepting and stopping, so the stop can meet the transfer in the
        // middle of its set-up.
        if (senderStops)
            alice.control->CancelFileSendByName(UTF82WCS(name));
        else
            bob.control->CancelFileRecvByName(UTF82WCS(name));
        ASSERT_TRUE(AwaitTicking([&] { return Idle(alice) && Idle(bob); }, 10));
        // Clears what may be left of this offer, or OfferAtBob could return the old id in the next
        // round.
        bob.view.entries.open.clear();
    }
}

}  // namespace

namespace {

TEST_F(FileOfferStandin, MessagesWithPicturesArriveUnchangedAndOversizedOffersAreRefused)
{
    // One block of 4096 exactly, one byte more, and 1 MiB, which is 256 such blocks.
    for (std::size_t size : {std::size_t{4096}, std::size_t{4097}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> blob(size);
        // i * 13 alone repeats every 256 bytes, which would make all blocks of 4096 alike. Adding
        // the block number tells them apart: byte 0 is 0, byte 4096 is 1. A lost or swapped block
        // therefore shows in the comparison.
        for (std::size_t i = 0; i < size; ++i)
            blob[i] = static_cast<std::uint8_t>(i * 13 + i / 4096);
        bob.view.rich.clear();
        alice.control->SendRichMessage(blob);
        ASSERT_TRUE(AwaitTicking([&] { return !bob.view.rich.empty(); }, 20));
        EXPECT_TRUE(bob.view.rich == blob);
        // data_ok lets the sender go.
        ASSERT_TRUE(Await([&] { return alice.Count("OnUserData(1002,1)") > 0; }));
    }
    // An offer above what a message may hold is answered with a stop.
    const std::size_t stopsBefore = alice.Count("OnUserData(1002,7)");
    CCmdPacket offer;
    offer.PutAttribUL("datachannelid", 4242);
    // One byte over 32 MiB: 33554433. The offer is made by hand and given straight to bob's
    // control, so alice has no such transfer, yet the stop still travels to her through the
    // server.
    offer.PutAttribUL("datalength", (32u << 20) + 1);
    bob.control->OnDataOffer(offer);
    ASSERT_TRUE(Await([&] { return alice.Count("OnUserData(1002,7)") > stopsBefore; }));
}

TEST_F(FileOfferStandin, ASecondOfferOfTheSameNameReplacesTheFirstUntold)
{
    alice.control->SendFileTo(MakeFile("same.txt", 10));
    ASSERT_TRUE(Await([&] { return OfferAtBob() != 0; }));
    const std::uint32_t first = OfferAtBob();
    // The sender sends the same name again only once the first is gone.
    EXPECT_FALSE(alice.control->SendFileDirect(UTF82WCS(folderA / "same.txt")));
    alice.control->CancelFileSendByName(L"same.txt");
    ASSERT_TRUE(Await([&] { return !bob.control->HasTransfers(); }));
    // Forgets the cancelled offer, so that the check on OfferAtBob below can only be met by the
    // offers made by hand.
    bob.view.entries.open.clear();
    const std::size_t stops = alice.Count("OnUserData(1002,5)");
    CCmdPacket again;
    again.PutAttribUL("filechannelid", first + 1);
    again.PutAttrib("filename", "same.txt");
    again.PutAttribUL("filelength", 10);
    bob.control->OnFileOffer(again);
    // The very same offer twice, then one of the same name on another channel: both kinds of
    // repeat have to leave a single session.
    bob.control->OnFileOffer(again);
    CCmdPacket other = again;
    other.PutAttribUL("filechannelid", first + 2);
    bob.control->OnFileOffer(other);
    EXPECT_EQ(OfferAtBob() != 0, true);
    // Offers without a channel or a name are no offers.
    CCmdPacket noName;
    noName.PutAttribUL("filechannelid", first + 3);
    bob.control->OnFileOffer(noName);
    // The condition is never true, so the loop runs its full time. That something does not arrive
    // cannot be waited for, only given time to show up.
    loop.RunUntil([] { return false; }, 200);
    EXPECT_EQ(alice.Count("OnUserData(1002,5)"), stops) << "nothing is said of the replaced offer";
    // Rejecting the last id alone has to empty the control. A session left over from first + 1, or
    // made by the nameless offer, would still be counted.
    bob.control->RejectFile(first + 2);
    EXPECT_FALSE(bob.control->HasTransfers()) << "one receive session of the name was left";
}

}  // namespace

namespace {

// Only status 0 is off line for a file: a peer shown as off line (4) may be
// there. A file of 4 GiB or more does not fit the wire's sizes either way.
TEST_F(FileOfferStandin, ThePeersStatusChoosesTheWayAndTooLargeFilesAreRefused)
{
    const std::wstring small = MakeFile("s.txt", 10);
    bobStatus = 4;
    alice.control->SendFileTo(small);
    EXPECT_TRUE(alice.view.entries.FindAsk(ASK_FILE_SENT, 0));
    EXPECT_TRUE(alice.view.orgFiles.empty());
    // Frees the name: the same file is sent again next, and a name still on offer is not sent
    // twice.
    alice.control->CancelFileSendByName(L"s.txt");
    bobStatus = 0;
    alice.control->SendFileTo(small);
    // Exactly one entry, from the second send. With status 4 the file went out as an offer
    // instead.
    EXPECT_EQ(alice.view.orgFiles, std::vector<std::string>{folderA / "s.txt"});

    const std::string big = folderA / "big.iso";
    // The comma creates the empty file first, since resize_file needs one that exists. 4ull << 30
    // is 4294967296, one more than 32 bits can hold, and it is reached without writing the data
    // out.
    std::filesystem::resize_file((std::ofstream(big), big), 4ull << 30);
    bobStatus = 1;
    const std::size_t before = alice.view.texts.size();
    EXPECT_FALSE(alice.control->SendFileDirect(UTF82WCS(big)));
    alice.control->SendOfficeFile(UTF82WCS(big), "", false, 0);
    EXPECT_EQ(alice.control->UploadCount(), 0u);
    // One notice from each of the two ways of sending tried above.
    ASSERT_EQ(alice.view.texts.size(), before + 2);
    EXPECT_EQ(alice.view.texts.back(), "文件\"big.iso\"大于4GB，无法发送。\n—\n");
    EXPECT_FALSE(alice.control->HasTransfers());
}

}  // namespace
