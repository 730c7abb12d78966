// The voice-mail recorder over a microphone of the test and the recording
// library's own writer and reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeMediaFactory.h"
#include "RecordReadBack.h"
#include "TempFolder.h"
#include "VoiceMailRecorder.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "interfaces/IKVCRead.h"

using namespace calltest;

namespace {

// Stream kind and length of every record with data; the caller header.
struct tagReadBack {
    // ForEachRecord's result, kept apart from the records so that a test can tell a file that did
    // not open from one without records.
    bool opened = false;
    std::vector<std::string> records;
};

// Turns each record of kind 0 or 1 into "kind:length" and skips the other kinds, so a ten-byte
// audio packet reads back as "1:10". The payload is not compared, only its stream and size.
tagReadBack ReadBack(const std::string& path)
{
    tagReadBack out;
    out.opened = ForEachRecord(path, [&](int kind, const std::uint8_t*, int n) {
        if (kind == 0 || kind == 1)
            out.records.push_back(std::to_string(kind) + ":" + std::to_string(n));
    });
    return out;
}

// The recorder is built from the media, the loop and a callback that counts into fullCalls, so
// these must stay declared before it: members are built in this order and destroyed in reverse.
struct CFixture {
    CMediaWithWriter media;
    CHeadlessLoop loop;
    int fullCalls = 0;
    CVoiceMailRecorder recorder{media, loop, [this] { ++fullCalls; }};
    CTempFolder dir;
    std::wstring Path(const std::string& name) { return UTF82WCS(dir / name); }
    void Speak(int packets)
    {
        // Ten bytes: a head of seven, two of payload and the closing 0xF0. The cast is needed
        // because 0xF0 does not fit a signed char and braces forbid the narrowing.
        const char packet[10] = {0, 1, 0, 0, 0, 0, 1, 'v', 'v', static_cast<char>(0xF0)};
        for (int i = 0; i < packets; ++i)
            recorder.OnAudioCapData(packet, sizeof packet);
    }
};

}  // namespace

TEST(VoiceMailRecorder, ButtonStatesTable)
{
    using B = tagVoiceMailButtons;
    struct tagRow {
        const char* name;
        // An ASSERT in here leaves only the lambda; the row's button check still runs after it.
        std::function<void(CFixture&)> act;
        bool player;
        B expected;  // start, stop, monitor, meter, preview, send
    };
    const std::vector<tagRow> rows = {
        {"idle without a recording", [](CFixture&) {}, true, B{true, false, false, false, false, false}},
        {"recording", [](CFixture& f) { ASSERT_TRUE(f.recorder.Start(f.Path("a.kva"))); }, true,
         B{false, true, true, true, false, false}},
        {"idle with a file",
         [](CFixture& f) {
             ASSERT_TRUE(f.recorder.Start(f.Path("a.kva")));
             f.recorder.Stop();
         },
         true, B{true, false, false, false, true, true}},
        {"idle with a file, the player not installed",
         [](CFixture& f) {
             ASSERT_TRUE(f.recorder.Start(f.Path("a.kva")));
             f.recorder.Stop();
         },
         false, B{true, false, false, false, false, true}},
        {"the file deleted meanwhile",
         [](CFixture& f) {
             ASSERT_TRUE(f.recorder.Start(f.Path("a.kva")));
             f.recorder.Stop();
             // Preview and send must go off although the recorder itself was stopped normally, so
             // the buttons have to follow the file on disk and not just a remembered path.
             std::filesystem::remove(f.dir / "a.kva");
         },
         true, B{true, false, false, false, false, false}},
        {"no microphone: no file is left",
         [](CFixture& f) {
             f.media.fail = true;
             EXPECT_FALSE(f.recorder.Start(f.Path("a.kva")));
             EXPECT_FALSE(std::filesystem::exists(f.dir / "a.kva"));
         },
         true, B{true, false, false, false, false, false}},
        {"no microphone after a recording: that one stays to send",
         [](CFixture& f) {
             ASSERT_TRUE(f.recorder.Start(f.Path("a.kva")));
             f.recorder.Stop();
             f.media.fail = true;
             EXPECT_FALSE(f.recorder.Start(f.Path("b.kva")));
             // The failed second start must neither replace the path of the first recording nor
             // leave its own file behind.
             EXPECT_EQ(f.recorder.GetRecordingPath(), f.Path("a.kva"));
             EXPECT_FALSE(std::filesystem::exists(f.dir / "b.kva"));
         },
         true, B{true, false, false, false, true, true}},
        {"a file that cannot be made: no microphone opens",
         [](CFixture& f) {
             // An ordinary file named "plain" stands where the path needs a folder, so the
             // recording cannot be created. The empty microphone list then shows that the file
             // comes before the microphone.
             std::ofstream(f.dir / "plain") << "x";
             EXPECT_FALSE(f.recorder.Start(f.Path("plain/a.kva")));
             EXPECT_TRUE(f.media.microphones.empty());
             EXPECT_TRUE(f.recorder.GetRecordingPath().empty());
         },
         true, B{true, false, false, false, false, false}},
    };
    for (const tagRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fixture of its own, so no recording, failure switch or folder carries
        // over to the next.
        CFixture f;
        row.act(f);
        const B b = f.recorder.Buttons(row.player);
        EXPECT_EQ(b, row.expected) << b.start << b.stop << b.monitor << b.meter << b.preview << b.send;
    }
}

TEST(VoiceMailRecorder, FileHoldsAudioInStreamOneAndMonitoringFollowsTheSwitch)
{
    CFixture f;
    // The folder is made when missing.
    const std::wstring path = f.Path("new folder/mail.kva");
    ASSERT_TRUE(f.recorder.Start(path));
    EXPECT_EQ(f.media.log[0], "microphone 0 codec 1");
    // The player exists from the start even with monitoring off; the switch only decides whether
    // packets reach it.
    ASSERT_EQ(f.media.players.size(), 1u);
    f.Speak(3);
    EXPECT_EQ(f.media.players[0]->played, 0);
    f.recorder.SetMonitoring(true);
    f.Speak(2);
    EXPECT_EQ(f.media.players[0]->played, 2);
    // The meter: the peak on 0 .. 100, cleared by each reading.
    f.media.microphones[0]->level = 16384;
    // 16384 is half of the 16-bit peak, hence 50 of 100.
    EXPECT_EQ(f.recorder.ReadMeter(), 50);
    EXPECT_EQ(f.recorder.ReadMeter(), 0);
    f.recorder.Stop();
    EXPECT_FALSE(f.recorder.IsMonitoring());
    EXPECT_TRUE(f.media.microphones[0]->released);
    EXPECT_TRUE(f.media.players[0]->released);
    EXPECT_EQ(f.recorder.ReadMeter(), 0);
    f.Speak(1);  // after the stop: nothing more in the file

    const tagReadBack back = ReadBack(WCS2FSPath(path));
    ASSERT_TRUE(back.opened);
    // Three packets before the switch and two after it make five records: monitoring has no
    // influence on what is written.
    EXPECT_EQ(back.records, std::vector<std::string>(5, "1:10"));
}

// A microphone whose engine hands over its first blocks on its own thread
// before the channel is even returned, as a loaded machine may schedule it.
class CEagerMicrophone : public CMediaWithWriter {
public:
    IAudioCaptureChannel* CreateAudioCaptureChannel(IAudioCaptureChannelNotify& notify, int device,
                                                    AUDIO_CODEC_TYPE codec) override
    {
        IAudioCaptureChannel* channel = CMediaWithWriter::CreateAudioCaptureChannel(notify, device, codec);
        const char packet[10] = {0, 1, 0, 0, 0, 0, 1, 'e', 'e', static_cast<char>(0xF0)};
        // The packets arrive while the recorder is still inside its call for the channel. The join
        // makes that certain in every run, and a recorder holding a lock there that OnAudioCapData
        // also needs would hang.
        std::thread first([&] {
            for (int i = 0; i < 2; ++i)
                notify.OnAudioCapData(packet, sizeof packet);
        });
        first.join();
        return channel;
    }
};

TEST(VoiceMailRecorder, TheMicrophonesFirstBlocksAreInTheFile)
{
    CEagerMicrophone media;
    CHeadlessLoop loop;
    CVoiceMailRecorder recorder{media, loop, [] {}};
    CTempFolder dir;
    const std::wstring path = UTF82WCS(dir / "eager.kva");
    ASSERT_TRUE(recorder.Start(path));
    recorder.Stop();
    const tagReadBack back = ReadBack(WCS2FSPath(path));
    ASSERT_TRUE(back.opened);
    // Nothing else speaks in this test, so both records can only be those delivered before the
    // channel was returned. The file must therefore be ready to take data before the microphone is
    // asked for.
    EXPECT_EQ(back.records, std::vector<std::string>(2, "1:10"));
}

TEST(VoiceMailRecorder, FileFullFromTheWriterThreadStopsAndKeepsAReadableFile)
{
    CFixture f;
    const std::wstring path = f.Path("full.kva");
    ASSERT_TRUE(f.recorder.Start(path));
    f.Speak(4);
    std::thread writer([&f] { f.recorder.OnRecordFileFull(); });
    writer.join();
    // Nothing stops on the writer's thread; the loop does it.
    EXPECT_TRUE(f.recorder.IsCapturing());
    EXPECT_EQ(f.fullCalls, 0);
    // Runs what the writer's thread posted: the stop and then the owner's callback are both
    // expected from this one pass.
    f.loop.RunPending();
    EXPECT_FALSE(f.recorder.IsCapturing());
    EXPECT_EQ(f.fullCalls, 1);
    EXPECT_TRUE(f.recorder.HasRecording());
    f.Speak(2);
    const tagReadBack back = ReadBack(WCS2FSPath(path));
    ASSERT_TRUE(back.opened);
    // Four packets came before the stop; the two spoken after it must not be added.
    EXPECT_EQ(back.records.size(), 4u);
}
