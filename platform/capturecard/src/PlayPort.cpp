/*
 * Decodes an H.264 byte stream and hands each picture to a callback as YV12. Input puts bytes into
 * a ring buffer; the thread started by Play takes them out in chunks in Run, cuts them into frames
 * in Decode, decodes them in DecodePacket and passes the pictures on in Deliver. m_lock guards the
 * ring, the flags and the callback, while the parser, decoder and picture buffers are used by that
 * thread without it. Bytes may arrive before Play; they wait in the ring.
 */
#include "PlayPort.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "avcommon/AVLibrary.h"

namespace {

// What the decoding thread takes from the buffer at once.
constexpr std::size_t kChunk = 64 * 1024;
// Slice threads per port: a card picture is at most 4CIF, and a wall of
// players must not start a pool of threads per core each.
constexpr int kDecoderThreads = 4;
// Bytes the parser may gather without finding the end of a picture: more is
// no picture this port could show (a frame at the largest size stays far
// below), so the parser starts again rather than grow without bound.
constexpr std::size_t kUnframedLimit = 8 * 1024 * 1024;

// Packs the rows without gaps. The decoder's rows lie stride bytes apart, often more than the
// width, and a stride may be negative, hence the signed offset.
void CopyPlane(std::uint8_t* out, const std::uint8_t* in, int stride, int width, int height)
{
    for (int r = 0; r < height; ++r)
        std::memcpy(out + static_cast<std::size_t>(r) * width, in + static_cast<std::ptrdiff_t>(r) * stride,
                    static_cast<std::size_t>(width));
}

}  // namespace

CPlayPort::CPlayPort(std::int32_t port, std::uint32_t bufferSize) : m_port(port), m_ring(bufferSize)
{
    const AVLibrary* av = m_av = LoadAVLibrary();
    if (!av)
        return;
    const AVCodec* h264 = av->avcodec_find_decoder(AV_CODEC_ID_H264);
    // On failure the pieces made so far stay in their members for the destructor to free, and
    // m_context stays null.
    if (!h264 || !OpenParser() || !(m_packet = av->av_packet_alloc()) || !(m_picture = av->av_frame_alloc()))
        return;
    AVCodecContext* context = av->avcodec_alloc_context3(h264);
    if (!context)
        return;
    // Slice threads give each picture back with its frame; frame threads
    // would hold one back per thread.
    context->thread_type = FF_THREAD_SLICE;
    context->thread_count = kDecoderThreads;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Makes the decoder itself refuse larger pictures, before it allocates them; Deliver checks
    // the size again.
    context->max_pixels = kPlayMaxPixels;
    if (av->avcodec_open2(context, h264, nullptr) < 0) {
        av->avcodec_free_context(&context);
        return;
    }
    m_context = context;
}

CPlayPort::~CPlayPort()
{
    // The thread must have ended before the parser, decoder and buffers it uses are freed.
    Stop();
    const AVLibrary* av = m_av;
    if (!av)
        return;
    av->av_parser_close(m_parser);
    av->avcodec_free_context(&m_context);
    av->av_packet_free(&m_packet);
    av->av_frame_free(&m_picture);
    av->sws_freeContext(m_sws);
}

bool CPlayPort::OpenParser()
{
    const AVLibrary* av = m_av;
    if (m_parser)
        av->av_parser_close(m_parser);
    // A new parser drops the bytes gathered by the old one. If none can be made m_parser is null,
    // which Decode tests for in its loop.
    m_parser = av->av_parser_init(AV_CODEC_ID_H264);
    m_unframed = 0;
    return m_parser != nullptr;
}

bool CPlayPort::OnOwnThread() const
{
    return std::this_thread::get_id() == m_threadId;
}

void CPlayPort::SetCallback(PlayDecodeCallback callback)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_callback = callback;
}

void CPlayPort::SetMode(std::int32_t mode)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_mode = mode;
}

bool CPlayPort::Play()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!IsOpen())
        return false;
    // A second Play is a success that changes nothing; assigning over a running std::thread would
    // end the process.
    if (m_playing)
        return true;
    m_playing = true;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    m_threadId = m_thread.get_id();
    return true;
}

bool CPlayPort::Stop()
{
    // True inside the decode callback, where joining would mean the thread waiting for itself.
    if (OnOwnThread())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_playing = false;
    }
    m_wake.notify_all();
    // Joined without m_lock, because Run needs that lock to see m_stop. A chunk being decoded is
    // finished first, callbacks included.
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

bool CPlayPort::Input(const std::uint8_t* data, std::uint32_t size)
{
    if (!data || size == 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // All or nothing: data that does not fit whole is refused and the ring is left as it was.
        // m_size never exceeds the ring's size, so the subtraction cannot wrap.
        if (size > m_ring.size() - m_size)
            return false;
        std::size_t tail = (m_head + m_size) % m_ring.size();
        // The copy may wrap round: in a ring of 4096 with the tail at 4050, 100 bytes go in as 46
        // at the end and 54 at the start.
        const std::size_t first = std::min<std::size_t>(size, m_ring.size() - tail);
        std::memcpy(m_ring.data() + tail, data, first);
        std::memcpy(m_ring.data(), data + first, size - first);
        m_size += size;
    }
    m_wake.notify_all();
    return true;
}

bool CPlayPort::WaitIdle(std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_playing)
        return false;
    // An empty ring is not enough, as the last chunk may still be in decoding; m_busy covers that.
    // Bytes the parser holds for an unfinished frame do not count.
    return m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_size == 0 && !m_busy; });
}

void CPlayPort::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || m_size > 0; });
        // Stop wins over waiting bytes. They stay in the ring, and a later Play goes on with them.
        if (m_stop)
            return;
        const std::size_t n = std::min(m_size, kChunk);
        // The decoder's bitstream readers may look past the end: zeroed
        // padding behind every chunk.
        m_chunk.assign(n + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const std::size_t first = std::min(n, m_ring.size() - m_head);
        std::memcpy(m_chunk.data(), m_ring.data() + m_head, first);
        std::memcpy(m_chunk.data() + first, m_ring.data(), n - first);
        m_head = (m_head + n) % m_ring.size();
        m_size -= n;
        // Set under the same lock that takes the bytes out, so WaitIdle cannot see an empty ring
        // and an idle thread in between.
        m_busy = true;
        // Decoding runs unlocked, so Input can go on filling the ring and a callback may call this
        // port without a deadlock.
        lock.unlock();
        m_wake.notify_all();
        Decode(m_chunk.data(), n);
        lock.lock();
        m_busy = false;
        m_wake.notify_all();
    }
}

void CPlayPort::Decode(const std::uint8_t* data, std::size_t size)
{
    const AVLibrary* av = m_av;
    while (size > 0 && m_parser) {
        std::uint8_t* frame = nullptr;
        int frameSize = 0;
        // A frame may span several chunks: the parser keeps what it has used and sets frame only
        // when it has found the frame's end.
        const int used = av->av_parser_parse2(m_parser, m_context, &frame, &frameSize, data,
                                              static_cast<int>(std::min<std::size_t>(size, 0x7FFFFFFF)), AV_NOPTS_VALUE,
                                              AV_NOPTS_VALUE, 0);
        if (used < 0)
            break;
        data += used;
        size -= static_cast<std::size_t>(used);
        m_unframed += static_cast<std::size_t>(used);
        if (frameSize > 0) {
            m_unframed = 0;
            DecodePacket(frame, frameSize);
        } else if (m_unframed > kUnframedLimit) {
            OpenParser();
        }
        // Nothing used and nothing found means no progress; without this the loop would never end.
        if (used == 0 && frameSize == 0)
            break;
    }
}

void CPlayPort::DecodePacket(const std::uint8_t* data, int size)
{
    const AVLibrary* av = m_av;
    m_packet->data = const_cast<std::uint8_t*>(data);
    m_packet->size = size;
    const int sent = av->avcodec_send_packet(m_context, m_packet);
    // The packet only points at the parser's bytes and owns none, so this clears its fields and
    // frees no data.
    av->av_packet_unref(m_packet);
    if (sent < 0 && sent != AVERROR(EAGAIN))
        return;
    // One packet may give no picture or several; all that are ready are taken before the next is
    // sent.
    while (av->avcodec_receive_frame(m_context, m_picture) == 0) {
        Deliver(*m_picture);
        av->av_frame_unref(m_picture);
    }
}

void CPlayPort::Deliver(const AVFrame& picture)
{
    const AVLibrary* av = m_av;
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kPlayMaxPixels)
        return;
    // Chroma sizes round up for odd pictures: a width of 5 has 3 chroma columns.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    const std::size_t luma = static_cast<std::size_t>(w) * h;
    const std::size_t chroma = static_cast<std::size_t>(cw) * ch;
    m_yv12.resize(luma + 2 * chroma);
    std::uint8_t* y = m_yv12.data();
    // YV12 puts V before U, while the decoder gives U first. At 352 x 288, V starts at 101376, U
    // at 126720, and the whole is 152064 bytes.
    std::uint8_t* v = y + luma;
    std::uint8_t* u = v + chroma;
    if (picture.format == AV_PIX_FMT_YUV420P || picture.format == AV_PIX_FMT_YUVJ420P) {
        CopyPlane(y, picture.data[0], picture.linesize[0], w, h);
        CopyPlane(u, picture.data[1], picture.linesize[1], cw, ch);
        CopyPlane(v, picture.data[2], picture.linesize[2], cw, ch);
    } else {
        // Other layouts a stream may announce (4:2:2, 4:4:4, more bits).
        if (!m_sws || m_swsFormat != picture.format || m_swsWidth != w || m_swsHeight != h) {
            av->sws_freeContext(m_sws);
            m_sws = av->sws_getContext(w, h, static_cast<AVPixelFormat>(picture.format), w, h, AV_PIX_FMT_YUV420P,
                                       SWS_POINT, nullptr, nullptr, nullptr);
            m_swsFormat = picture.format;
            m_swsWidth = w;
            m_swsHeight = h;
        }
        if (!m_sws)
            return;
        // Listed in the scaler's order Y, U, V; the addresses do the swap to YV12.
        std::uint8_t* out[4] = {y, u, v, nullptr};
        const int strides[4] = {w, cw, cw, 0};
        if (av->sws_scale(m_sws, picture.data, picture.linesize, 0, h, out, strides) <= 0)
            return;
    }
    PlayDecodeCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Copied under the lock and called without it, so the callback may call SetCallback or
        // Input. The old callback can still run once just after it is replaced.
        callback = m_callback;
    }
    // Whole pictures per second: 30000 / 1001 gives 29. A rate below one gives 0, which becomes 25
    // further down and so cannot divide the stamp by zero.
    const int rate = m_context->framerate.num > 0 && m_context->framerate.den > 0
                         ? m_context->framerate.num / m_context->framerate.den
                         : 25;
    FRAME_INFO info;
    info.width = w;
    info.height = h;
    info.type = kPlayFrameYV12;
    info.frameRate = rate > 0 ? rate : 25;
    // Milliseconds reckoned from the picture count, not a clock: at 25 per second the fourth
    // picture has 3 * 1000 / 25 = 120.
    info.stamp = static_cast<std::int32_t>(m_pictures * 1000 / info.frameRate);
    ++m_pictures;
    // The pixels and info are only lent for the call: the next picture overwrites m_yv12, and info
    // ends with this method.
    if (callback)
        callback(m_port, m_yv12.data(), static_cast<std::int32_t>(m_yv12.size()), &info, 0, 0);
}
