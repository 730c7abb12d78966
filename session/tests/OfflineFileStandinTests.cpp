// Offline files through the stand-in's file server: alice's transfers,
// behind a host that sends its server commands through her real server
// client, leave a file in the cabinet for bob (or for a group), the server
// pulls it block by block, and the receiver who signs in later is told.
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "FakeAskEntries.h"
#include "FakeMediaFactory.h"
#include "NullDlgMsgNotify.h"
#include "NullMsgViewActions.h"
#include "StandinFixture.h"
#include "TempFolder.h"
#include "TransferControl.h"
#include "VoiceMailRecorder.h"
#include "base/CppSQLite3.h"
#include "base/HeadlessLoop.h"

namespace {

// The host of one side: server commands go out through the server client
// and are written down; the file server's replies (network thread) wait in
// a queue until the test hands them to the transfers.
class CabinetHost : public NullDlgMsgNotify {
public:
    void SendServerCommand(CCmdPacket& packet) override
    {
        sent.push_back(packet.GetVud() + " " + packet.GetCmd());
        commands.push_back(packet);
        if (client)
            client->SendCmdPacket(packet);
    }
    std::wstring GetReceiveFileFolder() override { return L"/tmp/"; }

    IKVMTC2S* client = nullptr;
    std::vector<std::string> sent;
    std::vector<CCmdPacket> commands;
};

class CabinetNotify : public RecordingNotify {
public:
    // Queued before it is counted, so a count the test sees always has
    // its reply waiting to be handed over.
    void OnFileShareIMCommand(CCmdPacket& packet) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            replies.push_back(packet);
        }
        RecordingNotify::OnFileShareIMCommand(packet);
    }
    void OnIMCommand(CCmdPacket& packet) override
    {
        RecordingNotify::OnIMCommand(packet);
        if (packet.GetCmd() != "GET_OFFLINE_FILE")
            return;
        std::lock_guard<std::mutex> lock(mutex);
        notices.push_back(packet);
    }
    bool HasReplies()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !replies.empty();
    }
    std::vector<CCmdPacket> Notices()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return notices;
    }
    std::vector<CCmdPacket> TakeReplies()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(replies, {});
    }

    std::mutex mutex;
    std::vector<CCmdPacket> replies;  // under mutex
    std::vector<CCmdPacket> notices;  // under mutex
};

// The window around the transfers: an office-file send goes out as the
// path stands; the extra receivers are what the test sets.
class CabinetView : public ITransferView {
public:
    CMsgViewAsks& Asks() override { return asks; }
    void ShowSystemText(const std::wstring& text) override { texts.push_back(WCS2UTF8(text)); }
    void AddRow(bool isSend, std::uint32_t key, const std::wstring& name, std::uint32_t total) override
    {
        rows.push_back(std::string(isSend ? "send " : "recv ") + WCS2UTF8(name) + " " + std::to_string(total));
        keys.push_back(key);
    }
    void RemoveRow(std::uint32_t key) override { removed.push_back(key); }
    void UpdateRow(std::uint32_t, std::uint32_t, double) override {}
    bool PickFileToSend(std::wstring&) override { return false; }
    bool PickSavePath(const std::wstring&, std::wstring&, bool&) override { return false; }
    void PlaySystemSound() override {}
    void ShowRichMessage(const std::uint8_t*, std::size_t) override {}
    bool IsReceiversShown() override { return !receivers.empty(); }
    std::vector<std::uint32_t> ReceiverIds() override { return receivers; }
    void SendOrgFile(const std::wstring& path) override
    {
        if (control)
            control->SendOfficeFile(path, "请查收", false, 0);
    }

    NullMsgViewActions actions;
    sessiontest::FakeAsks entries;
    CMsgViewAsks asks{entries, actions};
    bool Logged(const std::string& prefix) const
    {
        for (const std::string& line : entries.log)
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    CTransferControl* control = nullptr;
    std::vector<std::uint32_t> receivers;
    std::vector<std::string> texts;
    std::vector<std::string> rows;
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> removed;
};

struct Side {
    CabinetNotify notify;
    CabinetHost host;
    CabinetView view;
    std::unique_ptr<CTransferControl> control;
};

// The stand-in keeps its state in a database file of the test's own, so
// that what the cabinet holds is read back from the file as another
// program would read it.
struct StateOnDisk {
    CTempFolder state;
    CStandinSettings Settings() const
    {
        CStandinSettings s = CStandinHarness::TestSettings();
        s.databasePath = state / "standin.db";
        return s;
    }
};

class OfflineFileStandin : protected StateOnDisk, public StandinTest {
protected:
    OfflineFileStandin() : StandinTest(Settings()) {}
    void TearDown() override
    {
        for (Side* s : {&alice, &bob, &carol})
            s->control.reset();
        for (Side* s : {&alice, &bob, &carol})
            if (s->host.client)
                s->host.client->Release();
        StandinTest::TearDown();
    }
    bool SignIn(Side& s, const std::string& user)
    {
        s.host.client = CreateKVClient(s.notify);
        return StandinTest::SignIn(*s.host.client, s.notify, user);
    }
    // The side's transfers with peer, who shows the status given.
    void Open(Side& s, const std::string& self, std::uint32_t peer, std::uint8_t status)
    {
        s.control = std::make_unique<CTransferControl>(s.host, s.view, loop, CStandinHarness::Demo(self).uid, peer,
                                                       [status] { return status; });
        s.view.control = s.control.get();
    }
    // Hands the file server's replies to the transfers until pred holds;
    // the refresh timer runs once a second of its own.
    bool Serve(Side& s, const std::function<bool()>& pred, int rounds = 400)
    {
        for (int i = 0; i < rounds; ++i) {
            for (CCmdPacket& reply : s.notify.TakeReplies())
                s.control->OnFileServerReply(reply);
            if (pred()) {
                // What counted towards pred may have come after the take.
                for (CCmdPacket& reply : s.notify.TakeReplies())
                    s.control->OnFileServerReply(reply);
                return true;
            }
            loop.RunUntil([&] { return s.notify.HasReplies(); }, 20);
        }
        return pred();
    }
    // The receiver pulls its notices as the session manager does: one
    // request per answer until the server stays silent.
    std::vector<CCmdPacket> Pull(Side& s)
    {
        for (int i = 0; i < 20; ++i) {
            const std::size_t before = s.notify.Notices().size();
            CCmdPacket ask("VUD_IM", "GET_OFFLINE_FILE", 0, 0);
            s.host.client->SendCmdPacket(ask);
            if (!Await([&] { return s.notify.Notices().size() > before; }, 500))
                break;
        }
        return s.notify.Notices();
    }
    std::wstring MakeFile(const std::string& name, std::size_t size)
    {
        std::ofstream out(folder / name, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>((i * 7 + i / 4096) & 0xFF));
        return UTF82WCS(folder / name);
    }

    // The cabinet's files as the server's database holds them: name (as on
    // the wire) and bytes.
    std::map<std::string, std::string> StoredFiles() const
    {
        std::map<std::string, std::string> files;
        CppSQLite3DB db;
        db.open(UTF82WCS(state / "standin.db"));
        for (CppSQLite3Query q = db.execQuery("SELECT filename, data FROM offline_files"); !q.eof(); q.nextRow()) {
            int len = 0;
            const unsigned char* data = q.getBlobField(1, len);
            files[q.getStringField(0)] =
                std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
        }
        return files;
    }
    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A recording made by the voice-mail recorder from fed capture packets.
    static void RecordVoiceMail(const std::filesystem::path& file)
    {
        calltest::CMediaWithWriter media;
        CHeadlessLoop recordLoop;
        CVoiceMailRecorder recorder{media, recordLoop, [] {}};
        ASSERT_TRUE(recorder.Start(UTF82WCS(file)));
        const char packet[10] = {0, 1, 0, 0, 0, 0, 1, 'v', 'v', static_cast<char>(0xF0)};
        for (int i = 0; i < 200; ++i)
            recorder.OnAudioCapData(packet, sizeof packet);
        recorder.Stop();
    }

    CTempFolder folder;
    Side alice, bob, carol;
    const std::uint32_t bobId = CStandinHarness::Demo("bob").uid;
    const std::uint32_t carolId = CStandinHarness::Demo("carol").uid;
    const std::uint32_t daveId = CStandinHarness::Demo("dave").uid;
};

TEST_F(OfflineFileStandin, AFileForAnOfflinePeerIsPulledAnnouncedAndNoticedWhenThePeerSignsIn)
{
    ASSERT_TRUE(SignIn(alice, "alice"));
    Open(alice, "alice", bobId, 0);
    const std::wstring path = MakeFile("报告.doc", 3 * 4096 + 100);
    alice.control->SendFileTo(path);
    ASSERT_EQ(alice.host.sent, (std::vector<std::string>{"VUD_FS_IM UPLOAD_REQ"}));
    EXPECT_EQ(alice.host.commands[0].GetAttribUL("filelength"), 3u * 4096 + 100);
    EXPECT_EQ(alice.host.commands[0].GetAttribUL("dstid"), bobId);
    ASSERT_EQ(alice.view.rows, (std::vector<std::string>{"send 报告.doc 12388"}));
    ASSERT_EQ(alice.view.texts.size(), 1u);
    EXPECT_NE(alice.view.texts[0].find("对方不在位，办公文件将发送到对方办公文件柜"), std::string::npos);

    ASSERT_TRUE(Serve(alice, [&] { return alice.notify.Count("OnFileShareIMCommand(UPLOAD_OVER)") == 1; }));
    EXPECT_EQ(alice.notify.Count("OnFileShareIMCommand(UPLOAD_DATA)"), 4u);
    alice.control->Refresh();
    EXPECT_EQ(alice.host.sent.back(), "VUD_IM ADD_OFFLINE_FILE");
    EXPECT_EQ(alice.host.commands.back().GetToUID(), bobId);
    EXPECT_EQ(alice.control->UploadCount(), 0u);
    EXPECT_EQ(alice.view.removed, alice.view.keys) << "the row goes with the upload";
    EXPECT_TRUE(alice.view.Logged("addlink 52.1")) << "the link to send another";

    // bob signs in later and is told, once.
    ASSERT_TRUE(SignIn(bob, "bob"));
    Open(bob, "bob", CStandinHarness::Demo("alice").uid, 1);
    const std::vector<CCmdPacket> notices = Pull(bob);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].GetFromUID(), CStandinHarness::Demo("alice").uid);
    EXPECT_EQ(notices[0].GetAttribUL("filesize"), 3u * 4096 + 100);
    CCmdPacket notice = notices[0];
    bob.control->OnOfflineFileNotice(notice, L"艾丽丝");
    EXPECT_TRUE(bob.view.Logged("addlink 51.1"));
}

// The voice mail dialog's send: a recording made by the recorder goes to
// the cabinet whole, byte for byte, with its note as the message, and bob
// is told of it with that note when he signs in.
TEST_F(OfflineFileStandin, AVoiceMailGoesToTheCabinetWithItsNoteAndIsNoticedWithIt)
{
    const std::filesystem::path file = folder / "语音邮件 1.kva";
    ASSERT_NO_FATAL_FAILURE(RecordVoiceMail(file));
    const auto size = static_cast<std::uint32_t>(std::filesystem::file_size(file));
    ASSERT_GT(size, 2000u);
    const std::string note = PW2A(L"下午的会改到三点");

    ASSERT_TRUE(SignIn(alice, "alice"));
    Open(alice, "alice", bobId, 0);
    alice.control->SendOfficeFile(UTF82WCS(file), note, true, 1);
    ASSERT_EQ(alice.host.sent, (std::vector<std::string>{"VUD_FS_IM UPLOAD_REQ"}));
    EXPECT_EQ(alice.host.commands[0].GetAttribUL("filelength"), size);
    ASSERT_TRUE(Serve(alice, [&] { return alice.notify.Count("OnFileShareIMCommand(UPLOAD_OVER)") == 1; }));
    // Announced from the loop at once, not at the next refresh a second on.
    ASSERT_TRUE(Await([&] { return alice.host.sent.back() == "VUD_IM ADD_OFFLINE_FILE"; }, 200));
    const CCmdPacket& added = alice.host.commands.back();
    EXPECT_EQ(added.GetAttribUL("filesize"), size);
    EXPECT_EQ(added.GetAttrib("msg"), note);
    EXPECT_EQ(added.GetAttribUC("flag"), 1);
    EXPECT_TRUE(alice.view.Logged("addlink 53.1")) << "the link to record another";

    ASSERT_TRUE(SignIn(bob, "bob"));
    Open(bob, "bob", CStandinHarness::Demo("alice").uid, 1);
    const std::vector<CCmdPacket> notices = Pull(bob);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].GetAttribUL("filesize"), size);
    EXPECT_EQ(notices[0].GetAttrib("msg"), note);

    // The notice comes from the stored row: the file is in the database.
    const std::map<std::string, std::string> stored = StoredFiles();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->first, PW2A(L"语音邮件 1.kva"));
    EXPECT_TRUE(stored.begin()->second == ReadFile(file)) << "the stored voice mail differs from the recording";
}

// The same voice mail with two extra receivers: one group file for the
// three, the peer last, each told with the note.
TEST_F(OfflineFileStandin, AVoiceMailWithExtraReceiversIsOneGroupFileWithThePeerLast)
{
    const std::filesystem::path file = folder / "语音邮件 2.kva";
    ASSERT_NO_FATAL_FAILURE(RecordVoiceMail(file));
    const std::string note = PW2A(L"大家听一下");

    ASSERT_TRUE(SignIn(alice, "alice"));
    Open(alice, "alice", bobId, 1);
    alice.view.receivers = {carolId, daveId};
    alice.control->SendOfficeFile(UTF82WCS(file), note, true, 0);
    ASSERT_TRUE(Serve(alice, [&] { return alice.notify.Count("OnFileShareIMCommand(UPLOAD_OVER)") == 1; }));
    alice.control->Refresh();
    const CCmdPacket& add = alice.host.commands.back();
    ASSERT_EQ(add.GetCmd(), "ADD_GROUP_FILE");
    EXPECT_EQ(add.GetAttribUL("membercount"), 3u);
    EXPECT_EQ(add.GetAttribUL("memberid0"), carolId);
    EXPECT_EQ(add.GetAttribUL("memberid1"), daveId);
    EXPECT_EQ(add.GetAttribUL("memberid2"), bobId);
    EXPECT_EQ(add.GetAttrib("msg"), note);

    ASSERT_TRUE(SignIn(carol, "carol"));
    ASSERT_EQ(Pull(carol).size(), 1u);
    EXPECT_EQ(carol.notify.Notices()[0].GetAttrib("msg"), note);
    ASSERT_TRUE(SignIn(bob, "bob"));
    ASSERT_EQ(Pull(bob).size(), 1u);
    EXPECT_EQ(bob.notify.Notices()[0].GetAttrib("msg"), note);
    const std::map<std::string, std::string> stored = StoredFiles();
    ASSERT_EQ(stored.size(), 1u) << "one file for all three receivers";
    EXPECT_TRUE(stored.begin()->second == ReadFile(file));
}

TEST_F(OfflineFileStandin, AGroupFileGoesToTheExtraReceiversAndThePeerLast)
{
    ASSERT_TRUE(SignIn(alice, "alice"));
    Open(alice, "alice", bobId, 1);
    alice.view.receivers = {carolId, daveId};
    // With the extra receivers open even an on-line peer's file goes to
    // the cabinet.
    alice.control->SendFileTo(MakeFile("plan.txt", 5000));
    ASSERT_TRUE(Serve(alice, [&] { return alice.notify.Count("OnFileShareIMCommand(UPLOAD_OVER)") == 1; }));
    alice.control->Refresh();
    const CCmdPacket& add = alice.host.commands.back();
    ASSERT_EQ(add.GetCmd(), "ADD_GROUP_FILE");
    EXPECT_EQ(add.GetToUID(), 0u);
    EXPECT_EQ(add.GetAttribUL("membercount"), 3u);
    EXPECT_EQ(add.GetAttribUL("memberid0"), carolId);
    EXPECT_EQ(add.GetAttribUL("memberid1"), daveId);
    EXPECT_EQ(add.GetAttribUL("memberid2"), bobId);
    EXPECT_NE(alice.view.texts[0].find("群送办公文件"), std::string::npos);

    ASSERT_TRUE(SignIn(carol, "carol"));
    ASSERT_EQ(Pull(carol).size(), 1u);
    ASSERT_TRUE(SignIn(bob, "bob"));
    ASSERT_EQ(Pull(bob).size(), 1u);
    EXPECT_EQ(bob.notify.Notices()[0].GetAttrib("filename"), "plan.txt");
}

TEST_F(OfflineFileStandin, ARefusedUploadIsDroppedWithoutAnnouncement)
{
    ASSERT_TRUE(SignIn(alice, "alice"));
    // A receiver the server does not know: it answers UPLOAD_REQ.
    Open(alice, "alice", 4000000, 0);
    alice.control->SendFileTo(MakeFile("x.bin", 100));
    ASSERT_TRUE(Serve(alice, [&] { return alice.notify.Count("OnFileShareIMCommand(UPLOAD_REQ)") == 1; }));
    alice.control->Refresh();
    EXPECT_EQ(alice.control->UploadCount(), 0u);
    EXPECT_EQ(alice.host.sent, (std::vector<std::string>{"VUD_FS_IM UPLOAD_REQ", "VUD_FS_IM UPLOAD_STOP"}));
    EXPECT_EQ(alice.view.removed.size(), 1u);
    EXPECT_FALSE(alice.view.Logged("addlink 52"));
}

TEST_F(OfflineFileStandin, StoppingMidUploadTellsTheServerWhichPullsNoMore)
{
    ASSERT_TRUE(SignIn(alice, "alice"));
    Open(alice, "alice", bobId, 0);
    alice.control->SendFileTo(MakeFile("big.bin", 10 * 4096));
    ASSERT_TRUE(Serve(alice, [&] { return alice.notify.Count("OnFileShareIMCommand(UPLOAD_DATA)") >= 3; }))
        << testing::PrintToString(alice.notify.Texts());
    // The window is released: its uploads stop.
    alice.control->StopAllUploads();
    EXPECT_EQ(alice.host.sent.back(), "VUD_FS_IM UPLOAD_STOP");
    EXPECT_EQ(alice.host.commands.back().GetAttrib("filename"), "big.bin");
    EXPECT_EQ(alice.host.commands.back().GetAttribUL("userid"), CStandinHarness::Demo("alice").uid);
    // At most the reply to the last block was on its way; then silence, and
    // an announcement finds nothing to keep.
    loop.RunUntil([] { return false; }, 300);
    const std::size_t later = alice.notify.TakeReplies().size();
    EXPECT_LE(later, 1u);
    loop.RunUntil([] { return false; }, 300);
    EXPECT_TRUE(alice.notify.TakeReplies().empty());
    EXPECT_EQ(alice.notify.Count("OnFileShareIMCommand(UPLOAD_OVER)"), 0u);
    ASSERT_TRUE(SignIn(bob, "bob"));
    EXPECT_TRUE(Pull(bob).empty());
}

}  // namespace

TEST_F(OfflineFileStandin, OfficeFilesMarkedMostImportantAreEachUploadedAndAnnouncedWithThatImportance)
{
    ASSERT_TRUE(SignIn(alice, "alice"));
    Open(alice, "alice", bobId, 0);
    const std::string note = PW2A(L"请今天看完");
    for (const char* name : {"a.doc", "b.xls", "c.txt"})
        alice.control->SendOfficeFile(MakeFile(name, 5000), note, false, 2);
    EXPECT_EQ(std::count(alice.host.sent.begin(), alice.host.sent.end(), "VUD_FS_IM UPLOAD_REQ"), 3);
    ASSERT_TRUE(Serve(alice, [&] { return alice.notify.Count("OnFileShareIMCommand(UPLOAD_OVER)") == 3; }));
    alice.control->Refresh();
    std::vector<std::string> announced;
    for (const CCmdPacket& p : alice.host.commands) {
        if (p.GetCmd() != "ADD_OFFLINE_FILE")
            continue;
        announced.push_back(p.GetAttrib("filename"));
        EXPECT_EQ(p.GetAttribUC("flag"), 2) << p.GetAttrib("filename");
        EXPECT_EQ(p.GetAttrib("msg"), note);
    }
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (std::vector<std::string>{"a.doc", "b.xls", "c.txt"}));
}
