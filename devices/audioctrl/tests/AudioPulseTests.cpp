// The engine on real PortAudio, through ALSA's pulse plugin to a PulseAudio
// daemon of the test's own whose null sink "A" loops playback into its
// monitor source.
#include "audiocodec/AudioCodec.h"
#include "base/testing/WaitUntil.h"
#include "codectest/SignalMeasures.h"
#include "interfaces/AudioCtrl.h"
#include "pulsetest/PulseDaemon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class CQuietPlayer : public IAudioPlayerChannelNotify {
public:
    void OnAudioPlayerEvent(int) override {}
};

class CPackets : public IAudioCaptureChannelNotify {
public:
    void OnAudioCapEvent(int) override {}
    bool IsAudioCapEnable() override { return true; }
    void OnAudioCapData(const char* packet, int length) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_packets.emplace_back(packet, packet + length);
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_packets.size();
    }
    std::vector<Bytes> Packets()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_packets;
    }

private:
    std::mutex m_mutex;
    std::vector<Bytes> m_packets;
};

// Packets of a signal at the codec's constant quality, numbered as a
// stream.
std::vector<Bytes> EncodeStream(AUDIO_CODEC_TYPE codec, const codectest::Samples& pcm)
{
    std::vector<Bytes> packets;
    IAudioEncoderMgr* encoder = CreateAudioEncoderMgr(codec, true);
    CAudioPacketStream stream;
    std::vector<short> block(320);
    for (std::size_t at = 0; at + 320 <= pcm.size(); at += 320) {
        std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(at), pcm.begin() + static_cast<std::ptrdiff_t>(at + 320),
                  block.begin());
        Bytes packet(1074);
        int length = 1066;
        if (encoder->EncodeAudio(block.data(), 640, reinterpret_cast<char*>(packet.data() + 7), &length)) {
            packet.resize(stream.Write(codec, packet.data(), static_cast<std::size_t>(length),
                                       static_cast<std::uint32_t>(encoder->GetFrameSize())));
            packets.push_back(packet);
        }
    }
    encoder->Release();
    return packets;
}

// AMR-WB packets through the codec layer's decoder.
codectest::Samples DecodeAmrWb(const std::vector<Bytes>& packets)
{
    IAMRWBDecoder* decoder = CreateAMR_WB_Decoder();
    codectest::Samples out;
    if (!decoder || !decoder->Init())
        return out;
    std::vector<std::int16_t> frame(320);
    for (const Bytes& packet : packets) {
        std::int32_t length = 640;
        if (decoder->Decode(packet.data() + 7, static_cast<std::int32_t>(packet.size() - 8), frame.data(), &length))
            out.insert(out.end(), frame.begin(), frame.begin() + length / 2);
    }
    decoder->Release();
    return out;
}

// Frequency from the zero crossings of a tone.
double Frequency(const codectest::Samples& s)
{
    int crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    return crossings / 2.0 / (static_cast<double>(s.size()) / 16000.0);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int StreamCount(const pulsetest::CPulseDaemon& pulse, const std::string& what)
{
    return static_cast<int>(pulse.ListShort(what).size());
}

}  // namespace

TEST(AudioPulse, ToneComesBackAtItsFrequencyAndLevel)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"A"});
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    pulse.UseSink("A");
    pulse.UseSource("A.monitor");
    InitAudioIO(false);
    // Noise suppression would learn the steady tone as noise, and the
    // canceller would take the loop for an echo.
    EnableAns(false);
    EnableAec(false);

    // Twenty seconds of tone, one stream: its sequence runs on as a
    // sender's would. AMR-WB both ways: Speex's decoder, once it has
    // concealed a frame of a pure tone (a stream's first pulls can come
    // before its second packet), rings up to full scale for seconds, and
    // Speex at variable bit rate would send a steady tone as comfort noise.
    const std::vector<Bytes> tone = EncodeStream(AUDIO_CODEC_AMR_WB, codectest::Tone(1000, 16000 * 20, 10000));
    CQuietPlayer quiet;
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    ASSERT_NE(player, nullptr);
    // The tone arrives as from a network: a packet every 20 ms of real time.
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        auto next = std::chrono::steady_clock::now();
        for (std::size_t i = 0; sending && i < tone.size(); ++i) {
            player->PlayAudioPacket(reinterpret_cast<const char*>(tone[i].data()), static_cast<int>(tone[i].size()));
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    });
    CPackets packets;
    IAudioCaptureChannel* capture = CreateAudioCaptureChannel(packets, 0, AUDIO_CODEC_AMR_WB);
    ASSERT_NE(capture, nullptr);
    const bool heardEnough = WaitUntil([&] { return packets.Count() >= 250; }, 15000);
    capture->Release();
    sending = false;
    sender.join();
    ASSERT_TRUE(heardEnough) << packets.Count();
    player->Release();
    UnInitAudioIO();

    const codectest::Samples heard = DecodeAmrWb(packets.Packets());
    ASSERT_GE(heard.size(), 16000u * 3);
    // Two seconds after the sound has settled, in blocks of 100 ms: a
    // packet the sender hands over late is concealed, and the decoder takes
    // a few blocks to come back to full level; more blocks than that down
    // means the player dropped out.
    const codectest::Samples last(heard.end() - 16000 * 5 / 2, heard.end() - 8000);
    std::vector<double> levels;
    std::vector<double> frequencies;
    for (std::size_t at = 0; at + 1600 <= last.size(); at += 1600) {
        const codectest::Samples block(last.begin() + static_cast<std::ptrdiff_t>(at),
                                       last.begin() + static_cast<std::ptrdiff_t>(at + 1600));
        levels.push_back(codectest::Rms(block));
        frequencies.push_back(Frequency(block));
    }
    const double level = Median(levels);
    const auto down = std::count_if(levels.begin(), levels.end(), [&](double l) { return l < level / 2; });
    EXPECT_LE(down, 3) << "of " << levels.size() << " blocks";

    const double played = codectest::Rms(DecodeAmrWb(tone));
    EXPECT_NEAR(Median(frequencies), 1000.0, 10.0);
    EXPECT_NEAR(20 * std::log10(level / played), 0.0, 1.0) << "heard " << level << " played " << played;
}

TEST(AudioPulse, DevicesAreListedWithNoStreamOpen)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"A"});
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    const int count = GetAudioCaptureDeviceCount();
    ASSERT_GE(count, 1);
    std::string name;
    int device = -1;
    ASSERT_TRUE(GetAudioCaptureDeviceName(0, name, device));
    EXPECT_NE(name.find("(ALSA)"), std::string::npos) << name;
    EXPECT_GE(device, 0);
    EXPECT_FALSE(GetAudioCaptureDeviceName(count, name, device));
    wchar_t rows[kAudioDeviceRows][kAudioDeviceNameChars];
    long listed = 0;
    EnumAudioCaptureDevices(rows, listed);
    EXPECT_EQ(listed, std::min(count, kAudioDeviceRows));
    EXPECT_EQ(StreamCount(pulse, "source-outputs"), 0);
}

TEST(AudioPulse, StreamsComeAndGoWithTheFirstAndLastChannel)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"A"});
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    pulse.UseSink("A");
    pulse.UseSource("A.monitor");
    InitAudioIO(false);
    CPackets log;
    IAudioCaptureChannel* first = CreateAudioCaptureChannel(log, 0, AUDIO_CODEC_SPEEX_WB);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return StreamCount(pulse, "source-outputs") == 1; }, 5000));
    IAudioCaptureChannel* second = CreateAudioCaptureChannel(log, 0, AUDIO_CODEC_SPEEX_NB);
    ASSERT_NE(second, nullptr);
    first->Release();
    EXPECT_TRUE(WaitUntil([&] { return log.Count() >= 10; }, 5000));
    EXPECT_EQ(StreamCount(pulse, "source-outputs"), 1);
    second->Release();
    EXPECT_TRUE(WaitUntil([&] { return StreamCount(pulse, "source-outputs") == 0; }, 5000));

    CQuietPlayer quiet;
    IAudioPlayerChannel* a = CreateAudioPlayerChannel(quiet);
    IAudioPlayerChannel* b = CreateAudioPlayerChannel(quiet);
    EXPECT_TRUE(WaitUntil([&] { return StreamCount(pulse, "sink-inputs") == 1; }, 5000));
    a->Release();
    EXPECT_EQ(StreamCount(pulse, "sink-inputs"), 1);
    b->Release();
    EXPECT_TRUE(WaitUntil([&] { return StreamCount(pulse, "sink-inputs") == 0; }, 5000));
    UnInitAudioIO();
}

namespace {

// Whether this process may run a thread under SCHED_FIFO.
bool MayRunRealTime()
{
    bool allowed = false;
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

}  // namespace

// The capture callback (which encodes and hands out the packets) runs on a
// real-time thread where the process may have one, and at normal priority
// otherwise.
TEST(AudioPulse, CallbacksRunOnARealTimeThreadWhereAllowed)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"A"});
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    pulse.UseSink("A");
    pulse.UseSource("A.monitor");
    InitAudioIO(false);
    class CPolicy : public IAudioCaptureChannelNotify {
    public:
        void OnAudioCapEvent(int) override {}
        bool IsAudioCapEnable() override { return true; }
        void OnAudioCapData(const char*, int) override
        {
            policy = sched_getscheduler(0);
            ++packets;
        }
        std::atomic<int> policy{-1};
        std::atomic<int> packets{0};
    } notify;
    IAudioCaptureChannel* channel = CreateAudioCaptureChannel(notify, 0, AUDIO_CODEC_SPEEX_WB);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return notify.packets >= 5; }, 5000));
    EXPECT_EQ(notify.policy, MayRunRealTime() ? SCHED_FIFO : SCHED_OTHER);
    channel->Release();
    UnInitAudioIO();
}
