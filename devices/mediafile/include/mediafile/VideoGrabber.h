#pragma once
// The video road of a file: each presented picture (RGB32 of the send size)
// goes to the video window as I420; the frame rate's pacing lets some of
// them on to the encoder, whose frames go out with VIDEO_FRAME_HEAD (Xvid,
// sequence from 0, the first a key frame).
//
// Pacing counts the picture's own time stamp: with the interval 1 / rate, a
// picture less than one interval after the last accepted time is dropped,
// and the accepted time advances by exactly one interval, so that a 30
// frames-per-second file at 25 loses one picture in six and a 15 one keeps
// all of them. The machine's load does not change which pictures go.
//
// Threads: Open, Close and Restart on the owner's thread while no picture
// comes; OnPicture on the video thread only; RequestKeyFrame on any.
#include <cstdint>
#include <optional>
#include <vector>

#include "interfaces/I420Converter.h"
#include "interfaces/IMediaFileCapture.h"
#include "interfaces/IVideoEncodeMgr.h"
#include "mediafile/MediaVideoOutput.h"
#include "videoctrl/VideoFrameBuilder.h"

namespace mediafile {

class CFramePacer {
public:
    explicit CFramePacer(int fps = 25) { SetRate(fps); }
    void SetRate(int fps);
    // Whether a picture stamped ptsUs is let through.
    bool Accept(std::int64_t ptsUs);
    // The next picture is the first again (after a seek).
    void Restart() { m_last.reset(); }

private:
    std::int64_t m_fps = 25;
    // In 1 / fps microseconds, so that the interval is exact.
    std::optional<std::int64_t> m_last;
};

class CVideoGrabber {
public:
    CVideoGrabber() = default;
    ~CVideoGrabber() { Close(); }
    CVideoGrabber(const CVideoGrabber&) = delete;
    CVideoGrabber& operator=(const CVideoGrabber&) = delete;

    // The I420 converter from RGB32 and the encode manager (Xvid, quality 3)
    // for width x height; false when either cannot be made.
    bool Open(int width, int height, int fps);
    void Close();
    void Restart() { m_pacer.Restart(); }
    void RequestKeyFrame();

    // One presented picture of width x height x 4 bytes, rows bottom-up;
    // output (may be null) is fed its I420.
    void OnPicture(IMediaFileCaptureNotify& notify, const std::uint8_t* rgb32, std::uint32_t length, std::int64_t ptsUs,
                   IMediaVideoOutput* output);

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    II420Converter* m_converter = nullptr;
    IVideoEncodeMgr* m_encoder = nullptr;
    int m_width = 0;
    int m_height = 0;
    CFramePacer m_pacer;
    std::uint16_t m_sequence = 0;
    std::vector<std::uint8_t> m_i420;
    std::vector<std::uint8_t> m_encoded;
    videoctrl::CVideoFrameBuilder m_frame;
};

}  // namespace mediafile
