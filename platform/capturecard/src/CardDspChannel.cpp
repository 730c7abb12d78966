/*
 * Runs one card channel: a thread takes pictures from the source, scales them for the image stream
 * and the encoder, and hands the results to the registered callbacks. Run paces the thread and
 * MakePicture does the work for one picture. The set-up calls only change state under m_lock;
 * changes that the encoder must see mark it stale, and it is renewed at the next picture or start
 * of capture. m_wake serves both the pacing waits and the wait for an image buffer to fall out of
 * use. Callbacks run without m_lock, so they can call back into the channel.
 */
#include "CardDspChannel.h"

#include <algorithm>
#include <cstring>

#include "CardHooks.h"
#include "JpegWriter.h"
#include "LinearBlend.h"
#include "avencoder/X264Settings.h"
#include "base/Clock.h"
#include "base/ClockWait.h"

namespace {

constexpr int kMaxRate = 30;
constexpr int kMaxImageWidth = 704;
constexpr int kMaxImageHeight = 576;

}  // namespace

// Doubles as the check for a valid format: an unknown one gives false and leaves width and height
// as they were.
bool CardPictureSize(int format, bool ntsc, int& width, int& height)
{
    switch (format) {
    case ENC_QCIF:
        width = 176;
        height = ntsc ? 120 : 144;
        return true;
    case ENC_CIF:
        width = 352;
        height = ntsc ? 240 : 288;
        return true;
    case ENC_DCIF:
        width = 528;
        height = ntsc ? 320 : 384;
        return true;
    case ENC_4CIF:
        width = 704;
        height = ntsc ? 480 : 576;
        return true;
    default:
        return false;
    }
}

CCardDspChannel::CCardDspChannel(int index, int handle, bool ntsc, std::unique_ptr<ICardPictureSource> source,
                                 std::function<CardCallbacks()> callbacks)
    : m_index(index), m_handle(handle), m_ntsc(ntsc), m_callbacks(std::move(callbacks)), m_source(std::move(source))
{
    // The default key interval is eight seconds of pictures: 200 at 25 pictures per second, 240 at
    // 30.
    for (Stream& s : m_streams) {
        s.frameRate = ntsc ? 30 : 25;
        s.keyFrameInterval = 8 * s.frameRate;
    }
}

CCardDspChannel::~CCardDspChannel()
{
    // Only a channel given up from its own thread (the card closed from a
    // callback) gets here with its thread still running; it ends by itself.
    if (!Stop())
        m_thread.detach();
}

// The lock is held until m_threadId is set. Run begins by taking the same lock, so the new thread
// cannot reach a callback, and from there OnOwnThread, before its id is known. A call while the
// thread is joinable does nothing.
void CCardDspChannel::Start()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    m_threadId = m_thread.get_id();
}

bool CCardDspChannel::OnOwnThread() const
{
    return std::this_thread::get_id() == m_threadId;
}

// Gives false on the channel's own thread, which cannot join itself. Otherwise the thread has
// ended on return, and calling it again finds nothing to join.
bool CCardDspChannel::Stop()
{
    if (OnOwnThread())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

// The caller holds m_lock. The new generation number ends a pacing wait in Run even when neither
// m_stop nor the rate has changed.
void CCardDspChannel::ChangedLocked()
{
    ++m_generation;
    m_wake.notify_all();
}

// Holds m_lock except while a picture is made or a wait releases it. Due times are counted from a
// fixed origin rather than from the previous picture, so rounding does not add up: at 30 pictures
// per second they fall 0, 34, 67 and 100 ms after the origin. A thread that has fallen behind
// makes pictures without waiting until it has caught up.
void CCardDspChannel::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    std::uint32_t origin = 0;
    std::int64_t made = 0;
    int scheduled = 0;
    while (!m_stop) {
        if (!m_imageOn && !m_capturing) {
            m_wake.wait(lock, [this] { return m_stop || m_imageOn || m_capturing; });
            // No real rate is 0, so the schedule starts afresh after an idle spell. With the old
            // origin, the pictures that fell due meanwhile would come in a burst.
            scheduled = 0;
            continue;
        }
        // The image stream sets the pace; without it, the encoder's rate.
        const int rate = m_imageOn ? m_imageRate : m_streams[0].frameRate;
        if (rate != scheduled) {
            scheduled = rate;
            origin = GetTimestamp();
            made = 0;
        }
        if (!CardFreeRunning()) {
            // Picture k is due at origin + ceil(k * 1000 / rate) ms.
            const std::uint32_t due = origin + static_cast<std::uint32_t>((made * 1000 + rate - 1) / rate);
            // The signed difference stays right when the 32-bit clock wraps: due 5 at time
            // 0xFFFFFFFB leaves 10 ms.
            const std::int32_t left = static_cast<std::int32_t>(due - GetTimestamp());
            if (left > 0) {
                const std::uint64_t seen = m_generation;
                ClockWaitFor(m_wake, lock, static_cast<std::uint32_t>(left),
                             [this, seen] { return m_stop || m_generation != seen; });
                // Start over after a wait, since the rate may have changed or both streams may
                // have been switched off.
                continue;
            }
        }
        ++made;
        // MakePicture takes m_lock itself and calls the callbacks, so the lock must be free here.
        lock.unlock();
        MakePicture();
        lock.lock();
    }
}

// Takes one source picture through three steps: scale it to the channel's format, fill the image
// stream, encode. State is copied under short locks between them, so a setting may change from one
// step to the next. m_taken, m_work and m_encoded are used on the channel's thread only and need
// no lock.
void CCardDspChannel::MakePicture()
{
    int sw = 0, sh = 0;
    if (!m_source || !m_source->Take(m_taken, sw, sh) || sw <= 0 || sh <= 0 ||
        m_taken.size() < static_cast<std::size_t>(sw) * sh * 3 / 2)
        return;
    // Fetched before m_lock is taken: the card's lock comes first in Open, and taking it inside
    // the channel's could deadlock.
    const CardCallbacks callbacks = m_callbacks ? m_callbacks() : CardCallbacks{};

    int width = 0, height = 0;
    bool blend = false;
    std::uint8_t* image = nullptr;
    int imageWidth = 0, imageHeight = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_pictures;
        const Stream& main = m_streams[0];
        if (!CardPictureSize(main.format, m_ntsc, width, height))
            return;
        blend = main.deinterlaceMode == 1 && (main.format == ENC_DCIF || main.format == ENC_4CIF);
        // Unthrottled, the pictures come faster than the image stream's
        // rate, which it keeps, as the card's preview does beside its
        // encoder.
        const std::uint32_t now = GetTimestamp();
        // At the normal pace every picture is due. Free running, an image rate of 25 lets one
        // through once 40 ms have passed since the last.
        const bool imageDue = !CardFreeRunning() || m_imageRate <= 0 ||
                              static_cast<std::int32_t>(now - m_lastImage) >= 1000 / m_imageRate;
        if (m_imageOn && m_imageBuffer && callbacks.image && imageDue) {
            m_lastImage = now;
            image = m_imageBuffer;
            imageWidth = m_imageWidth;
            imageHeight = m_imageHeight;
            // Set under the same lock that reads the buffer pointer. SetImageStream thus either
            // clears the pointer before it is taken or sees the flag and waits.
            m_inImage = true;
        }
    }

    // The picture at the channel's format, for the encoder and snapshots.
    m_work.resize(static_cast<std::size_t>(width) * height * 3 / 2);
    if (m_toFormat.Scale(m_taken.data(), sw, sh, m_work.data(), width, height)) {
        if (blend)
            LinearBlend(m_work.data(), width, height);
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapped under the lock because GetJpegImage copies m_current from other threads. When
        // scaling fails, the previous picture stays.
        m_current.swap(m_work);
        m_currentWidth = width;
        m_currentHeight = height;
    }

    if (image) {
        // The preview comes from the source itself, not from the encoder's
        // picture, as the card's own image stream does.
        if (m_toImage.Scale(m_taken.data(), sw, sh, image, imageWidth, imageHeight))
            callbacks.image(static_cast<std::uint32_t>(m_index), callbacks.imageContext);
        std::lock_guard<std::mutex> lock(m_lock);
        m_inImage = false;
        ++m_images;
        // Wakes a SetImageStream call that is waiting for the buffer to be released.
        m_wake.notify_all();
    }

    std::int32_t length = 0;
    bool key = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_capturing)
            return;
        // Set-up calls made during capture take effect here, at the next picture. If the new
        // encoder cannot be opened, capture ends.
        if ((m_encoderStale || !m_encoder) && !OpenEncoderLocked()) {
            m_capturing = false;
            return;
        }
        // Encode is given m_current at the encoder's size. A CIF picture handed to an encoder just
        // opened for 4CIF would be read past its end, so it is skipped.
        if (m_currentWidth != m_encoderWidth || m_currentHeight != m_encoderHeight)
            return;  // a format change that this picture missed
        const std::int32_t in = m_currentWidth * m_currentHeight * 3 / 2;
        // x264's worst case for one picture stays well within twice the raw
        // picture.
        m_encoded.resize(static_cast<std::size_t>(in) * 2 + 4096);
        // Holds the capacity going in and the encoded size coming out; for CIF it starts as 2 *
        // 152064 + 4096 = 308224.
        length = static_cast<std::int32_t>(m_encoded.size());
        // Goes in as the request and comes back saying what was made, so key pictures due to the
        // interval also get the key frame type.
        key = m_keyRequest;
        m_keyRequest = false;
        if (!m_encoder->Encode(m_current.data(), &in, m_encoded.data(), &length, &key) || length <= 0)
            return;
        if (key && m_dropNextKey) {
            m_dropNextKey = false;
            return;
        }
        // Counted under the lock, but the callback below runs without it and may call
        // StopVideoCapture.
        ++m_streamed;
    }
    if (callbacks.stream)
        callbacks.stream(static_cast<std::uint32_t>(m_index), m_encoded.data(), static_cast<std::uint32_t>(length),
                         key ? kCardFrameKey : kCardFrameOther, callbacks.streamContext);
}

// The caller holds m_lock. The new encoder replaces the old one only once it is open; after a
// failure the old one and the stale mark stay, so the next use tries again.
bool CCardDspChannel::OpenEncoderLocked()
{
    const Stream& main = m_streams[0];
    int width = 0, height = 0;
    if (!CardPictureSize(main.format, m_ntsc, width, height))
        return false;
    AVEncoderSettings settings = X264Settings(main.keyFrameInterval, main.keyFrameInterval, main.iQuant);
    settings.fps = main.frameRate;
    // The card's key pictures come at its interval and nowhere else.
    settings.options.emplace_back("sc_threshold", "0");
    // The limit holds over one second of stream.
    settings.maxBitRate = main.maxBitRate;
    // The limit is unsigned but the buffer size is an int, so 3000000000 becomes 2147483647
    // instead of turning negative.
    settings.bufferBits = static_cast<int>(std::min<std::uint32_t>(main.maxBitRate, 0x7FFFFFFF));
    auto encoder = std::make_unique<CAVVideoEncoder>();
    if (!encoder->Open(width, height, settings))
        return false;
    m_encoder = std::move(encoder);
    m_encoderWidth = width;
    m_encoderHeight = height;
    m_encoderStale = false;
    return true;
}

// Each output may be null and is then skipped.
int CCardDspChannel::GetVideoPara(VideoStandard_t* standard, int* brightness, int* contrast, int* saturation, int* hue)
{
    if (standard)
        *standard = m_ntsc ? StandardNTSC : StandardPAL;
    for (int* control : {brightness, contrast, saturation, hue})
        if (control)
            *control = 128;
    return 0;
}

// The choice stays in force for later set-up calls from any thread, until it is changed again.
int CCardDspChannel::SetupSubChannel(int subChannel)
{
    if (subChannel != 0 && subChannel != 1)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    m_sub = subChannel;
    return 0;
}

int CCardDspChannel::SetEncoderPictureFormat(int format)
{
    int w = 0, h = 0;
    if (!CardPictureSize(format, m_ntsc, w, h))
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    if (Selected().format != format) {
        Selected().format = format;
        // Only the main stream has an encoder, so sub-stream changes leave it alone. The first
        // operand keeps an earlier mark. Setting the same format again does not renew the encoder.
        m_encoderStale = m_encoderStale || m_sub == 0;
    }
    return 0;
}

int CCardDspChannel::SetIBPMode(int keyFrameInterval, int bFrames, int pFrames, int frameRate)
{
    // A rate of at least 1 also keeps the division in Run valid.
    if (keyFrameInterval < 1 || keyFrameInterval > 1000 || bFrames < 0 || bFrames > 2 || pFrames < 0 || frameRate < 1 ||
        frameRate > kMaxRate)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    Stream& s = Selected();
    s.keyFrameInterval = keyFrameInterval;
    s.bFrames = bFrames;
    s.pFrames = pFrames;
    s.frameRate = frameRate;
    m_encoderStale = m_encoderStale || m_sub == 0;
    // Without an image stream this rate paces the thread, so a wait based on the old rate must
    // end.
    ChangedLocked();
    return 0;
}

int CCardDspChannel::SetDefaultQuant(int iQuant, int pQuant, int bQuant)
{
    // All three are checked before any is stored, so a refused call changes nothing.
    for (int q : {iQuant, pQuant, bQuant})
        if (q < 1 || q > 31)
            return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    Stream& s = Selected();
    s.iQuant = iQuant;
    s.pQuant = pQuant;
    s.bQuant = bQuant;
    m_encoderStale = m_encoderStale || m_sub == 0;
    return 0;
}

int CCardDspChannel::SetOsd(bool enable)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Selected().osd = enable;
    return 0;
}

int CCardDspChannel::SetBitrateControlMode(int mode)
{
    if (mode != 0 && mode != 1)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    // Kept for State only; the encoder's settings do not depend on it, so the encoder is not
    // renewed.
    Selected().bitrateMode = mode;
    return 0;
}

int CCardDspChannel::SetupBitrateControl(std::uint32_t maxBitsPerSecond)
{
    if (maxBitsPerSecond < 10000)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    Selected().maxBitRate = maxBitsPerSecond;
    m_encoderStale = m_encoderStale || m_sub == 0;
    return 0;
}

int CCardDspChannel::SetDeInterlace(int mode, int level)
{
    if ((mode != 0 && mode != 1) || level < 0 || level > 10)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    // MakePicture reads the mode for each picture, so a change applies without a new encoder. The
    // level is only stored and reported.
    Selected().deinterlaceMode = mode;
    Selected().deinterlaceLevel = level;
    return 0;
}

// Switching off clears the pointer and then waits for a picture in progress to leave the buffer.
// On the channel's own thread that wait is skipped: inside the image callback m_inImage is still
// set, and only this thread can clear it.
int CCardDspChannel::SetImageStream(int enable, int rate, int width, int height, std::uint8_t* buffer)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!enable) {
        m_imageOn = false;
        m_imageBuffer = nullptr;
        ChangedLocked();
        // The caller may free the buffer once this returns.
        if (!OnOwnThread())
            m_wake.wait(lock, [this] { return !m_inImage; });
        return 0;
    }
    // Width and height must be even because I420 chroma planes have half of each.
    if (!buffer || rate < 1 || rate > kMaxRate || width <= 0 || height <= 0 || width % 2 || height % 2 ||
        width > kMaxImageWidth || height > kMaxImageHeight)
        return -1;
    m_imageOn = true;
    m_imageRate = rate;
    m_imageWidth = width;
    m_imageHeight = height;
    m_imageBuffer = buffer;
    ChangedLocked();
    return 0;
}

int CCardDspChannel::SetStreamType(int type)
{
    if (type < 1 || type > 3)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    Selected().streamType = type;
    return 0;
}

int CCardDspChannel::StartVideoCapture()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_capturing)
        return 0;
    // Opened here rather than at the first picture, so that the caller learns of a failure. An
    // encoder that is not stale is kept from the previous capture.
    if ((m_encoderStale || !m_encoder) && !OpenEncoderLocked())
        return -1;
    if (TakeStartBetweenKeys(m_index))
        m_dropNextKey = true;
    m_capturing = true;
    ChangedLocked();
    return 0;
}

int CCardDspChannel::StopVideoCapture()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The encoder stays open, and the wake-up lets the thread go idle when the image stream is off
    // too.
    m_capturing = false;
    ChangedLocked();
    return 0;
}

int CCardDspChannel::CaptureIFrame()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Stays set until a picture is encoded, so a request made while capture is stopped applies to
    // the next capture. Several requests before one picture count as one.
    m_keyRequest = true;
    return 0;
}

int CCardDspChannel::GetJpegImage(std::uint8_t* buffer, std::uint32_t* size, std::uint32_t quality)
{
    if (!buffer || !size)
        return -1;
    std::vector<std::uint8_t> picture;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Copied so that the slow JPEG work runs without the lock and does not hold up the
        // channel's thread.
        picture = m_current;
        width = m_currentWidth;
        height = m_currentHeight;
    }
    std::vector<std::uint8_t> jpeg;
    // m_current is empty until the first picture has been scaled. On failure *size keeps the
    // caller's capacity.
    if (picture.empty() || !WriteJpeg(picture.data(), width, height, quality, jpeg) || jpeg.size() > *size)
        return -1;
    std::memcpy(buffer, jpeg.data(), jpeg.size());
    *size = static_cast<std::uint32_t>(jpeg.size());
    return 0;
}

CardChannelState CCardDspChannel::State()
{
    // One lock for the whole copy makes the settings and counters belong to the same moment.
    std::lock_guard<std::mutex> lock(m_lock);
    CardChannelState s;
    const Stream& main = m_streams[0];
    s.handle = m_handle;
    s.ntsc = m_ntsc;
    s.pictureFormat = main.format;
    CardPictureSize(main.format, m_ntsc, s.width, s.height);
    s.keyFrameInterval = main.keyFrameInterval;
    s.bFrames = main.bFrames;
    s.pFrames = main.pFrames;
    s.frameRate = main.frameRate;
    s.iQuant = main.iQuant;
    s.pQuant = main.pQuant;
    s.bQuant = main.bQuant;
    s.osd = main.osd;
    s.bitrateMode = main.bitrateMode;
    s.maxBitRate = main.maxBitRate;
    s.deinterlaceMode = main.deinterlaceMode;
    s.deinterlaceLevel = main.deinterlaceLevel;
    s.streamType = main.streamType;
    s.imageStream = m_imageOn;
    s.imageRate = m_imageRate;
    s.imageWidth = m_imageWidth;
    s.imageHeight = m_imageHeight;
    s.capturing = m_capturing;
    s.pictures = m_pictures;
    s.images = m_images;
    s.streamed = m_streamed;
    return s;
}
