#pragma once
// The capture card set up in the test's process: a number of pattern
// channels (NTSC where asked), initialised through the video library and
// uninitialised again at the end, with the card's test hooks cleared.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "capturecard/CardConfig.h"
#include "capturecard/CardSource.h"
#include "capturecard/CardTesting.h"
#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoPlayMgr.h"
#include "videoctrl/CardPictureSources.h"
#include "videoctrl/SyntheticCamera.h"

namespace videotest {

class ScopedCard {
public:
    explicit ScopedCard(int channels, const std::set<int>& ntsc = {})
    {
        ResetCardTestHooks();
        CardConfig config;
        for (int n = 0; n < channels; ++n)
            config.channels.push_back({"pattern", ntsc.count(n) > 0});
        SetCardConfigForTest(config);
        VideoCaptureDeviceInit(true);
    }
    ~ScopedCard()
    {
        VideoCaptureDeviceUninit();
        SetCardConfigForTest(std::nullopt);
        ResetCardTestHooks();
    }
    ScopedCard(const ScopedCard&) = delete;
    ScopedCard& operator=(const ScopedCard&) = delete;
};

// The pattern drawn straight at one size, so that a channel at that size
// encodes exactly the picture a test can draw again from its number.
class SizedPatternSource final : public ICardPictureSource {
public:
    SizedPatternSource(int channel, int width, int height) : m_channel(channel), m_width(width), m_height(height) {}
    bool Take(std::vector<std::uint8_t>& i420, int& width, int& height) override
    {
        width = m_width;
        height = m_height;
        i420.resize(static_cast<std::size_t>(width) * height * 3 / 2);
        Draw(m_channel, m_next++, width, height, i420.data());
        return true;
    }
    static void Draw(int channel, std::uint32_t n, int width, int height, std::uint8_t* i420)
    {
        videoctrl::DrawTestPattern(n, width, height, i420);
        videoctrl::DrawChannelNumber(channel, width, height, i420);
    }

private:
    const int m_channel, m_width, m_height;
    std::uint32_t m_next = 0;
};

inline void UseSizedPatterns(int width, int height)
{
    SetCardSourceFactory([width, height](int channel, const std::string&, bool) {
        return std::make_unique<SizedPatternSource>(channel, width, height);
    });
}

// Hands every frame of a capture manager to a player, which the test may
// take away while frames arrive.
class Forwarder final : public IVideoCapNotify {
public:
    void OnVideoCapData(const std::uint8_t* data, std::uint32_t length) override
    {
        std::shared_lock<std::shared_mutex> lock(m_guard);
        if (m_player)
            m_player->PlayVideoFrame(data, length);
        ++frames;
    }
    void OnVideoCapState(bool) override {}
    bool IsVideoCapEnable() override { return true; }
    void Set(IVideoPlayMgr* player)
    {
        std::unique_lock<std::shared_mutex> lock(m_guard);
        m_player = player;
    }

    std::atomic<int> frames{0};

private:
    std::shared_mutex m_guard;
    IVideoPlayMgr* m_player = nullptr;
};

// A YV12 picture as I420 (the chroma planes swapped).
inline std::vector<std::uint8_t> YV12ToI420(const std::uint8_t* yv12, int width, int height)
{
    const std::size_t luma = static_cast<std::size_t>(width) * height, chroma = luma / 4;
    std::vector<std::uint8_t> i420(luma + 2 * chroma);
    std::memcpy(i420.data(), yv12, luma);
    std::memcpy(i420.data() + luma, yv12 + luma + chroma, chroma);
    std::memcpy(i420.data() + luma + chroma, yv12 + luma, chroma);
    return i420;
}

}  // namespace videotest
