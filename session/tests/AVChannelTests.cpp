// The call's send and receive channels and the recorder over fake media:
// the order of relay attempts in every transport mode, the peer's relay
// moving, the player a packet's last byte chooses, lost counts, the
// capture throttle and key frames, and what the recorder writes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "AVChannel.h"
#include "AVRPlayer.h"
#include "FakeMediaFactory.h"
#include "RemoteRecord.h"
#include "interfaces/IKVCRead.h"
#include "media/VideoSink.h"

namespace {

using calltest::CFakeMediaFactory;
using calltest::CFakeRing;
using Log = std::vector<std::string>;

// The mode is 0 for forced UDP, 1 for forced TCP and 2 for automatic, as the rows of the order
// tests show. A proxy other than 0 sends relay attempts through it, whatever the mode.
struct tagSettings {
    int mode = 2;
    int proxy = 0;
};

// The send channel with its relays taken from the fake ring and its transport settings from the
// test. The audio and video modes are the same setting.
class CTestChannel : public CAVChannelCapture {
public:
    CTestChannel(CFakeMediaFactory& f, tagSettings s) : CAVChannelCapture(f), settings(s) {}
    // Released here and not left to the base destructor: by then virtual calls would no longer
    // reach these overrides, and the ring would be gone.
    ~CTestChannel() override { Release(); }
    void OnVideoCapState(bool) override {}
    tagSettings settings;
    CFakeRing ring;

protected:
    int GetFirstMCU(tagMCU_ITEM& m) override { return ring.First(m); }
    int GetNextMCU(int i, tagMCU_ITEM& m) override { return ring.Next(i, m); }
    tagAVProxy GetProxy() override
    {
        tagAVProxy p;
        p.type = settings.proxy;
        return p;
    }
    int GetAudioTransMode() override { return settings.mode; }
    int GetVideoTransMode() override { return settings.mode; }
};

// The receiving counterpart. Its relay attempts are logged with two numbers: "audio UDP 7/1" goes
// to the sender's relay with first address 7, joined from entry 1 of this side's ring.
class CTestReceiver : public CAVRWnd {
public:
    CTestReceiver(CFakeMediaFactory& f, tagSettings s) : CAVRWnd(f, 7), settings(s) {}
    ~CTestReceiver() override { Close(); }
    void OnVideoPlayState(bool) override {}
    tagSettings settings;
    CFakeRing ring;

protected:
    int GetFirstMCU(tagMCU_ITEM& m) override { return ring.First(m); }
    int GetNextMCU(int i, tagMCU_ITEM& m) override { return ring.Next(i, m); }
    tagAVProxy GetProxy() override
    {
        tagAVProxy p;
        p.type = settings.proxy;
        return p;
    }
    int GetAudioTransMode() override { return settings.mode; }
    int GetVideoTransMode() override { return settings.mode; }
};

// The attempts of one medium.
Log Only(const Log& log, const std::string& medium)
{
    // rfind from position 0 matches at the start of the line only, so a medium named later in a
    // line does not count.
    Log out;
    for (const std::string& line : log)
        if (line.rfind(medium, 0) == 0)
            out.push_back(line);
    return out;
}

// Breaks the newest link of the medium n times, one reconnect check each.
template <class Channel>
void BreakAndCheck(CFakeMediaFactory& f, Channel& c, int times, const std::string& medium = "audio")
{
    for (int i = 0; i < times; ++i) {
        // Links of earlier attempts stay in the list, so the search runs from the back to reach
        // the one in use. When the medium has no link, nothing is broken but the check still runs.
        for (auto it = f.links.rbegin(); it != f.links.rend(); ++it)
            if ((*it)->what.rfind(medium, 0) == 0) {
                (*it)->broken = true;
                break;
            }
        c.CheckReconnect();
    }
}

struct tagOrderRow {
    const char* note;
    tagSettings settings;
    Log attempts;
};

// The first start and four failures give five attempts. In automatic mode UDP on relay 1 fails,
// TCP on relay 1 fails, and only then comes relay 2. A forced transport leaves relay 1 at once and
// is back at it after relay 3, the end of the ring.
TEST(AVSendChannel, RelayAttemptsInEveryTransportMode)
{
    const std::vector<tagOrderRow> rows = {
        {"automatic: TCP on the same relay, then the next",
         {2, 0},
         {"audio UDP 1", "audio TCP 1", "audio UDP 2", "audio TCP 2", "audio UDP 3"}},
        {"forced UDP moves on at every failure (no dead relay for ever)",
         {0, 0},
         {"audio UDP 1", "audio UDP 2", "audio UDP 3", "audio UDP 1", "audio UDP 2"}},
        {"forced TCP moves on at every failure",
         {1, 0},
         {"audio TCP 1", "audio TCP 2", "audio TCP 3", "audio TCP 1", "audio TCP 2"}},
        {"a proxy: twice through it per relay",
         {0, 2},
         {"audio proxy 1", "audio proxy 1", "audio proxy 2", "audio proxy 2", "audio proxy 3"}},
    };
    for (const tagOrderRow& row : rows) {
        SCOPED_TRACE(row.note);
        CFakeMediaFactory f;
        CTestChannel c(f, row.settings);
        ASSERT_TRUE(c.StartAudioSender());
        BreakAndCheck(f, c, 4);
        // The whole log is compared, so an attempt for video would fail the row too.
        EXPECT_EQ(f.log, row.attempts);
    }
}

// A factory that returns null leaves no link to break, so the channel itself has to remember that
// a sender was wanted. The start logs UDP 1, the first check TCP 1, both null; the second check
// gets a live sender on UDP 2, and the third must leave it alone.
TEST(AVSendChannel, NullFactoryCountsAsFailureAndWalksOn)
{
    CFakeMediaFactory f;
    CTestChannel c(f, {2, 0});
    f.fail = true;
    EXPECT_FALSE(c.StartVideoSender());
    c.CheckReconnect();
    f.fail = false;
    c.CheckReconnect();
    c.CheckReconnect();  // a live sender stays
    EXPECT_EQ(f.log, (Log{"video UDP 1 (null)", "video TCP 1 (null)", "video UDP 2"}));
}

TEST(AVSendChannel, StartsOnceKnowsItsRelayOnlyWhenAcknowledgedAndEmptyRingFails)
{
    CFakeMediaFactory f;
    CTestChannel c(f, {2, 0});
    ASSERT_TRUE(c.StartAudioSender());
    // A second start succeeds without a new attempt because the sender exists, so the log keeps
    // its one line.
    ASSERT_TRUE(c.StartAudioSender());
    EXPECT_EQ(f.log.size(), 1u);
    EXPECT_TRUE(f.Last()->enabled);
    EXPECT_EQ(c.GetAudioMCU(), tagMCU_ITEM{});
    // The acknowledgement publishes the ring entry the sender was opened with, address 1 and port
    // 9001, and not the address passed in here.
    c.OnAudioSenderConnected(0x7F000001);
    EXPECT_EQ(c.GetAudioMCU().ip0, 1u);
    EXPECT_EQ(c.GetAudioMCU().port, 9001);
    // A break forgets the acknowledgement until the new sender has one.
    BreakAndCheck(f, c, 1);
    EXPECT_EQ(c.GetAudioMCU(), tagMCU_ITEM{});

    CFakeMediaFactory g;
    CTestChannel empty(g, {2, 0});
    // With no relay to try, the start fails and later checks log no attempt, not even a null one.
    empty.ring.size = 0;
    EXPECT_FALSE(empty.StartVideoSender());
    empty.CheckReconnect();
    EXPECT_TRUE(g.log.empty());
}

// The step to the next relay wraps round to the same entry, so the channel goes on trying its one
// relay. Forced TCP takes that step at each of the two failures.
TEST(AVSendChannel, OneEntryRingRetriesThatRelay)
{
    CFakeMediaFactory f;
    CTestChannel c(f, {1, 0});
    c.ring.size = 1;
    c.StartVideoSender();
    BreakAndCheck(f, c, 2, "video");
    EXPECT_EQ(f.log, (Log{"video TCP 1", "video TCP 1", "video TCP 1"}));
}

// A far end of the video channel: enabled, asking for key frames and
// holding frames as the test says.
class CTestSink : public CVideoSink {
public:
    // Enabled from the start, so that attaching it is enough to make the channel want pictures.
    explicit CTestSink(CVideoChannel& c) : CVideoSink(c, 5) { m_bEnable = true; }
    void OnVideoChannelData(const void*, int) override { ++frames; }
    std::uint32_t GetBufferingFrameCount() override { return queued; }
    int frames = 0;
    std::uint32_t queued = 0;
};

TEST(AVSendChannel, CaptureThrottleAndOneKeyFramePerRequest)
{
    CFakeMediaFactory f;
    CTestChannel c(f, {2, 0});
    EXPECT_FALSE(c.IsVideoCapEnable());  // nobody wants the pictures
    // The address of an int serves as a non-null window handle; the test has no real window.
    int preview = 0;
    ASSERT_TRUE(c.Open(reinterpret_cast<wxWindow*>(&preview)));
    ASSERT_TRUE(
        c.StartVideoCapture(VIDEO_CODEC_H264, 0, VIDEO_SIZE_352X288, FRAME_RATE_15, VIDEO_QUALITY_3, false, false));
    auto* sink = new CTestSink(c.GetVideoChannel());
    sink->Attach();
    EXPECT_TRUE(c.IsVideoCapEnable());
    // One waiting frame is enough to stop the capture, and an empty queue lets it go on.
    sink->queued = 1;
    EXPECT_FALSE(c.IsVideoCapEnable());
    sink->queued = 0;

    const std::uint8_t frame[8] = {1, 0, 1, 9, 9, 9, 9, 9};
    c.OnVideoCapData(frame, sizeof frame);
    EXPECT_EQ(f.cameras[0]->keyFrames, 0);
    // The request is kept until the next frame comes in. That frame passes it to the camera once
    // and clears it, so the second frame leaves the count at 1.
    sink->OnRequestKeyFrame();
    c.OnVideoCapData(frame, sizeof frame);
    c.OnVideoCapData(frame, sizeof frame);
    EXPECT_EQ(f.cameras[0]->keyFrames, 1);
    // Null data is dropped whatever its length, so the sink has the three real frames and no
    // fourth.
    c.OnVideoCapData(nullptr, 4);
    EXPECT_EQ(sink->frames, 3);
    // The test owns the sink: it ends the sink's connection and deletes it before the channel is
    // released.
    sink->ReleaseConnections();
    delete sink;
    c.Release();
    EXPECT_TRUE(f.cameras[0]->released);
}

// A factory that fails gives no camera. Open reports that, and the calls after it have to fail
// quietly; the bit rate is 0 as no audio sender was started.
TEST(AVSendChannel, NoCameraNoCapture)
{
    CFakeMediaFactory f;
    CTestChannel c(f, {2, 0});
    f.fail = true;
    EXPECT_FALSE(c.Open(nullptr));
    EXPECT_FALSE(
        c.StartVideoCapture(VIDEO_CODEC_H264, 0, VIDEO_SIZE_352X288, FRAME_RATE_15, VIDEO_QUALITY_3, false, false));
    EXPECT_FALSE(c.SaveSnapshot(L"/tmp/x.jpg"));
    EXPECT_EQ(c.GetAudioBitrate(), 0);
}

tagMCU_ITEM Mcu(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint16_t port)
{
    tagMCU_ITEM m;
    m.ip0 = a;
    m.ip1 = b;
    m.ip2 = c;
    m.port = port;
    return m;
}

// Direct comes first whatever the mode or proxy, and one failure ends it. The four failures then
// give four relay attempts: automatic mode uses UDP and TCP on entry 1 before entry 2, and the
// proxy row goes through each entry twice.
TEST(AVReceiveChannel, DirectFirstThenTheRingInEveryMode)
{
    const std::vector<tagOrderRow> rows = {
        {"automatic", {2, 0}, {"audio direct", "audio UDP 7/1", "audio TCP 7/1", "audio UDP 7/2", "audio TCP 7/2"}},
        {"forced UDP moves on at every failure",
         {0, 0},
         {"audio direct", "audio UDP 7/1", "audio UDP 7/2", "audio UDP 7/3", "audio UDP 7/1"}},
        {"forced TCP", {1, 0}, {"audio direct", "audio TCP 7/1", "audio TCP 7/2", "audio TCP 7/3", "audio TCP 7/1"}},
        {"proxy", {1, 1}, {"audio direct", "audio proxy 7/1", "audio proxy 7/1", "audio proxy 7/2", "audio proxy 7/2"}},
    };
    for (const tagOrderRow& row : rows) {
        SCOPED_TRACE(row.note);
        CFakeMediaFactory f;
        CTestReceiver r(f, row.settings);
        // The qualified call reaches the base's Open, which takes no window. The zero is the video
        // id, so audio alone is received.
        ASSERT_TRUE(r.CAVRPlayer::Open(11, 0, 42, 43));
        // The sender's relay is known before the direct way has failed; it is stored and first
        // used at the first check.
        r.SetAudioMCU(0, Mcu(7, 8, 9, 5000));
        BreakAndCheck(f, r, 4);
        EXPECT_EQ(Only(f.log, "audio"), row.attempts);
    }
}

// Once the direct way has failed there is no relay to join, so the check leaves the channel
// without a receiver. The address then starts an attempt at once, with no further check. One
// address other than zero is enough for a relay.
TEST(AVReceiveChannel, NoSenderRelayKnownWaitsForOne)
{
    CFakeMediaFactory f;
    CTestReceiver r(f, {2, 0});
    ASSERT_TRUE(r.CAVRPlayer::Open(0, 12, 42, 43));
    BreakAndCheck(f, r, 1, "video");
    EXPECT_EQ(Only(f.log, "video"), (Log{"video direct"}));
    EXPECT_FALSE(r.HasVideoReceiver());
    r.SetVideoMCU(0, Mcu(7, 0, 0, 5000));
    EXPECT_EQ(Only(f.log, "video"), (Log{"video direct", "video UDP 7/1"}));
}

TEST(AVReceiveChannel, NullFactoryWalksOnAndZeroIdsFail)
{
    CFakeMediaFactory f;
    CTestReceiver r(f, {2, 0});
    // One id may be zero, as the other tests show, but with both zero there is nothing to receive.
    EXPECT_FALSE(r.CAVRPlayer::Open(0, 0, 42, 43));
    // The direct attempt and UDP on entry 1 both give null and count as failures, so TCP on entry
    // 1 is next. The last check finds a live receiver and adds nothing.
    f.fail = true;
    ASSERT_TRUE(r.CAVRPlayer::Open(11, 0, 42, 43));
    r.SetAudioMCU(0, Mcu(7, 0, 0, 5000));
    r.CheckReconnect();
    f.fail = false;
    r.CheckReconnect();
    r.CheckReconnect();
    EXPECT_EQ(Only(f.log, "audio"), (Log{"audio direct (null)", "audio UDP 7/1 (null)", "audio TCP 7/1"}));
}

TEST(AVReceiveChannel, SenderRelayChanges)
{
    CFakeMediaFactory f;
    CTestReceiver r(f, {2, 0});
    ASSERT_TRUE(r.CAVRPlayer::Open(11, 0, 42, 43));
    r.SetAudioMCU(0, Mcu(7, 8, 9, 5000));
    BreakAndCheck(f, r, 2);  // direct, UDP, now TCP
    ASSERT_EQ(f.log.back(), "audio TCP 7/1");
    // The rows build on each other: the last is compared with 7, 8, 9 at port 5001, which the row
    // before it left. A changed relay starts again with UDP although TCP was in use, and a useless
    // address must not disturb the running receiver.
    struct {
        const char* note;
        tagMCU_ITEM mcu;
        const char* attempt;  // nullptr: nothing rebuilt
    } rows[] = {
        {"the same relay, addresses permuted", Mcu(9, 7, 8, 5000), nullptr},
        {"a zero port", Mcu(1, 2, 3, 0), nullptr},
        {"no address", Mcu(0, 0, 0, 5000), nullptr},
        {"another port", Mcu(7, 8, 9, 5001), "audio UDP 7/1"},
        {"another relay", Mcu(6, 8, 9, 5001), "audio UDP 6/1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        const std::size_t before = f.log.size();
        r.SetAudioMCU(3, row.mcu);
        if (!row.attempt) {
            EXPECT_EQ(f.log.size(), before);
        } else {
            // Exactly one new attempt, made by the call itself without a reconnect check.
            ASSERT_EQ(f.log.size(), before + 1);
            EXPECT_EQ(f.log.back(), row.attempt);
        }
    }
}

// An audio packet carries its sequence number in the first two bytes, high byte first, and the low
// byte again in the third. Sequence 258 gives 1, 2, 2. The rest is zero but for the last byte,
// which chooses the player.
std::vector<char> Packet(std::uint16_t sequence, std::uint8_t last, std::size_t n = 20)
{
    std::vector<char> p(n, 0);
    p[0] = static_cast<char>(sequence >> 8);
    p[1] = static_cast<char>(sequence);
    p[2] = static_cast<char>(sequence);
    p.back() = static_cast<char>(last);
    return p;
}

TEST(AVReceiveChannel, LastByteChoosesThePlayer)
{
    CFakeMediaFactory f;
    CTestReceiver r(f, {2, 0});
    int window = 0;
    ASSERT_TRUE(r.Open(reinterpret_cast<wxWindow*>(&window), 11, 12, 42, 43));
    // Opening has logged the receivers' attempts; without this they would stand before the players
    // in the comparison below.
    f.log.clear();
    // The speaker's gain set before the player exists reaches it.
    r.SetPlayGain(0.5f);
    // 0xF1 goes to the voice player and 0xF0 to the audio player, two packets each. 0x33 matches
    // neither, so the fifth packet is dropped and makes no player.
    for (auto [seq, last] : {std::pair{1, 0xF1}, {2, 0xF1}, {3, 0xF0}, {4, 0xF0}, {5, 0x33}}) {
        auto p = Packet(static_cast<std::uint16_t>(seq), static_cast<std::uint8_t>(last));
        r.OnAudioReceiverData(p.data(), static_cast<int>(p.size()));
    }
    // The last byte would choose the audio player, but two bytes are too short for a packet. Were
    // it accepted, that player's count would be 3.
    char two[2] = {0, static_cast<char>(0xF0)};
    r.OnAudioReceiverData(two, 2);
    r.OnAudioReceiverData(nullptr, 30);
    // A player is made when its first packet comes and kept for the next, so four packets leave
    // two lines.
    EXPECT_EQ(f.log, (Log{"voice player", "audio player"}));
    ASSERT_EQ(f.players.size(), 2u);
    EXPECT_EQ(f.players[0]->played, 2);
    EXPECT_EQ(f.players[1]->played, 2);
    EXPECT_EQ(f.players[0]->gain, 0.5f);
    r.SetPlayMute(true);
    EXPECT_TRUE(f.players[0]->mute);
    r.Close();
    EXPECT_TRUE(f.players[0]->released && f.players[1]->released && f.playMgrs[0]->released);
}

TEST(AVReceiveChannel, LostCounts)
{
    // A gap counts the numbers missing between two packets: after 6, a 9 means 7 and 8 are lost. A
    // number lower than the last counts as no loss, so the wrap from 65535 to 1 adds nothing, and
    // in 10, 4, 6 just the missing 5 counts.
    struct {
        std::vector<std::uint16_t> sequences;
        std::uint32_t lost;
    } rows[] = {
        {{5, 6, 9}, 2},
        {{65534, 65535, 1, 2}, 0},
        {{1, 2, 3}, 0},
        {{10, 4, 6}, 1},
    };
    for (const auto& row : rows) {
        CFakeMediaFactory f;
        CTestReceiver r(f, {2, 0});
        int window = 0;
        ASSERT_TRUE(r.Open(reinterpret_cast<wxWindow*>(&window), 11, 12, 42, 43));
        for (std::uint16_t s : row.sequences) {
            auto a = Packet(s, 0xF1);
            r.OnAudioReceiverData(a.data(), static_cast<int>(a.size()));
            // A video frame has its number in the second and third bytes, behind the leading byte
            // that marks a key frame.
            std::vector<char> v(10, 0);
            v[1] = static_cast<char>(s >> 8);
            v[2] = static_cast<char>(s);
            r.OnVideoReceiverData(v.data(), static_cast<int>(v.size()));
        }
        EXPECT_EQ(r.GetVideoLostCount(), row.lost);
        EXPECT_EQ(r.GetAudioLostCount(), row.lost);
        // Every frame reaches the play manager, those after a gap or a step back included.
        EXPECT_EQ(f.playMgrs[0]->frames, static_cast<int>(row.sequences.size()));
        // A restart of either medium starts both counts anew.
        r.RestartAudio();
        EXPECT_EQ(r.GetVideoLostCount(), 0u);
    }
}

// Without a play manager Open gives up before it tries a receiver; the log would otherwise show
// attempts marked null.
TEST(AVReceiveChannel, NoPlayManagerNoReception)
{
    CFakeMediaFactory f;
    CTestReceiver r(f, {2, 0});
    f.fail = true;
    EXPECT_FALSE(r.Open(nullptr, 11, 12, 42, 43));
    EXPECT_TRUE(f.log.empty());
}

// --- the recorder ---

struct CFakeStream : IKVCRecordStream {
    // Notes the first byte, the length and the flag, so "1/4/1" is a four-byte key frame written
    // with flag 1.
    bool WriteData(const std::uint8_t* data, std::uint32_t length, std::uint8_t flag) override
    {
        writes.push_back(std::to_string(data[0]) + "/" + std::to_string(length) + "/" + std::to_string(flag));
        return true;
    }
    void EndStream() override { ended = true; }
    std::vector<std::string> writes;
    bool ended = false;
};

struct CFakeWriter : IKVCRecordFactory {
    bool StartRecord(const char*, const std::uint8_t*) override { return startOk; }
    void StopRecord() override { stopped = true; }
    // Kind 0 is the video stream and the other is audio. The streams are members of the writer, so
    // the recorder gets pointers it must not delete.
    bool AddStream(int kind, std::uint32_t, std::uint32_t, IKVCRecordStream** s) override
    {
        if (kind == failKind)
            return false;
        *s = kind == 0 ? &video : &audio;
        return true;
    }
    bool IsFileFull() override { return false; }
    bool startOk = true;
    int failKind = -1;
    bool stopped = false;
    CFakeStream video, audio;
};

class CWriterFactory : public CFakeMediaFactory {
public:
    // Lent to the recorder in the same way; the tests declare the factory first, so the writer
    // outlives the recorder.
    CFakeWriter writer;
    bool CreateKVCRecordFactory(IKVCRecordFactory** w, IKVCRecordEvent*) override
    {
        *w = &writer;
        return true;
    }
};

class CTestRecord : public CRemoteRecord {
public:
    using CRemoteRecord::CRemoteRecord;
    void OnRecordFileFull() override {}
};

// The key frame before the start leaves no trace, so recording still waits for one and drops the
// first delta. Audio is written with flag 1 although its first byte is 0, and the writes after the
// stop are ignored.
TEST(RemoteRecord, VideoWaitsForKeyFrameAndNothingAfterStop)
{
    CWriterFactory f;
    CTestRecord r(f);
    const char delta[4] = {0, 1, 2, 3};
    const char key[4] = {1, 1, 2, 3};
    r.WriteVideo(key, 4);  // not recording
    ASSERT_TRUE(r.StartRecord(L"/tmp/none.kvc"));
    r.WriteVideo(delta, 4);
    r.WriteVideo(key, 4);
    r.WriteVideo(delta, 4);
    r.WriteAudio(delta, 3);
    r.StopRecord();
    r.WriteAudio(delta, 3);
    r.WriteVideo(key, 4);
    EXPECT_EQ(f.writer.video.writes, (Log{"1/4/1", "0/4/0"}));
    EXPECT_EQ(f.writer.audio.writes, (Log{"0/3/1"}));
    EXPECT_TRUE(f.writer.video.ended && f.writer.audio.ended && f.writer.stopped);
}

TEST(RemoteRecord, AFailingStartFreesTheWriter)
{
    // 0 refuses the video stream, 1 the audio stream, and 2 lets the start itself fail. In each
    // case the writer must be stopped and the recorder left idle, so that a key frame written
    // afterwards goes nowhere.
    for (int failKind : {0, 1, 2}) {
        SCOPED_TRACE(failKind);
        CWriterFactory f;
        f.writer.failKind = failKind;
        f.writer.startOk = failKind != 2;
        CTestRecord r(f);
        EXPECT_FALSE(r.StartRecord(L"/tmp/none.kvc"));
        EXPECT_TRUE(f.writer.stopped);
        EXPECT_FALSE(r.IsRecording());
        const char key[4] = {1, 1, 2, 3};
        r.WriteVideo(key, 4);
        EXPECT_TRUE(f.writer.video.writes.empty());
    }
}

// The library's own writer, and its reader to read the file back.
TEST(RemoteRecord, ARealRecordingReadsBack)
{
    // The process id keeps test runs at the same time from sharing one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("remote-record-" + std::to_string(::getpid()) + ".kvc")).string();
    {
        CTestRecord r(AVMediaFactory());
        ASSERT_TRUE(r.StartRecord(std::wstring(path.begin(), path.end())));
        // The payload letter starts at the fourth byte in both video frames, and the audio packet
        // has an 'a' there as well, so the reader below can tell the records apart by one
        // position.
        const char delta[6] = {0, 0, 1, 'd', 'd', 'd'};
        const char key[6] = {1, 0, 2, 'k', 'k', 'k'};
        const char audio[5] = {0, 1, 'a', 'a', static_cast<char>(0xF1)};
        r.WriteVideo(delta, 6);
        r.WriteAudio(audio, 5);
        r.WriteVideo(key, 6);
        r.WriteVideo(delta, 6);
        r.StopRecord();
        r.WriteAudio(audio, 5);
    }
    IKVCReadFactory* reader = nullptr;
    ASSERT_TRUE(CreateKVCReadFactory(&reader));
    ASSERT_TRUE(reader->Open(path.c_str(), nullptr));
    std::vector<std::string> media;
    std::uint8_t buffer[64];
    // A read error, a record too large for the buffer or a short read ends the loop early; the
    // list is then too short and the comparison fails.
    while (!reader->IsEnd()) {
        KVC_RECORD_HEAD head;
        const int n = reader->ReadRecordHeader(&head);
        if (n < 0)
            break;
        if (n > static_cast<int>(sizeof buffer) || (n > 0 && reader->ReadRecordData(buffer, n) != n))
            break;
        // Records of other kinds and empty ones are passed over. What remains is noted as kind,
        // flag and letter: the audio, written before the key frame, comes first as "1:1:a".
        if ((head.kind == 0 || head.kind == 1) && n > 0)
            media.push_back(std::to_string(head.kind) + ":" + std::to_string(head.flag) + ":" +
                            std::string(reinterpret_cast<char*>(buffer) + 3, 1));
    }
    reader->Close();
    std::filesystem::remove(path);
    // The delta frame before the key frame is not in the file.
    EXPECT_EQ(media, (Log{"1:1:a", "0:1:k", "0:0:d"}));
}

}  // namespace
