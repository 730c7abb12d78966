// A voice mail from the dialog's OK until the server holds it, against a
// raw client uploading the same bytes with the same commands in the same
// run, both against the stand-in servers in this process.
//
// The session side is alice's: the real server client, the window's
// transfers (SendOfficeFile as the input pane calls it on OK), the file
// server's replies hopping to the loop as the session manager posts them.
// The raw side is carol's: a plain-socket client that sends "UPLOAD_REQ",
// answers each "UPLOAD_DATA" request with the block asked for and, on
// "UPLOAD_OVER", sends "ADD_OFFLINE_FILE". Both send to bob, signed out.
// "The server holds it" is the file's row in the stand-in's database file,
// read by a connection of this program's own; both sides wait for it the
// same way.
//
// The recording is made by the voice-mail recorder on the recording
// library's writer, fed the capture packets of the given seconds (50 a
// second, the size of wide-band speech at the default quality).
//
// Figures: the median of each side over the rounds, and their ratio (bound:
// at most 1.5); for comparison (no bound), the session side again with the
// replies handed to the transfers on the network thread, without the hop
// to the window's thread that the session manager makes.
// Usage: bench_voice_mail_upload [seconds] [rounds] (60 and 7 by default).
// Exit 1 when the bound is missed or the run could not start.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "FakeAskEntries.h"
#include "FakeMediaFactory.h"
#include "NullDlgMsgNotify.h"
#include "NullMsgViewActions.h"
#include "RecordingNotify.h"
#include "TempFolder.h"
#include "TransferControl.h"
#include "VoiceMailRecorder.h"
#include "base/CppSQLite3.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/ThreadLoop.h"
#include "standin/StandinHarness.h"

namespace {

using bench::Clock;

constexpr std::uint32_t kBlockHead = 8;
constexpr int kPacketsPerSecond = 50;
// A 20 ms frame of wide-band speech at the default quality, after the
// capture packet's head.
constexpr int kSpeechBytes = 70;
constexpr double kBound = 1.5;

std::uint32_t Le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

void PutLe32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool Record(const std::filesystem::path& file, int seconds)
{
    calltest::CMediaWithWriter media;
    CHeadlessLoop recordLoop;
    CVoiceMailRecorder recorder{media, recordLoop, [] {}};
    if (!recorder.Start(UTF82WCS(file.string())))
        return false;
    std::string packet = {0, 1, 0, 0, 0, 0, 1};
    packet.resize(7 + kSpeechBytes);
    for (int i = 0; i < seconds * kPacketsPerSecond; ++i) {
        for (int j = 0; j < kSpeechBytes; ++j)
            packet[7 + j] = static_cast<char>((i * 31 + j * 7) & 0xFF);
        recorder.OnAudioCapData(packet.data(), static_cast<int>(packet.size()));
    }
    recorder.Stop();
    return true;
}

// alice's server client: file-server replies are posted to the loop and
// handed to the transfers there, as the session manager does.
class CSessionNotify : public RecordingNotify {
public:
    explicit CSessionNotify(IThreadLoop& loop) : m_posts(loop) {}
    void OnFileShareIMCommand(CCmdPacket& packet) override
    {
        if (direct) {
            // The transfers take a reply on any thread: the hop left out,
            // to show what it costs.
            if (control)
                control->OnFileServerReply(packet);
            return;
        }
        m_posts.Post([this, copy = packet]() mutable {
            if (control)
                control->OnFileServerReply(copy);
        });
    }
    CTransferControl* control = nullptr;
    std::atomic<bool> direct{false};

private:
    CLoopToken m_posts;
};

class CSessionHost : public NullDlgMsgNotify {
public:
    void SendServerCommand(CCmdPacket& packet) override
    {
        if (packet.GetCmd() == "ADD_OFFLINE_FILE")
            ++announced;
        client->SendCmdPacket(packet);
    }
    IKVMTC2S* client = nullptr;
    int announced = 0;
};

// The window around the transfers, showing nothing.
class CQuietView : public ITransferView {
public:
    CMsgViewAsks& Asks() override { return asks; }
    void ShowSystemText(const std::wstring&) override {}
    void AddRow(bool, std::uint32_t, const std::wstring&, std::uint32_t) override {}
    void RemoveRow(std::uint32_t) override {}
    void UpdateRow(std::uint32_t, std::uint32_t, double) override {}
    bool PickFileToSend(std::wstring&) override { return false; }
    bool PickSavePath(const std::wstring&, std::wstring&, bool&) override { return false; }
    void PlaySystemSound() override {}
    void ShowRichMessage(const std::uint8_t*, std::size_t) override {}
    bool IsReceiversShown() override { return false; }
    std::vector<std::uint32_t> ReceiverIds() override { return {}; }
    void SendOrgFile(const std::wstring&) override {}

    NullMsgViewActions actions;
    sessiontest::FakeAsks entries;
    CMsgViewAsks asks{entries, actions};
};

// The rows of the cabinet in the stand-in's database file.
class CCabinet {
public:
    explicit CCabinet(const std::string& path) { m_db.open(UTF82WCS(path)); }
    int Files() { return m_db.execScalar("SELECT COUNT(*) FROM offline_files"); }
    // Waits until more than before are held; false after timeoutMs.
    bool WaitBeyond(int before, int timeoutMs = 10000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Files() <= before) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

private:
    CppSQLite3DB m_db;
};

// carol's raw upload of the same file with the same commands.
bool RawUpload(CRawClient& raw, std::uint32_t self, std::uint32_t to, const std::string& name, const std::string& bytes,
               const std::string& note)
{
    CCmdPacket request("VUD_FS_IM", "UPLOAD_REQ", self, self);
    request.PutAttrib("filename", name);
    request.PutAttribUL("filelength", static_cast<std::uint32_t>(bytes.size()));
    request.PutAttribUL("userid", self);
    request.PutAttribUL("dstid", to);
    if (!raw.SendPacket(request))
        return false;
    for (;;) {
        std::optional<CCmdPacket> reply = raw.ReadPacket(5000);
        if (!reply)
            return false;
        if (reply->GetVud() != "VUD_FS_IM")
            continue;
        if (reply->GetCmd() == "UPLOAD_OVER")
            break;
        if (reply->GetCmd() != "UPLOAD_DATA")
            return false;
        std::uint32_t len = 0;
        const char* ask = reply->GetAttribDT(len);
        if (!ask || len < kBlockHead)
            return false;
        const std::uint32_t offset = Le32(ask);
        const std::uint32_t length = Le32(ask + 4);
        if (offset > bytes.size() || length > bytes.size() - offset)
            return false;
        std::string block;
        PutLe32(block, offset);
        PutLe32(block, length);
        block.append(bytes, offset, length);
        CCmdPacket data("VUD_FS_IM", "UPLOAD_DATA", self, self);
        data.PutAttrib("filename", name);
        data.PutAttribUL("userid", self);
        data.PutAttribUL("dstid", to);
        data.PutAttribDT(block.data(), static_cast<std::uint32_t>(block.size()));
        if (!raw.SendPacket(data))
            return false;
    }
    CCmdPacket add("VUD_IM", "ADD_OFFLINE_FILE", self, to);
    add.PutAttrib("filename", name);
    add.PutAttribUL("filesize", static_cast<std::uint32_t>(bytes.size()));
    add.PutAttrib("msg", note);
    add.PutAttribUC("flag", 0);
    return raw.SendPacket(add);
}

int Run(int seconds, int rounds)
{
    CTempFolder folder;
    const std::string dbPath = folder / "standin.db";
    CStandinSettings settings = CStandinHarness::TestSettings();
    settings.databasePath = dbPath;
    CStandinHarness harness(settings);
    if (!harness.Start()) {
        std::fprintf(stderr, "stand-in: %s\n", harness.LastError().c_str());
        return 1;
    }
    CHeadlessLoop loop;
    SetCurrentThreadLoop(&loop);

    const std::filesystem::path file = folder / "语音邮件 1.kva";
    if (!Record(file, seconds)) {
        std::fprintf(stderr, "the recording could not start\n");
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = PW2A(L"语音邮件 1.kva");
    const std::string note = PW2A(L"下午的会改到三点");
    const std::uint32_t bob = CStandinHarness::Demo("bob").uid;

    // alice through the real server client.
    CSessionNotify notify(loop);
    CSessionHost host;
    host.client = CreateKVClient(notify);
    const CDemoAccount alice = CStandinHarness::Demo("alice");
    bool signedIn = host.client->Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", "") &&
                    loop.RunUntil([&] { return notify.Count("OnConnected") == 1; }, 5000);
    if (signedIn) {
        host.client->Login(alice.username, alice.password, CStandinHarness::DemoDomain(), harness.VersionText(), "");
        signedIn =
            loop.RunUntil([&] { return notify.Count("OnLogin") == 1 && notify.Count("OnLocalUserInfo") >= 1; }, 5000);
    }
    // carol through the raw client.
    const CDemoAccount carol = CStandinHarness::Demo("carol");
    std::uint32_t carolId = 0;
    std::unique_ptr<CRawClient> raw = harness.SignIn(carol.username, carol.password, &carolId);
    if (!signedIn || !raw) {
        std::fprintf(stderr, "sign-in failed\n");
        host.client->Release();
        return 1;
    }
    CQuietView view;
    auto control = std::make_unique<CTransferControl>(host, view, loop, alice.uid, bob, [] { return std::uint8_t{0}; });
    notify.control = control.get();
    CCabinet cabinet(dbPath);

    std::printf("voice mail of %d s: %zu bytes, %zu blocks of 4096\n", seconds, bytes.size(),
                (bytes.size() + 4095) / 4096);
    std::vector<double> session, rawTimes, direct;
    bool ok = true;
    const auto sessionUpload = [&](std::vector<double>& times) {
        const int before = cabinet.Files();
        const int announcedBefore = host.announced;
        const auto t0 = Clock::now();
        control->SendOfficeFile(UTF82WCS(file.string()), note, true, 0);
        ok = loop.RunUntil([&] { return host.announced > announcedBefore; }, 10000) && cabinet.WaitBeyond(before);
        times.push_back(bench::Ms(Clock::now() - t0));
    };
    for (int round = 0; round < rounds && ok; ++round) {
        notify.direct = false;
        sessionUpload(session);
        notify.direct = true;
        if (ok)
            sessionUpload(direct);

        const int before = cabinet.Files();
        raw->Drain(0);
        const auto t0 = Clock::now();
        ok = ok && RawUpload(*raw, carolId, bob, name, bytes, note) && cabinet.WaitBeyond(before);
        rawTimes.push_back(bench::Ms(Clock::now() - t0));
        std::printf("  round %d: session %.2f ms, raw %.2f ms, session without the hop %.2f ms\n", round + 1,
                    session.back(), rawTimes.back(), direct.back());
    }
    notify.control = nullptr;
    control.reset();
    host.client->Release();
    loop.RunPending();
    SetCurrentThreadLoop(nullptr);
    if (!ok) {
        std::fprintf(stderr, "an upload did not reach the cabinet\n");
        return 1;
    }
    const double s = bench::Percentile(session, 0.5);
    const double r = bench::Percentile(rawTimes, 0.5);
    const double ratio = r > 0 ? s / r : 0;
    std::printf("OK until the server holds it (median of %d): session %.2f ms, raw client %.2f ms, ratio %.2f\n",
                rounds, s, r, ratio);
    std::printf("the session's transfers without the hop to the window's thread: %.2f ms (ratio %.2f, no bound)\n",
                bench::Percentile(direct, 0.5), r > 0 ? bench::Percentile(direct, 0.5) / r : 0);
    bench::Check(ratio <= kBound, "session at most 1.5 times the raw client");
    return bench::Failures() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (seconds <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_voice_mail_upload [seconds] [rounds]\n");
        return 1;
    }
    return Run(seconds, rounds);
}
