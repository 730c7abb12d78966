// The SDK's calls: each is counted (and made to fail) by the test hooks,
// then handed to the card or to the channel of the handle.
#include "capturecard/CardSdk.h"

#include "CardDsp.h"
#include "CardHooks.h"

namespace {

// Runs call on the channel that has this handle and gives back its result. The hook comes first,
// so a call with an unknown handle is counted as well. An unknown handle and a failure set by a
// test both give -1.
template <class Call>
int OnChannel(const char* function, int handle, Call call)
{
    if (CardCallFails(function))
        return -1;
    // This share keeps the channel object alive until call returns, even if another thread closes
    // the handle meanwhile.
    const std::shared_ptr<CCardDspChannel> channel = CCardDsp::Instance().Find(handle);
    return channel ? call(*channel) : -1;
}

}  // namespace

int InitDSPs()
{
    // __func__ is the plain name, here "InitDSPs", and is the key in the hooks' maps: a test has
    // to spell the function exactly so, and renaming a call changes its key.
    return CardCallFails(__func__) ? -1 : CCardDsp::Instance().Init();
}

int DeInitDSPs()
{
    return CardCallFails(__func__) ? -1 : CCardDsp::Instance().DeInit();
}

int GetTotalChannels()
{
    // Fails with 0 rather than -1, because the result is a count.
    return CardCallFails(__func__) ? 0 : CCardDsp::Instance().TotalChannels();
}

int RegisterImageStreamCallback(ImageStreamCallback callback, void* context)
{
    // Callbacks belong to the card and not to one channel, so no handle is involved here or in the
    // next call.
    return CardCallFails(__func__) ? -1 : CCardDsp::Instance().RegisterImageStream(callback, context);
}

int RegisterStreamDirectReadCallback(StreamDirectReadCallback callback, void* context)
{
    return CardCallFails(__func__) ? -1 : CCardDsp::Instance().RegisterStreamDirectRead(callback, context);
}

int ChannelOpen(int channel)
{
    return CardCallFails(__func__) ? -1 : CCardDsp::Instance().Open(channel);
}

int ChannelClose(int handle)
{
    // Goes to the card with the bare handle and not through OnChannel, so this call holds no share
    // of the channel while the card closes it.
    return CardCallFails(__func__) ? -1 : CCardDsp::Instance().Close(handle);
}

int GetVideoPara(int handle, VideoStandard_t* standard, int* brightness, int* contrast, int* saturation, int* hue)
{
    // __func__ is passed from here because inside OnChannel or the lambda it would name those
    // instead. The lambda runs before OnChannel returns, so capturing the arguments by reference
    // is enough.
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) {
        return c.GetVideoPara(standard, brightness, contrast, saturation, hue);
    });
}

int SetupSubChannel(int handle, int subChannel)
{
    // The selection is kept in the channel, one for all its callers: threads that set up different
    // streams of one channel have to agree on the order of their calls.
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) { return c.SetupSubChannel(subChannel); });
}

int SetEncoderPictureFormat(int handle, PictureFormat_t format)
{
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) { return c.SetEncoderPictureFormat(format); });
}

int SetIBPMode(int handle, int keyFrameInterval, int bFrames, int pFrames, int frameRate)
{
    return OnChannel(__func__, handle,
                     [&](CCardDspChannel& c) { return c.SetIBPMode(keyFrameInterval, bFrames, pFrames, frameRate); });
}

int SetDefaultQuant(int handle, int iQuant, int pQuant, int bQuant)
{
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) { return c.SetDefaultQuant(iQuant, pQuant, bQuant); });
}

int SetOsd(int handle, bool enable)
{
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) { return c.SetOsd(enable); });
}

int SetBitrateControlMode(int handle, int mode)
{
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) { return c.SetBitrateControlMode(mode); });
}

int SetupBitrateControl(int handle, std::uint32_t maxBitsPerSecond)
{
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) { return c.SetupBitrateControl(maxBitsPerSecond); });
}

int SetDeInterlace(int handle, int mode, int level)
{
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) { return c.SetDeInterlace(mode, level); });
}

int SetImageStream(int handle, int enable, int rate, int width, int height, std::uint8_t* buffer)
{
    // Only the buffer's address is handed on, and the channel's own thread fills it later. The
    // caller keeps ownership and must keep the buffer valid while the image stream is on.
    return OnChannel(__func__, handle,
                     [&](CCardDspChannel& c) { return c.SetImageStream(enable, rate, width, height, buffer); });
}

int SetStreamType(int handle, int type)
{
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) { return c.SetStreamType(type); });
}

int StartVideoCapture(int handle)
{
    return OnChannel(__func__, handle, [](CCardDspChannel& c) { return c.StartVideoCapture(); });
}

int StopVideoCapture(int handle)
{
    return OnChannel(__func__, handle, [](CCardDspChannel& c) { return c.StopVideoCapture(); });
}

// Still goes through OnChannel, so the call is counted, can be made to fail, and gives -1 for an
// unknown handle.
int StopSubVideoCapture(int handle)
{
    // The sub-stream is never encoded here: nothing to stop.
    return OnChannel(__func__, handle, [](CCardDspChannel&) { return 0; });
}

int CaptureIFrame(int handle)
{
    return OnChannel(__func__, handle, [](CCardDspChannel& c) { return c.CaptureIFrame(); });
}

int GetJpegImage(int handle, std::uint8_t* buffer, std::uint32_t* size, std::uint32_t quality)
{
    return OnChannel(__func__, handle, [&](CCardDspChannel& c) { return c.GetJpegImage(buffer, size, quality); });
}

void SetCardSourceFactory(CardSourceFactory factory)
{
    // Neither counted nor made to fail: the hooks cover the SDK's own calls, not this set-up.
    CCardDsp::Instance().SetSourceFactory(std::move(factory));
}

bool GetCardChannelStateForTest(int channel, CardChannelState& state)
{
    // Looks the channel up by its number, not its handle, and leaves the call counts as they are.
    return CCardDsp::Instance().State(channel, state);
}
