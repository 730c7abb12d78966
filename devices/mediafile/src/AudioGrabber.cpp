/*
 * Turns PCM blocks of arbitrary length into encoded packets of one fixed frame each. Open takes
 * the encoder and sizes the buffers; OnBlock pushes incoming bytes through m_fifo, and
 * EncodeFrames takes whole frames out, encodes them into m_out and builds the packet in m_packet
 * for the notify interface. Bytes short of a frame stay in the fifo for the next block. OnBlock
 * does nothing until Open has succeeded.
 */
#include "mediafile/AudioGrabber.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "trace/TraceStream.h"

namespace mediafile {

bool CAudioGrabber::Open(IAudioEncoderMgr* encoder, AUDIO_CODEC_TYPE codec)
{
    Close();
    if (!encoder)
        return false;
    // From here the encoder belongs to this object: a later failure releases it through Close, so
    // the caller must not.
    m_encoder = encoder;
    m_codec = codec;
    m_frameSamples = encoder->GetFrameSize();
    // Two bytes per sample: 1024 samples make 2048 bytes.
    m_frameBytes = m_frameSamples * 2;
    if (m_frameBytes <= 0 || m_frameBytes > kFifoBytes || !m_fifo.Alloc(kFifoBytes)) {
        Close();
        return false;
    }
    try {
        m_frame.assign(static_cast<std::size_t>(m_frameSamples), 0);
        m_out.assign(kPacketBytes, 0);
        m_packet.assign(kPacketBytes, 0);
    } catch (const std::bad_alloc&) {
        Close();
        return false;
    }
    return true;
}

void CAudioGrabber::Close()
{
    if (m_encoder)
        m_encoder->Release();
    m_encoder = nullptr;
    m_fifo.Free();
    m_frameBytes = 0;
}

void CAudioGrabber::OnBlock(IMediaFileCaptureNotify& notify, const std::uint8_t* pcm, int bytes)
{
    if (!m_encoder || !pcm || bytes <= 0 || !notify.IsMediaFileAudioEnable())
        return;
    while (bytes > 0) {
        const int piece = std::min(bytes, m_fifo.FreeSpace());
        if (piece <= 0)
            break;
        // A block longer than the free space goes in by pieces; encoding after each one makes room
        // for the next.
        m_fifo.Write(pcm, piece);
        pcm += piece;
        bytes -= piece;
        EncodeFrames(notify);
    }
}

void CAudioGrabber::EncodeFrames(IMediaFileCaptureNotify& notify)
{
    while (m_fifo.Used() >= m_frameBytes) {
        m_fifo.Read(m_frame.data(), m_frameBytes);
        // Capacity on the way in, encoded size on the way out, hence set again for each frame.
        int length = kPacketBytes;
        if (!m_encoder->EncodeAudio(m_frame.data(), m_frameBytes, m_out.data(), &length))
            continue;
        if (length > kMaxPayload) {
            // The packet buffer of every receiver is 8192 bytes: such a frame
            // cannot travel.
            if (!m_loggedOversize)
                KV_TRACE(1, "media file: encoded audio frame of %d bytes dropped\n", length);
            m_loggedOversize = true;
            continue;
        }
        std::memcpy(m_packet.data() + kAudioPacketHeadSize, m_out.data(), static_cast<std::size_t>(length));
        const std::size_t packet = m_stream.Write(m_codec, m_packet.data(), static_cast<std::size_t>(length),
                                                  static_cast<std::uint32_t>(m_frameSamples));
        notify.OnMediaFileAudioData(reinterpret_cast<const char*>(m_packet.data()), static_cast<int>(packet));
    }
}

}  // namespace mediafile
