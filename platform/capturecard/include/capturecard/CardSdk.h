#pragma once
// The capture-card SDK: the calls the video library makes of a card whose
// channels encode by themselves. No such card exists here; this layer of
// our own plays one. Each channel is backed by a picture source (the test
// pattern or a V4L2 device, CardSource.h), scaled to the channel's picture
// format, shown as a CIF I420 image stream at the set rate and, while
// capture runs, encoded as H.264 through libavcodec's x264: rate factor =
// the I and P quantiser, key interval from the IBP mode, no B-frames (the
// B count is accepted), the bit-rate limit as a VBV limit over one second,
// SPS and PPS before each key picture. Each picture goes to the direct-read
// callback with frame type 1 (key picture) or 4.
//
// Results: 0 for success, a negative value for failure (ChannelOpen gives a
// handle, -1 for failure). Handles are never reused in a process.
//
// Threads: every call from any thread. Each open channel has one thread of
// its own that makes its pictures and calls both callbacks; no lock of the
// layer is held during a callback, so a callback may call the layer for its
// own channel. SetImageStream (off) called from another thread returns
// only once the channel's thread has left the image-stream callback that
// used the buffer; ChannelClose waits for the thread to end, and fails when
// called from it.
#include <cstdint>

enum VideoStandard_t : int {
    StandardNone = 0,
    StandardNTSC = 1,
    StandardPAL = 2,
};

// Picture formats of the encoder: QCIF 176 x 144, CIF 352 x 288, DCIF
// 528 x 384 and 4CIF 704 x 576 (NTSC heights 120, 240, 320, 480).
enum PictureFormat_t : int {
    ENC_CIF = 0,
    ENC_QCIF = 1,
    ENC_4CIF = 3,
    ENC_DCIF = 7,
};

// Frame types of the direct-read stream.
constexpr int kCardFrameKey = 1;
constexpr int kCardFrameOther = 4;

constexpr int kCardChannelsMax = 16;

// Called on the channel's thread once its image-stream buffer holds a new
// CIF I420 picture.
using ImageStreamCallback = void (*)(std::uint32_t channel, void* context);
// Called on the channel's thread with each encoded picture; the data is the
// layer's and valid during the call only. The result is not used.
using StreamDirectReadCallback = int (*)(std::uint32_t channel, void* data, std::uint32_t length, int frameType,
                                         void* context);

// Reads the card settings (CardConfig.h) and makes the channels; the
// number of channels. A second call does nothing and gives the same.
int InitDSPs();
// Closes every open channel and forgets the callbacks.
int DeInitDSPs();
// The channels of the card while it is initialised, 0 otherwise.
int GetTotalChannels();
int RegisterImageStreamCallback(ImageStreamCallback callback, void* context);
int RegisterStreamDirectReadCallback(StreamDirectReadCallback callback, void* context);

// Opens channel 0 to GetTotalChannels() - 1 and its picture source; -1 for
// another channel, one already open or a source that cannot be opened.
int ChannelOpen(int channel);
int ChannelClose(int handle);

// The channel's video standard and picture controls (0 to 255, 128 here).
int GetVideoPara(int handle, VideoStandard_t* standard, int* brightness, int* contrast, int* saturation, int* hue);
// Selects the stream the following encoder calls set: 0 the main stream,
// 1 the sub-stream (which is set up but never encoded here).
int SetupSubChannel(int handle, int subChannel);
int SetEncoderPictureFormat(int handle, PictureFormat_t format);
// Key interval, B and P counts between references, and the frame rate
// (1 to 30).
int SetIBPMode(int handle, int keyFrameInterval, int bFrames, int pFrames, int frameRate);
// Quantisers 1 to 31 of I, P and B pictures.
int SetDefaultQuant(int handle, int iQuant, int pQuant, int bQuant);
int SetOsd(int handle, bool enable);
// 0 constant, 1 variable bit rate; both hold the limit as a VBV maximum.
int SetBitrateControlMode(int handle, int mode);
int SetupBitrateControl(int handle, std::uint32_t maxBitsPerSecond);
// Mode 0 off, 1 linear blend; level 0 to 10. Used at DCIF and 4CIF only.
int SetDeInterlace(int handle, int mode, int level);
// On: a width x height I420 picture (at most 4CIF) into buffer at rate
// pictures per second, then the image-stream callback. Off (enable 0):
// the buffer is not used after the call returns.
int SetImageStream(int handle, int enable, int rate, int width, int height, std::uint8_t* buffer);
// 1: video only.
int SetStreamType(int handle, int type);
// Starts the main stream's encoder with the settings made; fails when it
// cannot be opened. The first picture after a start is a key picture only
// when the encoder is new (set-up calls renew it).
int StartVideoCapture(int handle);
int StopVideoCapture(int handle);
int StopSubVideoCapture(int handle);
// The next encoded picture is a key picture.
int CaptureIFrame(int handle);
// The newest picture at the channel's picture format as a JPEG (quality 1
// to 100, 100 the best) into buffer; *size is its capacity on entry and
// the JPEG's length on return. Fails before the first picture and when the
// JPEG does not fit.
int GetJpegImage(int handle, std::uint8_t* buffer, std::uint32_t* size, std::uint32_t quality);
