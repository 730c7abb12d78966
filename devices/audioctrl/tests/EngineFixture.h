#pragma once
// The engine on the virtual sound system under a test clock: its streams
// call back only when the test moves the clock (backend.Step), so a test
// may also feed the capture manager and pull player channels itself.
#include "AudioIOEngine.h"
#include "AudioPlayerChannel.h"
#include "audiotest/VirtualAudioBackend.h"
#include "base/TestClock.h"
#include "interfaces/AudioCtrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace enginetest {

using Bytes = std::vector<std::uint8_t>;

// Collects the packets of a capture channel.
class CPacketLog : public IAudioCaptureChannelNotify {
public:
    std::atomic<bool> enabled{true};

    void OnAudioCapEvent(int) override {}
    bool IsAudioCapEnable() override { return enabled; }
    void OnAudioCapData(const char* packet, int length) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_packets.emplace_back(packet, packet + length);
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

class CQuietPlayer : public IAudioPlayerChannelNotify {
public:
    void OnAudioPlayerEvent(int) override {}
};

inline std::vector<short> Sine(double hz, std::size_t samples, double amplitude = 8000, std::size_t from = 0)
{
    std::vector<short> pcm(samples);
    for (std::size_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<short>(std::lround(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(from + i) / 16000.0)));
    return pcm;
}

// Packets of a codec for a signal, as a capture channel would send them.
inline std::vector<Bytes> Encode(AUDIO_CODEC_TYPE codec, const std::vector<short>& pcm, CAudioPacketStream& stream)
{
    std::vector<Bytes> packets;
    IAudioEncoderMgr* encoder = CreateAudioEncoderMgr(codec, false);
    if (!encoder)
        return packets;
    std::vector<short> block(320);
    for (std::size_t at = 0; at + 320 <= pcm.size(); at += 320) {
        std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(at), pcm.begin() + static_cast<std::ptrdiff_t>(at + 320),
                  block.begin());
        Bytes packet(1066 + kAudioPacketOverhead);
        int length = 1066;
        if (!encoder->EncodeAudio(block.data(), 640, reinterpret_cast<char*>(packet.data() + kAudioPacketHeadSize),
                                  &length))
            continue;
        packet.resize(stream.Write(codec, packet.data(), static_cast<std::size_t>(length),
                                   static_cast<std::uint32_t>(encoder->GetFrameSize())));
        packets.push_back(std::move(packet));
    }
    encoder->Release();
    return packets;
}

inline void Play(IAudioPlayerChannel* player, const Bytes& packet)
{
    player->PlayAudioPacket(reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()));
}

inline double Rms(const std::vector<short>& s, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, s.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { InitAudioIO(false); }
    void TearDown() override { UnInitAudioIO(); }

    CAudioIOEngine& Engine() { return *CurrentAudioEngine(); }
    // One block as if the capture stream delivered it now.
    void Capture(const std::vector<short>& block)
    {
        Engine().Capture().OnCapturedPcm(block.data(), static_cast<int>(block.size() * 2));
    }
    static CAudioPlayerChannel* Inside(IAudioPlayerChannel* player) { return static_cast<CAudioPlayerChannel*>(player); }

    CTestClock clock;
    audiotest::CVirtualAudioBackend backend;
};

}  // namespace enginetest
