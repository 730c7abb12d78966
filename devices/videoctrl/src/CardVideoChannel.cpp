#include "videoctrl/CardVideoChannel.h"

namespace videoctrl {

CCardVideoChannel::~CCardVideoChannel()
{
    // Here, while OnImage and OnStream still exist: the callbacks end when
    // the channel closes.
    CloseCard();
}

void CCardVideoChannel::CloseCard()
{
    Close();
    if (m_preview)
        m_preview->TearDown();
}

int CCardVideoChannel::SetCardVideoPosition(int x, int y, int width, int height)
{
    return m_preview ? m_preview->SetVideoPosition(x, y, width, height) : 0;
}

int CCardVideoChannel::RepaintCard(wxWindow* window, wxDC* dc)
{
    return m_preview ? m_preview->RepaintVideo(window, dc) : 0;
}

void CCardVideoChannel::OnFormat(std::uint16_t width, std::uint16_t height, std::uint8_t)
{
    if (!m_surfaces)
        return;
    // A preview that cannot be built leaves the channel without one; the
    // stream goes on.
    if (!m_preview)
        m_preview = std::make_unique<CVideoRenderGraph>(*m_surfaces);
    if (!m_preview->IsRunning()) {
        m_preview->Build(Window(), width, height);
        return;
    }
    m_preview->Resize(width, height);
}

void CCardVideoChannel::OnImage(const std::uint8_t* picture, std::uint32_t length)
{
    if (m_preview)
        m_preview->Push(picture, length);
    SetEncoding(IsEnable());
}

void CCardVideoChannel::OnStream(const std::uint8_t* data, std::uint32_t length, bool key, std::uint16_t width,
                                 std::uint16_t height)
{
    OnEncodedFrame(data, length, key, VIDEO_CODEC_CARD, 0, width, height);
}

}  // namespace videoctrl
