/*
 * Gives one capture interface over two sources, a capture card channel and a camera. Open picks
 * the source from the index and sets m_card, which the later calls test to find the right side.
 * Camera samples arrive in OnSample, where they are converted to I420, filtered, encoded and
 * handed to OnEncodedFrame, which puts a frame head in front and passes the result to m_notify.
 * CreateCaptureMgr makes the object and Release ends it, deleting it as the last step.
 */
#include "videoctrl/VideoCaptureMgr.h"

namespace videoctrl {

CVideoCaptureMgr::CVideoCaptureMgr(IVideoCapNotify& notify, CaptureEnvironment env)
    : CVideoCaptureGraph(env), CCardVideoChannel(env.surfaces), m_notify(notify)
{
}

CVideoCaptureMgr::~CVideoCaptureMgr()
{
    CloseCamera();
    CloseCard();
}

bool CVideoCaptureMgr::Open(wxWindow* window, int index, KVVIDEO_CODEC_TYPE codec, KVVIDEO_SIZE_TYPE size,
                            FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality, bool denoise, bool deinterlace)
{
    // Card channels stand in front of the cameras; a card stream is always
    // codec 4, and the codec and both switches are the camera road's.
    const int cards = CardChannelCount();
    if (index < 0)
        return false;
    // Card channels take the low indexes: with 4 of them, index 3 is the last card channel and
    // index 4 becomes camera 0.
    if (index < cards) {
        m_card = true;
        m_codec = VIDEO_CODEC_CARD;
        return CCardVideoChannel::Open(window, index, size, rate, quality);
    }
    const int camera = index - cards;
    std::uint16_t width = 0, height = 0;
    if (!VideoSizeConvert(size, width, height) || !m_post.Open(width, height, denoise, deinterlace))
        return false;
    m_encoder = CreateVideoEncodeMgr(codec, width, height, quality);
    if (!m_encoder || !Build(window, camera, size, rate))
        return false;
    // This has to follow Build, as the source format and size are those the camera delivers; width
    // and height are the requested size, which the filter, the encoder and m_picture were set up
    // for.
    if (!m_converter.Create(ColourSpace(), DeliveredWidth(), DeliveredHeight(), width, height))
        return false;
    m_width = width;
    m_height = height;
    // I420 takes one and a half bytes a pixel, so 640 x 480 needs 460800 bytes. The encoded buffer
    // gets the same size, which is the largest encoded frame OnSample offers room for.
    m_picture.assign(static_cast<std::size_t>(width) * height * 3 / 2, 0);
    m_encoded.assign(m_picture.size(), 0);
    m_codec = codec;
    // Running comes last because OnSample uses the encoder, the converter, both buffers and
    // m_codec. When an earlier step fails, what was already made stays until CloseCamera frees it.
    return Run();
}

void CVideoCaptureMgr::CloseCamera()
{
    // The camera stops first, waiting for its streaming thread; only then
    // is what the frame path uses freed.
    TearDown();
    if (m_encoder)
        m_encoder->Release();
    m_encoder = nullptr;
    m_post.Close();
    m_converter.Release();
}

int CVideoCaptureMgr::SetVideoPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    return m_card ? SetCardVideoPosition(x, y, width, height)
                  : CVideoCaptureGraph::SetVideoPosition(x, y, width, height);
}

void CVideoCaptureMgr::Release()
{
    CloseCamera();
    // Closing the channel waits for its thread: no frame arrives after it.
    CloseCard();
    // The notification goes out while the object is still whole. The destructor then runs both
    // closes again, so they must stay harmless on a second call; that is why CloseCamera sets
    // m_encoder to null.
    m_notify.OnVideoCapState(false);
    delete this;
}

void CVideoCaptureMgr::RequestKeyFrame()
{
    if (m_card)
        CCardChannel::RequestKeyFrame();
    else if (m_encoder)
        m_encoder->RequestKeyFrame();
}

void CVideoCaptureMgr::ShowDevicePropertyPage()
{
    if (!m_card)
        CVideoCaptureGraph::ShowDevicePropertyPage();
}

bool CVideoCaptureMgr::SaveSnapshot(const std::wstring& path)
{
    // The camera's preview keeps no picture of its own.
    return m_card && CCardChannel::SaveSnapshot(path);
}

int CVideoCaptureMgr::RepaintVideo(wxWindow* window, wxDC* dc)
{
    // For a camera nothing is repainted here and the answer is 0.
    return m_card ? RepaintCard(window, dc) : 0;
}

void CVideoCaptureMgr::SetDenoise(bool on)
{
    if (!m_card)
        m_post.SetDenoise(on);
}

bool CVideoCaptureMgr::IsDeinterlace()
{
    return m_card ? CCardChannel::IsDeinterlace() : m_post.IsDeinterlace();
}

void CVideoCaptureMgr::SetDeinterlace(bool on)
{
    if (m_card)
        CCardChannel::SetDeinterlace(on);
    else
        m_post.SetDeinterlace(on);
}

void CVideoCaptureMgr::OnSample(const std::uint8_t* data, std::uint32_t length, COLOR_SPACE_TYPE)
{
    if (!m_notify.IsVideoCapEnable() || !m_encoder)
        return;
    // Goes in as the capacity of m_picture, so it is set again for each sample.
    std::uint32_t size = static_cast<std::uint32_t>(m_picture.size());
    if (!m_converter.ConvertToI420(data, length, m_picture.data(), &size))
        return;
    m_post.Process(m_picture.data());
    std::int32_t in = static_cast<std::int32_t>(m_picture.size());
    std::int32_t out = static_cast<std::int32_t>(m_encoded.size());
    bool key = false;
    if (!m_encoder->EncodeFrame(m_picture.data(), &in, m_encoded.data(), &out, &key) || out <= 0)
        return;
    // Counted only after a successful encode, so a picture dropped earlier in this method leaves
    // no gap in the sequence numbers.
    const std::uint16_t sequence = m_sequence++;
    OnEncodedFrame(m_encoded.data(), static_cast<std::uint32_t>(out), key, m_codec, sequence,
                   static_cast<std::uint16_t>(m_width), static_cast<std::uint16_t>(m_height));
}

void CVideoCaptureMgr::OnEncodedFrame(const std::uint8_t* data, std::uint32_t length, bool key,
                                      KVVIDEO_CODEC_TYPE codec, std::uint16_t sequence, std::uint16_t width,
                                      std::uint16_t height)
{
    VIDEO_FRAME_HEAD head;
    head.keyFrame = key;
    head.sequence = sequence;
    head.codec = static_cast<std::uint8_t>(codec);
    head.width = width;
    head.height = height;
    std::uint32_t frameLength = 0;
    // The frame lies in the builder's own buffer, which the next Build overwrites, so the pointer
    // holds only until then. A null result means the frame could not be built, and it is dropped.
    const std::uint8_t* frame = m_frames.Build(head, data, length, frameLength);
    if (frame)
        m_notify.OnVideoCapData(frame, frameLength);
}

IVideoCap* CreateCaptureMgr(const CaptureEnvironment& env, wxWindow* window, int index, KVVIDEO_CODEC_TYPE codec,
                            KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality, bool denoise,
                            bool deinterlace, IVideoCapNotify& notify)
{
    auto* mgr = new CVideoCaptureMgr(notify, env);
    if (!mgr->Open(window, index, codec, size, rate, quality, denoise, deinterlace)) {
        // Release also reports OnVideoCapState(false), so on failure the caller gets that
        // notification as well as the null result. The state true is reported only once Open has
        // succeeded.
        mgr->Release();
        return nullptr;
    }
    notify.OnVideoCapState(true);
    return mgr;
}

}  // namespace videoctrl
