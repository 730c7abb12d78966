#pragma once
// The audio road of a file: decoded 16000 Hz mono blocks of any length are
// gathered into the encoder's frames and written as audio packets, numbered
// as a microphone's stream would be (sequence from 1, timestamp in codec
// samples from 0).
//
// Threads: Open and Close on the owner's thread while no block comes;
// OnBlock on the audio thread only, so the packet state needs no lock.
#include <cstdint>
#include <vector>

#include "audioctrl/PcmFifo.h"
#include "interfaces/AudioCtrl.h"
#include "interfaces/AudioTypes.h"
#include "interfaces/IMediaFileCapture.h"

namespace mediafile {

class CAudioGrabber {
public:
    static constexpr int kFifoBytes = 64000;
    static constexpr int kPacketBytes = 8192;
    static constexpr int kMaxPayload = kPacketBytes - static_cast<int>(kAudioPacketOverhead);

    CAudioGrabber() = default;
    ~CAudioGrabber() { Close(); }
    CAudioGrabber(const CAudioGrabber&) = delete;
    CAudioGrabber& operator=(const CAudioGrabber&) = delete;

    // Takes the encoder (opened with constant quality); false, encoder
    // released, when its frame does not fit the FIFO or memory is short.
    bool Open(IAudioEncoderMgr* encoder, AUDIO_CODEC_TYPE codec);
    void Close();

    // One block of bytes of PCM (16-bit samples), unless the owner declines
    // it (IsMediaFileAudioEnable). A block larger than the
    // FIFO's free space is taken in pieces, whole frames encoded in between,
    // so that no sample is lost.
    void OnBlock(IMediaFileCaptureNotify& notify, const std::uint8_t* pcm, int bytes);

private:
    void EncodeFrames(IMediaFileCaptureNotify& notify);

    IAudioEncoderMgr* m_encoder = nullptr;
    AUDIO_CODEC_TYPE m_codec = AUDIO_CODEC_NONE;
    int m_frameSamples = 0;
    int m_frameBytes = 0;
    CPcmFifo m_fifo;
    CAudioPacketStream m_stream;
    std::vector<short> m_frame;
    std::vector<char> m_out;
    std::vector<std::uint8_t> m_packet;
    bool m_loggedOversize = false;
};

}  // namespace mediafile
