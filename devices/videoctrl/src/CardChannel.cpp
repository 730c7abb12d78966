#include "videoctrl/CardChannel.h"

#include <mutex>
#include <new>

#include "base/LockedFile.h"
#include "capturecard/CardSdk.h"
#include "videoctrl/CardPictureSources.h"

namespace videoctrl {

namespace {

std::mutex g_tableLock;
bool g_initialised = false;
CCardChannel* g_table[CCardChannel::kChannels] = {};

// Every call of this layer is made on the card's main stream unless it
// says otherwise.
constexpr int kMainStream = 0;
constexpr int kSubStream = 1;
constexpr std::uint32_t kMaxBitRate = 10240000;
constexpr std::uint32_t kJpegBuffer = 0xC6000;

// The encoded size and picture format of an applied size.
struct CardFormat {
    int size;
    PictureFormat_t format;
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t ntscHeight;
};
constexpr CardFormat kQCIF{VIDEO_SIZE_176X144, ENC_QCIF, 176, 144, 120};
constexpr CardFormat kCIF{VIDEO_SIZE_352X288, ENC_CIF, 352, 288, 240};
constexpr CardFormat kDCIF{VIDEO_SIZE_640X480, ENC_DCIF, 528, 384, 320};
constexpr CardFormat k4CIF{VIDEO_SIZE_4CIF, ENC_4CIF, 704, 576, 480};

std::uint8_t CardRate(FRAME_RATE_TYPE rate, bool ntsc)
{
    static const std::uint8_t rates[] = {5, 10, 15, 20, 25, 30};
    if (rate == FRAME_RATE_30 && !ntsc)
        return 25;
    return rate >= FRAME_RATE_5 && rate <= FRAME_RATE_30 ? rates[rate] : 25;
}

}  // namespace

void CCardChannel::InitCard()
{
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        if (g_initialised)
            return;
        g_initialised = true;
        for (CCardChannel*& slot : g_table)
            slot = nullptr;
    }
    InstallCardPictureSources();
    InitDSPs();
    if (GetTotalChannels() >= 1) {
        RegisterImageStreamCallback(&CCardChannel::ImageStream, nullptr);
        RegisterStreamDirectReadCallback(&CCardChannel::StreamDirectRead, nullptr);
    }
}

void CCardChannel::UninitCard()
{
    std::vector<int> handles;
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        if (!g_initialised)
            return;
        for (CCardChannel* slot : g_table)
            if (slot && slot->m_handle != -1)
                handles.push_back(slot->m_handle);
    }
    // Outside the lock: closing waits for the channel's thread, which may be
    // waiting for the lock in a callback.
    for (int handle : handles) {
        SetImageStream(handle, 0, 0, 0, 0, nullptr);
        ChannelClose(handle);
    }
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        g_initialised = false;
        // The channels' owners release them later; by then they are closed.
        for (CCardChannel*& slot : g_table) {
            if (slot)
                slot->m_handle = -1;
            slot = nullptr;
        }
    }
    DeInitDSPs();
}

int CCardChannel::ChannelCount()
{
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        if (!g_initialised)
            return 0;
    }
    return GetTotalChannels();
}

CCardChannel::~CCardChannel()
{
    // The owner closes first (its callbacks end there); a channel that was
    // never opened has nothing left.
    Close();
}

int CCardChannel::AppliedSize() const
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    return m_size;
}

std::uint16_t CCardChannel::Width() const
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    return m_width;
}

std::uint16_t CCardChannel::Height() const
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    return m_height;
}

bool CCardChannel::Open(wxWindow* window, int channel, KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate,
                        KVVIDEO_QUALITY_TYPE quality)
{
    m_window = window;
    m_index = channel;
    if (channel < 0 || channel >= kChannels || !window)
        return false;
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        if (!g_initialised || g_table[channel])
            return false;
        const int handle = ChannelOpen(channel);
        if (handle == -1)
            return false;
        m_handle = handle;
        m_started = false;
        g_table[channel] = this;
    }
    VideoStandard_t standard = StandardPAL;
    int brightness = 0, contrast = 0, saturation = 0, hue = 0;
    if (GetVideoPara(m_handle, &standard, &brightness, &contrast, &saturation, &hue) == 0)
        m_ntsc = standard == StandardNTSC;
    if (!SetUp(size, rate, quality)) {
        Close();
        return false;
    }
    return true;
}

bool CCardChannel::SetUp(KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality)
{
    const int handle = m_handle;
    const bool restart = m_capturing.exchange(false);
    if (restart)
        StopVideoCapture(handle);

    CardFormat format = kCIF;
    {
        // The count and the size it gives in one hold of the lock: two
        // channels of a group opened at once must not both see fewer than
        // two neighbours at 4CIF.
        std::lock_guard<std::mutex> lock(g_tableLock);
        int at4CIF = 0;
        const int group = m_index / kGroup * kGroup;
        for (int c = group; c < group + kGroup; ++c)
            if (c != m_index && g_table[c] && g_table[c]->m_size == VIDEO_SIZE_4CIF)
                ++at4CIF;
        switch (size) {
        case VIDEO_SIZE_160X120:
        case VIDEO_SIZE_176X144:
        case VIDEO_SIZE_240X176:
            format = kQCIF;
            break;
        case VIDEO_SIZE_640X480:
            format = kDCIF;
            break;
        case VIDEO_SIZE_4CIF:
            format = at4CIF < k4CIFPerGroup ? k4CIF : kCIF;
            break;
        default:
            format = kCIF;
            break;
        }
        m_size = format.size;
        m_width = format.width;
        m_height = m_ntsc ? format.ntscHeight : format.height;
    }
    m_rate = CardRate(rate, m_ntsc);
    m_quality = quality >= VIDEO_QUALITY_0 && quality <= VIDEO_QUALITY_5 ? quality : VIDEO_QUALITY_3;
    const int quantiser = CardQuantiser(static_cast<KVVIDEO_QUALITY_TYPE>(m_quality));

    // A set-up call the card refuses leaves a channel that would not run as
    // asked: the opening fails.
    if (SetupSubChannel(handle, kMainStream) != 0 || SetEncoderPictureFormat(handle, format.format) != 0 ||
        SetIBPMode(handle, 8 * m_rate, 2, 1, m_rate) != 0 ||
        SetDefaultQuant(handle, quantiser, quantiser, quantiser + 5) != 0)
        return false;
    SetOsd(handle, false);
    if (SetBitrateControlMode(handle, 1) != 0 || SetupBitrateControl(handle, kMaxBitRate) != 0)
        return false;
    if (format.size != VIDEO_SIZE_4CIF)
        SetDeInterlace(handle, 0, 0);

    // The preview is always CIF.
    SetImageStream(handle, 0, 0, 0, 0, nullptr);
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        m_picture.clear();
        m_picture.shrink_to_fit();
        m_pictureLength = 0;
    }
    m_pictureWidth = kCIF.width;
    m_pictureHeight = m_ntsc ? kCIF.ntscHeight : kCIF.height;
    OnFormat(m_pictureWidth, m_pictureHeight, m_rate);
    const std::uint32_t length = static_cast<std::uint32_t>(m_pictureWidth) * m_pictureHeight * 3 / 2;
    try {
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(length) * 2);
        std::lock_guard<std::mutex> lock(g_tableLock);
        m_picture.swap(picture);
        m_pictureLength = length;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (SetImageStream(handle, 1, m_rate, m_pictureWidth, m_pictureHeight, m_picture.data()) != 0)
        return false;
    SetStreamType(handle, 1);
    if (restart && StartVideoCapture(handle) == 0)
        m_capturing = true;
    return true;
}

void CCardChannel::Close()
{
    int handle = -1;
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        handle = m_handle;
    }
    if (handle != -1) {
        StopSubVideoCapture(handle);
        StopVideoCapture(handle);
        SetImageStream(handle, 0, 0, 0, 0, nullptr);
        // Waits for the channel's thread: no callback of it runs after this.
        ChannelClose(handle);
    }
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        m_handle = -1;
        if (m_index >= 0 && m_index < kChannels && g_table[m_index] == this)
            g_table[m_index] = nullptr;
        m_picture.clear();
        m_picture.shrink_to_fit();
        m_pictureLength = 0;
    }
    m_capturing = false;
}

void CCardChannel::SetEncoding(bool wanted)
{
    // Under the table lock, on the channel's thread: the handle holds.
    if (wanted && !m_capturing) {
        // A start the card refuses is tried again with the next picture.
        if (StartVideoCapture(m_handle) == 0)
            m_capturing = true;
    } else if (!wanted && m_capturing) {
        StopVideoCapture(m_handle);
        m_capturing = false;
    }
}

void CCardChannel::RequestKeyFrame()
{
    SetupSubChannel(m_handle, kMainStream);
    CaptureIFrame(m_handle);
}

bool CCardChannel::SaveSnapshot(const std::wstring& path)
{
    std::vector<std::uint8_t> jpeg(kJpegBuffer);
    std::uint32_t size = kJpegBuffer;
    if (m_handle == -1 || GetJpegImage(m_handle, jpeg.data(), &size, 100) != 0 || size == 0 || size > kJpegBuffer)
        return false;
    CLockedFile file;
    if (!file.Open(path, "wb"))
        return false;
    const int written = file.Write(jpeg.data(), static_cast<int>(size));
    file.Close();
    return written == static_cast<int>(size);
}

void CCardChannel::SetDeinterlace(bool on)
{
    m_deinterlace = on;
    if (m_handle == -1)
        return;
    if (on) {
        // The card's de-interlacer only matters where both fields are in
        // the picture.
        const int size = AppliedSize();
        if (size == VIDEO_SIZE_640X480 || size == VIDEO_SIZE_4CIF) {
            SetupSubChannel(m_handle, kMainStream);
            SetDeInterlace(m_handle, 1, 5);
        }
        return;
    }
    SetupSubChannel(m_handle, kSubStream);
    SetDeInterlace(m_handle, 0, 0);
    SetupSubChannel(m_handle, kMainStream);
    SetDeInterlace(m_handle, 0, 0);
}

void CCardChannel::ImageStream(std::uint32_t channel, void*)
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    if (channel >= static_cast<std::uint32_t>(kChannels))
        return;
    CCardChannel* c = g_table[channel];
    if (c && c->m_pictureLength > 0 && c->m_picture.size() >= c->m_pictureLength)
        c->OnImage(c->m_picture.data(), c->m_pictureLength);
}

int CCardChannel::StreamDirectRead(std::uint32_t channel, void* data, std::uint32_t length, int frameType, void*)
{
    // Types 1 (key picture), 2, 4, 256 and 512 are pictures of the stream;
    // the others (audio, status) are not.
    if (channel >= static_cast<std::uint32_t>(kChannels) || !data || length == 0 ||
        (frameType != 1 && frameType != 2 && frameType != 4 && frameType != 256 && frameType != 512))
        return 0;
    std::lock_guard<std::mutex> lock(g_tableLock);
    CCardChannel* c = g_table[channel];
    if (!c)
        return 0;
    const bool key = frameType == kCardFrameKey;
    if (key)
        c->m_started = true;
    // A stream joined between key pictures cannot be decoded until the
    // next one.
    if (!c->m_started)
        return 0;
    c->OnStream(static_cast<const std::uint8_t*>(data), length, key, c->m_width, c->m_height);
    return 0;
}

}  // namespace videoctrl
