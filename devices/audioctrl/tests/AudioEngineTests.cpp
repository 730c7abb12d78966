// The engine's streams, device list, mixing and life on the virtual sound
// system.
#include "EngineFixture.h"

#include "JitterBuffer.h"
#include "audiotest/VirtualAudioBackend.h"
#include "base/testing/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <thread>

using namespace enginetest;

TEST_F(EngineTest, CaptureChannelsShareOneStream)
{
    CPacketLog a;
    CPacketLog b;
    IAudioCaptureChannel* first = CreateAudioCaptureChannel(a, 0, AUDIO_CODEC_SPEEX_WB);
    ASSERT_NE(first, nullptr);
    IAudioCaptureChannel* second = CreateAudioCaptureChannel(b, 0, AUDIO_CODEC_SPEEX_NB);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(backend.OpenCaptureStreams(), 1);
    EXPECT_EQ(backend.CaptureOpens(), 1);
    // One block reaches both.
    ASSERT_TRUE(backend.Step(clock, 3));
    EXPECT_EQ(a.Packets().size(), 3u);
    EXPECT_EQ(b.Packets().size(), 3u);
    first->Release();
    EXPECT_EQ(backend.OpenCaptureStreams(), 1);
    second->Release();
    EXPECT_EQ(backend.OpenCaptureStreams(), 0);
    // A later channel opens a new stream.
    IAudioCaptureChannel* third = CreateAudioCaptureChannel(a, 0, AUDIO_CODEC_SPEEX_WB);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(backend.CaptureOpens(), 2);
    third->Release();
}

TEST_F(EngineTest, FirstCaptureChannelOpensTheChosenDevice)
{
    backend.SetDevices({{"default", "ALSA", 7}, {"pulse", "ALSA", 3}, {"hw:1", "ALSA", 9}, {"hw:2", "ALSA", 4}});
    struct Row {
        int index;
        int device;
    };
    for (const Row row : {Row{0, 7}, Row{1, 3}, Row{3, 4}, Row{-1, 7}, Row{4, 7}, Row{100, 7}}) {
        SCOPED_TRACE(row.index);
        CPacketLog log;
        IAudioCaptureChannel* channel = CreateAudioCaptureChannel(log, row.index, AUDIO_CODEC_SPEEX_WB);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(backend.LastCaptureDevice(), row.device);
        // A second channel shares the stream, whatever it asks for.
        IAudioCaptureChannel* other = CreateAudioCaptureChannel(log, 2, AUDIO_CODEC_SPEEX_WB);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(backend.LastCaptureDevice(), row.device);
        EXPECT_EQ(backend.OpenCaptureStreams(), 1);
        other->Release();
        channel->Release();
    }
}

TEST_F(EngineTest, DeviceListWithoutAStream)
{
    std::vector<AudioCaptureDevice> devices{{"default", "ALSA", 1}, {"pulse", "ALSA", 0}, {"usb", "", 5}};
    for (int i = 0; i < 22; ++i)
        devices.push_back({"extra " + std::to_string(i) + std::string(300, 'x'), "ALSA", 10 + i});
    backend.SetDevices(devices);
    EXPECT_EQ(GetAudioCaptureDeviceCount(), 25);
    std::string name;
    int device = -1;
    ASSERT_TRUE(GetAudioCaptureDeviceName(0, name, device));
    EXPECT_EQ(name, "default(ALSA)");
    EXPECT_EQ(device, 1);
    ASSERT_TRUE(GetAudioCaptureDeviceName(2, name, device));
    EXPECT_EQ(name, "usb");
    EXPECT_EQ(device, 5);
    EXPECT_FALSE(GetAudioCaptureDeviceName(25, name, device));
    EXPECT_FALSE(GetAudioCaptureDeviceName(-1, name, device));

    wchar_t rows[kAudioDeviceRows][kAudioDeviceNameChars];
    long count = -1;
    EnumAudioCaptureDevices(rows, count);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(std::wstring(rows[1]), L"pulse(ALSA)");
    EXPECT_EQ(std::wcslen(rows[19]), static_cast<std::size_t>(kAudioDeviceNameChars - 1));
    EXPECT_EQ(backend.OpenCaptureStreams(), 0);

    backend.SetDevices({});
    EnumAudioCaptureDevices(rows, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(GetAudioCaptureDeviceCount(), 0);
}

TEST_F(EngineTest, FailingStreams)
{
    // Capture that cannot start: no channel, and nothing left registered.
    backend.FailCapture(true);
    CPacketLog log;
    EXPECT_EQ(CreateAudioCaptureChannel(log, 0, AUDIO_CODEC_SPEEX_WB), nullptr);
    backend.FailCapture(false);
    IAudioCaptureChannel* channel = CreateAudioCaptureChannel(log, 0, AUDIO_CODEC_SPEEX_WB);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(backend.OpenCaptureStreams(), 1);
    channel->Release();
    EXPECT_EQ(backend.OpenCaptureStreams(), 0);
    // Codecs that cannot be encoded here.
    for (AUDIO_CODEC_TYPE codec : {AUDIO_CODEC_G7221, AUDIO_CODEC_ILBC, static_cast<AUDIO_CODEC_TYPE>(5)})
        EXPECT_EQ(CreateAudioCaptureChannel(log, 0, codec), nullptr) << codec;
    EXPECT_EQ(backend.CaptureOpens(), 1);

    // Playout that cannot start: the player exists and is silent; the next
    // player opens the stream.
    backend.FailPlayout(true);
    CQuietPlayer quiet;
    IAudioPlayerChannel* silent = CreateAudioPlayerChannel(quiet);
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(backend.OpenPlayoutStreams(), 0);
    backend.FailPlayout(false);
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    EXPECT_EQ(backend.OpenPlayoutStreams(), 1);
    silent->Release();
    EXPECT_EQ(backend.OpenPlayoutStreams(), 1);
    player->Release();
    EXPECT_EQ(backend.OpenPlayoutStreams(), 0);
}

TEST_F(EngineTest, EngineLifeAndSwitches)
{
    CAudioIOEngine* engine = CurrentAudioEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(IsEnableAec());
    EXPECT_TRUE(IsEnableAns());
    EXPECT_FALSE(IsEnableAGC());
    EnableAGC(true);
    EnableAns(false);
    EnableAec(false);
    // A second start keeps the engine, its switches, and ignores the flag.
    InitAudioIO(true);
    EXPECT_EQ(CurrentAudioEngine(), engine);
    EXPECT_TRUE(IsEnableAGC());
    EXPECT_FALSE(IsEnableAns());
    EXPECT_FALSE(IsEnableAec());

    UnInitAudioIO();
    EXPECT_EQ(CurrentAudioEngine(), nullptr);
    CPacketLog log;
    CQuietPlayer quiet;
    EXPECT_EQ(CreateAudioCaptureChannel(log, 0, AUDIO_CODEC_SPEEX_WB), nullptr);
    EXPECT_EQ(CreateAudioPlayerChannel(quiet), nullptr);
    EXPECT_FALSE(IsEnableAec());
    EnableAec(true);
    EXPECT_FALSE(IsEnableAec());
    UnInitAudioIO();
    // The encoder manager needs no engine.
    IAudioEncoderMgr* encoder = CreateAudioEncoderMgr(AUDIO_CODEC_SPEEX_WB, true);
    ASSERT_NE(encoder, nullptr);
    encoder->Release();
    // With true the engine runs on its own processing.
    InitAudioIO(true);
    ASSERT_NE(CurrentAudioEngine(), nullptr);
    EXPECT_TRUE(IsEnableAec());
    IAudioCaptureChannel* channel = CreateAudioCaptureChannel(log, 0, AUDIO_CODEC_SPEEX_WB);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(backend.OpenCaptureStreams(), 1);
    channel->Release();
}

TEST_F(EngineTest, FullScalePlayersMixToTheLimits)
{
    CQuietPlayer quiet;
    IAudioPlayerChannel* a = CreateAudioPlayerChannel(quiet);
    IAudioPlayerChannel* b = CreateAudioPlayerChannel(quiet);
    CAudioPacketStream sa;
    CAudioPacketStream sb;
    const std::vector<Bytes> loud = Encode(AUDIO_CODEC_SPEEX_WB, Sine(400, 16000, 32767), sa);
    const std::vector<Bytes> louder = Encode(AUDIO_CODEC_SPEEX_WB, Sine(400, 16000, 32767), sb);
    ASSERT_EQ(loud.size(), 50u);
    for (std::size_t i = 0; i < loud.size(); ++i) {
        Play(a, loud[i]);
        Play(b, louder[i]);
        ASSERT_TRUE(backend.Step(clock, 1));
    }
    const std::vector<short> played = backend.Played();
    EXPECT_EQ(*std::max_element(played.begin(), played.end()), 32767);
    EXPECT_EQ(*std::min_element(played.begin(), played.end()), -32767);
    a->Release();
    b->Release();
    EXPECT_EQ(backend.OpenPlayoutStreams(), 0);
}

TEST_F(EngineTest, StarvedPlayerDelaysNoOther)
{
    CQuietPlayer quiet;
    IAudioPlayerChannel* fed = CreateAudioPlayerChannel(quiet);
    IAudioPlayerChannel* starved = CreateAudioPlayerChannel(quiet);
    CAudioPacketStream stream;
    const std::vector<Bytes> packets = Encode(AUDIO_CODEC_SPEEX_WB, Sine(500, 16000, 10000), stream);
    CAudioPacketStream other;
    const std::vector<Bytes> once = Encode(AUDIO_CODEC_SPEEX_WB, Sine(900, 320, 10000), other);
    // The starved one gets a single packet: afterwards it has nothing.
    Play(starved, once.front());
    for (std::size_t i = 0; i < 40; ++i) {
        Play(fed, packets[i]);
        ASSERT_TRUE(backend.Step(clock, 1));
        // Every pass carries the fed player's block of this pass.
        const std::vector<short> played = backend.Played();
        const std::vector<short> block(played.end() - 320, played.end());
        if (i > 0) {
            EXPECT_GT(Rms(block), 2000) << i;
        }
    }
    EXPECT_GT(fed->GetAudioLevel(), 5000);
    fed->Release();
    starved->Release();
}

// A sound system that asks for 60 ms at a time gets every player's stream
// whole: each 20 ms of the request takes the stream's next frame, and the
// jitter buffer keeps pace with the packets.
TEST_F(EngineTest, LargerPlayoutRequestsTakeAFrameEach20Ms)
{
    backend.SetPlayoutBlockBytes(1920);
    CQuietPlayer quiet;
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    CAudioPacketStream stream;
    const std::vector<Bytes> packets = Encode(AUDIO_CODEC_SPEEX_WB, Sine(500, 320 * 60, 10000), stream);
    ASSERT_EQ(packets.size(), 60u);
    for (std::size_t i = 0; i < packets.size(); i += 3) {
        for (std::size_t j = i; j < i + 3; ++j)
            Play(player, packets[j]);
        ASSERT_TRUE(backend.Step(clock, 1, 60));
    }
    const std::vector<short> played = backend.Played();
    ASSERT_EQ(played.size(), 320u * 60);
    for (std::size_t at = 0; at < played.size(); at += 320) {
        EXPECT_GT(Rms(played, at, at + 320), 100) << "frame " << at / 320;
    }
    EXPECT_LE(Inside(player)->QueuedPackets(), 1);
    player->Release();
}

// When the sound system stood still while packets kept coming (a sound
// server starting the stream, an underrun), what piled up is late: the
// stream goes on from the newest packet instead of staying that much
// behind. A pass only a few frames late keeps its queue: evening out such
// delays is what the jitter buffer is for.
TEST_F(EngineTest, PlayoutThatStoodStillGoesOnFromTheNewestPacket)
{
    struct Row {
        int heldPeriods;
        bool dropped;
    };
    // What a player keeps queued: the packets held up, or none beyond the
    // one in play.
    const auto queuedAsExpected = [](const Row& row, int queued) {
        return row.dropped ? queued == 0 : queued >= row.heldPeriods;
    };
    for (const Row row : {Row{8, false}, Row{12, true}, Row{50, true}}) {
        SCOPED_TRACE(row.heldPeriods);
        CQuietPlayer quiet;
        IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
        CAudioPacketStream stream;
        const std::vector<Bytes> packets = Encode(AUDIO_CODEC_SPEEX_WB, Sine(500, 320 * 60, 10000), stream);
        std::size_t next = 0;
        for (; next < 5; ++next) {
            Play(player, packets[next]);
            ASSERT_TRUE(backend.Step(clock, 1));
        }
        backend.HoldPlayout(true);
        for (int i = 0; i < row.heldPeriods; ++i) {
            Play(player, packets[next++]);
            ASSERT_TRUE(backend.Step(clock, 1));
        }
        backend.HoldPlayout(false);
        Play(player, packets[next++]);
        ASSERT_TRUE(backend.Step(clock, 1));
        EXPECT_TRUE(queuedAsExpected(row, Inside(player)->QueuedPackets())) << Inside(player)->QueuedPackets();
        // It plays on, in step with the packets.
        for (int i = 0; i < 3; ++i) {
            Play(player, packets[next++]);
            ASSERT_TRUE(backend.Step(clock, 1));
            EXPECT_GT(Rms(backend.Played(), backend.Played().size() - 320), 100) << i;
        }
        EXPECT_TRUE(queuedAsExpected(row, Inside(player)->QueuedPackets())) << Inside(player)->QueuedPackets();
        player->Release();
    }
}

TEST(EngineThreads, CreateReleaseAndPlayFromThreeThreads)
{
    audiotest::CVirtualAudioBackend backend;
    InitAudioIO(false);
    CAudioPacketStream stream;
    const std::vector<Bytes> packets = Encode(AUDIO_CODEC_SPEEX_WB, Sine(500, 3200, 10000), stream);
    std::atomic<bool> stop{false};
    auto capture = [&] {
        CPacketLog log;
        while (!stop) {
            IAudioCaptureChannel* channel = CreateAudioCaptureChannel(log, 0, AUDIO_CODEC_SPEEX_WB);
            ASSERT_NE(channel, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            channel->GetAudioLevel();
            channel->Release();
        }
    };
    auto play = [&] {
        CQuietPlayer quiet;
        std::size_t n = 0;
        while (!stop) {
            IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
            ASSERT_NE(player, nullptr);
            for (int i = 0; i < 5; ++i)
                Play(player, packets[n++ % packets.size()]);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            player->Release();
        }
    };
    std::thread a(capture);
    std::thread b(play);
    std::thread c(play);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop = true;
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(backend.OpenCaptureStreams(), 0);
    EXPECT_EQ(backend.OpenPlayoutStreams(), 0);
    EXPECT_GT(backend.CaptureBlocks() + backend.PlayoutBlocks(), 0u);
    UnInitAudioIO();
}
