#pragma once
// CCardChannel: one channel of the capture card as the video library drives
// it. The common size, rate and quality choices become the card's picture
// format, frame rate and quantisers; the card's raw CIF pictures and its
// encoded stream come back through the card's two callbacks.
//
// Process-wide: whether the card is initialised and a table of the 16
// channels, guarded by one lock. The callbacks hold it for their whole run,
// so OnImage, OnStream and what they call run under it; opening (for the
// table entry, and the 4CIF count of a group with the size it gives) and
// closing (for the table entry) take it too, so a channel is never closed
// while one of its callbacks runs. No card call that waits for a channel's
// thread is made under it.
//
// Threads: Init, Uninit, Open, Close and the channel operations on the
// caller's (user-interface) thread; OnFormat there too (from Open);
// OnImage and OnStream on the card's channel thread. A callback must not
// close its own channel.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/VideoTypes.h"

class wxWindow;

namespace videoctrl {

class CCardChannel {
public:
    static constexpr int kChannels = 16;
    // Channels 0-3, 4-7, 8-11 and 12-15 form groups, of which at most two
    // channels run at 4CIF.
    static constexpr int kGroup = 4;
    static constexpr int k4CIFPerGroup = 2;

    // Initialises the card once (from its settings); Uninit closes what is
    // open (the channel objects stay, closed) and uninitialises it.
    static void InitCard();
    static void UninitCard();
    // The card's channels while it is initialised, 0 otherwise.
    static int ChannelCount();

    CCardChannel() = default;
    virtual ~CCardChannel();
    CCardChannel(const CCardChannel&) = delete;
    CCardChannel& operator=(const CCardChannel&) = delete;

    // Opens card channel `channel` for the preview window and sets it up;
    // on failure the channel is closed again.
    bool Open(wxWindow* window, int channel, KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate,
              KVVIDEO_QUALITY_TYPE quality);
    void Close();
    void RequestKeyFrame();
    // The current picture as a JPEG file (path in the file system's UTF-8
    // form); true only when the whole file was written.
    bool SaveSnapshot(const std::wstring& path);
    void SetDeinterlace(bool on);
    bool IsDeinterlace() const { return m_deinterlace; }

    // What was applied (1, 4, 5 or 6: QCIF, CIF, DCIF, 4CIF), for the frame
    // header and for tests.
    int AppliedSize() const;
    std::uint16_t Width() const;
    std::uint16_t Height() const;
    std::uint8_t Rate() const { return m_rate; }
    int AppliedQuality() const { return m_quality; }
    bool IsNtsc() const { return m_ntsc; }
    int Index() const { return m_index; }

protected:
    wxWindow* Window() const { return m_window; }
    // Starts or stops the card's encoder as wanted (channel thread).
    void SetEncoding(bool wanted);

    // The raw picture's size and rate, from Open.
    virtual void OnFormat(std::uint16_t width, std::uint16_t height, std::uint8_t rate) = 0;
    // A raw CIF I420 picture (channel thread, table lock held).
    virtual void OnImage(const std::uint8_t* picture, std::uint32_t length) = 0;
    // An encoded picture with the applied size (channel thread, table lock
    // held).
    virtual void OnStream(const std::uint8_t* data, std::uint32_t length, bool key, std::uint16_t width,
                          std::uint16_t height) = 0;

private:
    bool SetUp(KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality);
    static void ImageStream(std::uint32_t channel, void* context);
    static int StreamDirectRead(std::uint32_t channel, void* data, std::uint32_t length, int frameType, void* context);

    wxWindow* m_window = nullptr;
    int m_index = -1;
    // Under the table lock once the channel is in the table.
    int m_handle = -1;
    int m_size = VIDEO_SIZE_352X288;
    std::uint16_t m_width = 352;
    std::uint16_t m_height = 288;
    bool m_started = false;
    std::vector<std::uint8_t> m_picture;
    std::uint32_t m_pictureLength = 0;
    // Set up on the caller's thread before the callbacks run.
    bool m_ntsc = false;
    std::uint8_t m_rate = 30;
    int m_quality = VIDEO_QUALITY_3;
    std::uint16_t m_pictureWidth = 0;
    std::uint16_t m_pictureHeight = 0;
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_deinterlace{false};
};

}  // namespace videoctrl
