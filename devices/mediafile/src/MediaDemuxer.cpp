/*
 * Opens a media file with libavformat, picks at most one sound and one picture stream and hands
 * out their packets. Times leave in microseconds counted from the start of the file, with kNoTime
 * for missing or implausible ones. Open stores the stream indexes, time bases, start and duration,
 * and ToUs works from these copies alone, so decoding threads can call it while another thread is
 * in Read. Read and Seek both work on m_format and must not overlap.
 */
#include "mediafile/MediaDemuxer.h"

#include <algorithm>
#include <cwctype>

extern "C" {
#include <libavformat/avformat.h>
}

namespace mediafile {

namespace {

constexpr AVRational kMicroseconds{1, 1000000};

// About 31 years: a time stamp beyond it is damage, and keeping times below
// it keeps every sum and product of them in range.
constexpr std::int64_t kMaxTimeUs = 1000000000000000;

bool Plausible(std::int64_t us)
{
    return us != AV_NOPTS_VALUE && us >= -kMaxTimeUs && us <= kMaxTimeUs;
}

}  // namespace

// Looks for the extension anywhere in the first 260 characters and in either letter case, so
// "A.WMV?x=1" counts as well as "a.wmv".
bool IsAsfPath(const std::wstring& path)
{
    std::wstring head = path.substr(0, 260);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    return head.find(L".asf") != std::wstring::npos || head.find(L".wma") != std::wstring::npos ||
           head.find(L".wmv") != std::wstring::npos;
}

bool CMediaDemuxer::Open(const std::string& path, bool asf)
{
    Close();
    // Naming the format makes libavformat skip its guess from the contents; a library built
    // without that demuxer fails the open.
    const AVInputFormat* format = asf ? av_find_input_format("asf") : nullptr;
    if (asf && !format)
        return false;
    if (avformat_open_input(&m_format, path.c_str(), format, nullptr) < 0) {
        m_format = nullptr;
        return false;
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
        Close();
        return false;
    }
    m_audio = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    m_video = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The search reports a missing stream as a negative error code; the rest of the class expects
    // -1.
    if (m_audio < 0)
        m_audio = -1;
    if (m_video < 0)
        m_video = -1;
    // Cover art is a video stream of one picture: not a picture branch.
    if (m_video >= 0 && (m_format->streams[m_video]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        m_video = -1;
    if (m_audio >= 0)
        m_audioBase = {m_format->streams[m_audio]->time_base.num, m_format->streams[m_audio]->time_base.den};
    if (m_video >= 0)
        m_videoBase = {m_format->streams[m_video]->time_base.num, m_format->streams[m_video]->time_base.den};
    // Packets of streams nobody decodes are dropped inside the library instead of reaching Read.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (static_cast<int>(i) != m_audio && static_cast<int>(i) != m_video)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    m_startUs = Plausible(m_format->start_time) ? m_format->start_time : 0;
    m_durationUs = Plausible(m_format->duration) && m_format->duration > 0 ? m_format->duration : 0;
    // Without a duration from the container the longer of the two chosen streams counts: 900000
    // ticks at 1/90000 make 10000000 us. If neither has one, 0 stands for unknown.
    if (m_durationUs == 0) {
        for (int index : {m_audio, m_video}) {
            if (index < 0)
                continue;
            const AVStream* stream = m_format->streams[index];
            if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
                continue;
            const std::int64_t us = av_rescale_q(stream->duration, stream->time_base, kMicroseconds);
            if (Plausible(us))
                m_durationUs = std::max(m_durationUs, us);
        }
    }
    return true;
}

void CMediaDemuxer::Close()
{
    if (m_format)
        avformat_close_input(&m_format);
    m_format = nullptr;
    m_audio = m_video = -1;
    m_audioBase = m_videoBase = {};
    m_startUs = m_durationUs = 0;
}

AVStream* CMediaDemuxer::Stream(int index) const
{
    if (!m_format || index < 0 || static_cast<unsigned>(index) >= m_format->nb_streams)
        return nullptr;
    return m_format->streams[index];
}

// Gives up a stream that cannot be used: its packets stop coming, and its index becomes -1, so
// ToUs answers kNoTime for it.
void CMediaDemuxer::Discard(int index)
{
    if (AVStream* stream = Stream(index))
        stream->discard = AVDISCARD_ALL;
    if (index == m_audio)
        m_audio = -1;
    if (index == m_video)
        m_video = -1;
}

// fromStart is true for points in time and false for lengths, which must not be shifted. With a
// start of 500000 us, 180000 ticks at 1/90000 are 1500000 us as a point and 2000000 us as a
// length.
std::int64_t CMediaDemuxer::ToUs(std::int64_t timestamp, int stream, bool fromStart) const
{
    const TimeBase base = stream >= 0 && stream == m_audio   ? m_audioBase
                          : stream >= 0 && stream == m_video ? m_videoBase
                                                             : TimeBase{};
    if (base.num <= 0 || base.den <= 0 || timestamp == AV_NOPTS_VALUE)
        return kNoTime;
    const std::int64_t us = av_rescale_q(timestamp, AVRational{base.num, base.den}, kMicroseconds);
    if (!Plausible(us))
        return kNoTime;
    return fromStart ? us - m_startUs : us;
}

// Returns 0 with a packet, AVERROR(EAGAIN) when the caller should try again, and folds other
// errors into the end of the file.
int CMediaDemuxer::Read(AVPacket* packet)
{
    if (!m_format)
        return AVERROR_EOF;
    const int result = av_read_frame(m_format, packet);
    if (result == AVERROR(EAGAIN) || result >= 0)
        return result >= 0 ? 0 : result;
    return AVERROR_EOF;
}

bool CMediaDemuxer::Seek(std::int64_t us)
{
    if (!m_format)
        return false;
    // The caller counts from the start of the file, the library in the file's own time.
    const std::int64_t target = us + m_startUs;
    // The target is also the upper limit, so the file lands at or before it and the decoder can
    // run up to it. The older call with the backward flag is the second try.
    if (avformat_seek_file(m_format, -1, INT64_MIN, target, target, 0) >= 0)
        return true;
    return av_seek_frame(m_format, -1, target, AVSEEK_FLAG_BACKWARD) >= 0;
}

}  // namespace mediafile
