#pragma once
// One open channel of the card: its settings as the SDK calls leave them,
// its picture source, and the thread that makes its pictures at the set
// rate, fills the image stream and encodes the main stream.
//
// Threads: the SDK calls from any thread, under the channel's lock; the
// channel's own thread runs Run and makes the callbacks without that lock.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "PictureScaler.h"
#include "avencoder/AVVideoEncoder.h"
#include "capturecard/CardSdk.h"
#include "capturecard/CardSource.h"
#include "capturecard/CardTesting.h"

struct CardCallbacks {
    ImageStreamCallback image = nullptr;
    void* imageContext = nullptr;
    StreamDirectReadCallback stream = nullptr;
    void* streamContext = nullptr;
};

// The size of a picture format on a PAL or NTSC channel; false for a format
// the card does not have.
bool CardPictureSize(int format, bool ntsc, int& width, int& height);

class CCardDspChannel {
public:
    // callbacks gives those registered now; asked once per picture.
    CCardDspChannel(int index, int handle, bool ntsc, std::unique_ptr<ICardPictureSource> source,
                    std::function<CardCallbacks()> callbacks);
    ~CCardDspChannel();
    CCardDspChannel(const CCardDspChannel&) = delete;
    CCardDspChannel& operator=(const CCardDspChannel&) = delete;

    void Start();
    // Ends the channel's thread; false when called on it.
    bool Stop();
    bool OnOwnThread() const;
    int Index() const { return m_index; }
    int Handle() const { return m_handle; }

    int GetVideoPara(VideoStandard_t* standard, int* brightness, int* contrast, int* saturation, int* hue);
    int SetupSubChannel(int subChannel);
    int SetEncoderPictureFormat(int format);
    int SetIBPMode(int keyFrameInterval, int bFrames, int pFrames, int frameRate);
    int SetDefaultQuant(int iQuant, int pQuant, int bQuant);
    int SetOsd(bool enable);
    int SetBitrateControlMode(int mode);
    int SetupBitrateControl(std::uint32_t maxBitsPerSecond);
    int SetDeInterlace(int mode, int level);
    int SetImageStream(int enable, int rate, int width, int height, std::uint8_t* buffer);
    int SetStreamType(int type);
    int StartVideoCapture();
    int StopVideoCapture();
    int CaptureIFrame();
    int GetJpegImage(std::uint8_t* buffer, std::uint32_t* size, std::uint32_t quality);

    CardChannelState State();

private:
    // What SetupSubChannel selects: the main stream (0) or the sub-stream.
    struct Stream {
        int format = ENC_CIF;
        int keyFrameInterval = 200;
        int bFrames = 2;
        int pFrames = 1;
        int frameRate = 25;
        int iQuant = 16;
        int pQuant = 16;
        int bQuant = 21;
        bool osd = false;
        int bitrateMode = 1;
        std::uint32_t maxBitRate = 10240000;
        int deinterlaceMode = 0;
        int deinterlaceLevel = 0;
        int streamType = 1;
    };

    void Run();
    void MakePicture();
    // Under m_lock.
    Stream& Selected() { return m_streams[m_sub]; }
    bool OpenEncoderLocked();
    void ChangedLocked();

    const int m_index;
    const int m_handle;
    const bool m_ntsc;
    const std::function<CardCallbacks()> m_callbacks;

    std::mutex m_lock;
    std::condition_variable_any m_wake;
    Stream m_streams[2];
    int m_sub = 0;
    bool m_imageOn = false;
    int m_imageRate = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    std::uint8_t* m_imageBuffer = nullptr;
    // When the last image-stream picture was made (milliseconds).
    std::uint32_t m_lastImage = 0;
    bool m_inImage = false;
    bool m_capturing = false;
    std::unique_ptr<CAVVideoEncoder> m_encoder;
    int m_encoderWidth = 0;
    int m_encoderHeight = 0;
    bool m_encoderStale = true;
    bool m_keyRequest = false;
    bool m_dropNextKey = false;
    // The newest picture at the main stream's format (for the encoder and
    // the JPEG picture).
    std::vector<std::uint8_t> m_current;
    int m_currentWidth = 0;
    int m_currentHeight = 0;
    std::uint64_t m_pictures = 0;
    std::uint64_t m_images = 0;
    std::uint64_t m_streamed = 0;
    std::uint64_t m_generation = 0;
    bool m_stop = false;
    std::thread m_thread;
    std::thread::id m_threadId;

    // The channel's thread only.
    std::unique_ptr<ICardPictureSource> m_source;
    std::vector<std::uint8_t> m_taken;
    std::vector<std::uint8_t> m_work;
    std::vector<std::uint8_t> m_encoded;
    CPictureScaler m_toFormat;
    CPictureScaler m_toImage;
};
