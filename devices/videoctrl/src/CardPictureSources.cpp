/*
 * Supplies the capture card layer with I420 pictures for its channels. The installed factory turns
 * a source string into a picture source: "pattern" gives a drawn test picture, and any other
 * string is used as the path of a V4L2 device. A channel pulls pictures through Take, while a
 * camera pushes its samples from a streaming thread, so the two meet in one locked newest picture.
 * Test pictures carry their channel number as black and white blocks along the bottom, which
 * ReadChannelNumber turns back into a number.
 */
#include "videoctrl/CardPictureSources.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "capturecard/CardSource.h"
#include "videoctrl/I420Converter.h"
#include "videoctrl/SyntheticCamera.h"
#include "videoctrl/V4L2Camera.h"

namespace videoctrl {

namespace {

// Four bits tell channels 0 to 15 apart; higher bits of a channel are not drawn, so 16 would read
// back as 0.
constexpr int kChannelBits = 4;
constexpr std::uint8_t kWhite = 235;
constexpr std::uint8_t kBlack = 16;

class CCardPatternSource final : public ICardPictureSource {
public:
    CCardPatternSource(int channel, bool ntsc) : m_channel(channel), m_height(ntsc ? 480 : 576) {}

    bool Take(std::vector<std::uint8_t>& i420, int& width, int& height) override
    {
        width = kWidth;
        height = m_height;
        i420.resize(static_cast<std::size_t>(width) * height * 3 / 2);
        // The number goes on after the pattern because it overwrites the bottom band. The counter
        // moves on with each Take, so the pattern's frame number follows the pulls and not a
        // clock.
        DrawTestPattern(m_next++, width, height, i420.data());
        DrawChannelNumber(m_channel, width, height, i420.data());
        return true;
    }

private:
    static constexpr int kWidth = 704;
    const int m_channel;
    const int m_height;
    std::uint32_t m_next = 0;
};

// A V4L2 device streaming on a thread of its own; the channel takes its
// newest picture.
class CCardCameraSource final : public ICardPictureSource {
public:
    explicit CCardCameraSource(const std::string& path, bool ntsc) : m_camera(path), m_ntsc(ntsc) {}
    // Stopped here while all members still exist: the callback uses the converter, the buffers and
    // the lock, which are declared after m_camera and so are destroyed before it.
    ~CCardCameraSource() override { m_camera.Stop(); }

    bool Open()
    {
        if (!m_camera.IsOpen())
            return false;
        CameraFormat current;
        const bool haveCurrent = m_camera.CurrentFormat(current);
        CameraFormat chosen;
        // Odd sizes are refused because I420 halves both sides. The converter gets the same size
        // in and out, so it changes the layout of the samples but does not scale.
        if (!NegotiateFormat(m_camera.Formats(), haveCurrent ? &current : nullptr, 704, m_ntsc ? 480 : 576, chosen) ||
            chosen.width % 2 || chosen.height % 2 || !m_camera.Open(chosen, m_ntsc ? 30 : 25) ||
            !m_converter.Create(chosen.colourSpace, chosen.width, chosen.height, chosen.width, chosen.height))
            return false;
        m_width = chosen.width;
        m_height = chosen.height;
        // Sized before Start, since OnSample may run at once on the streaming thread and passes
        // this size as the room it has.
        m_converted.resize(static_cast<std::size_t>(m_width) * m_height * 3 / 2);
        return m_camera.Start([this](const std::uint8_t* data, std::uint32_t length) { OnSample(data, length); });
    }

    bool Take(std::vector<std::uint8_t>& i420, int& width, int& height) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Empty until the first sample has been converted. After that the same picture is handed
        // out again if no newer one has come.
        if (m_latest.empty())
            return false;
        i420 = m_latest;
        width = m_width;
        height = m_height;
        return true;
    }

private:
    // The camera's streaming thread.
    void OnSample(const std::uint8_t* data, std::uint32_t length)
    {
        // The conversion runs outside the lock, as only the streaming thread touches m_converted
        // once started; Take waits for no more than a copy. A sample that fails to convert leaves
        // the previous picture in place.
        std::uint32_t size = static_cast<std::uint32_t>(m_converted.size());
        if (!m_converter.ConvertToI420(data, length, m_converted.data(), &size))
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_latest = m_converted;
    }

    CV4L2Camera m_camera;
    const bool m_ntsc;
    CI420Converter m_converter;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_converted;
    std::mutex m_lock;
    std::vector<std::uint8_t> m_latest;
};

int BandTop(int height)
{
    // The bottom eighth: for 576 rows the band starts at row 504 and is 72 rows high.
    return height - height / 8;
}

}  // namespace

void DrawChannelNumber(int channel, int width, int height, std::uint8_t* i420)
{
    const int top = BandTop(height);
    for (int b = 0; b < kChannelBits; ++b) {
        // The highest bit is leftmost: channel 5 is 0101, drawn black, white, black, white.
        const std::uint8_t v = (channel >> (kChannelBits - 1 - b)) & 1 ? kWhite : kBlack;
        // Multiplying before dividing makes each block end where the next begins, even if the
        // width does not divide by four.
        const int x0 = b * width / kChannelBits, x1 = (b + 1) * width / kChannelBits;
        for (int r = top; r < height; ++r)
            std::memset(i420 + static_cast<std::size_t>(r) * width + x0, v, static_cast<std::size_t>(x1 - x0));
    }
    // Grey chroma under the blocks.
    const int cw = width / 2;
    std::uint8_t* u = i420 + width * height;
    std::uint8_t* v = u + cw * (height / 2);
    for (int r = top / 2; r < height / 2; ++r) {
        std::memset(u + static_cast<std::size_t>(r) * cw, 128, static_cast<std::size_t>(cw));
        std::memset(v + static_cast<std::size_t>(r) * cw, 128, static_cast<std::size_t>(cw));
    }
}

int ReadChannelNumber(const std::uint8_t* i420, int width, int height)
{
    const int top = BandTop(height), band = height - top;
    if (!i420 || band < 4 || width < kChannelBits * 4)
        return -1;
    int n = 0;
    for (int b = 0; b < kChannelBits; ++b) {
        const int x0 = b * width / kChannelBits, x1 = (b + 1) * width / kChannelBits;
        long sum = 0, count = 0;
        // Averages only the middle half of a block in each direction, so blurred edges do not
        // count. At 704 by 576 the first block is read in columns 44 to 131 and rows 522 to 557.
        for (int r = top + band / 4; r < top + band * 3 / 4; ++r)
            for (int c = x0 + (x1 - x0) / 4; c < x1 - (x1 - x0) / 4; ++c, ++count)
                sum += i420[static_cast<std::size_t>(r) * width + c];
        const long mean = count ? sum / count : 0;
        // A mean from 101 to 149 is neither black nor white, and one such block makes the whole
        // number unreadable.
        if (mean > 100 && mean < 150)
            return -1;
        n = n << 1 | (mean >= 150 ? 1 : 0);
    }
    return n;
}

void InstallCardPictureSources()
{
    // A null result tells the card layer that the camera could not be opened or started.
    SetCardSourceFactory([](int channel, const std::string& source, bool ntsc) -> std::unique_ptr<ICardPictureSource> {
        if (source == "pattern")
            return std::make_unique<CCardPatternSource>(channel, ntsc);
        auto camera = std::make_unique<CCardCameraSource>(source, ntsc);
        if (!camera->Open())
            return nullptr;
        return camera;
    });
}

}  // namespace videoctrl
