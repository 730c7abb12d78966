/*
 * Holds a decoded picture, still or animated, and draws its current frame scaled to a rectangle.
 * Load fills the frames and, for an animation with a loop at hand, starts an animator whose
 * callback moves the frame number and refreshes the owner. Load reads the loop, so SetOwner has to
 * come first for a loop of its own to count.
 */
#include "uibase/PictureEx.h"

#include "skin/GifAnimator.h"
#include "ui/Gdi.h"

CPictureEx::CPictureEx() = default;
CPictureEx::~CPictureEx() { Free(); }

void CPictureEx::SetOwner(wxWindow* owner, IThreadLoop* loop)
{
    m_owner = owner;
    m_loop = loop;
}

bool CPictureEx::Load(const std::wstring& path)
{
    Free();
    m_frames = DecodePicture(path);
    if (m_frames.frames.empty())
        return false;
    IThreadLoop* loop = m_loop ? m_loop : GetMainThreadLoop();
    if (IsAnimated() && loop) {
        m_animator = std::make_unique<CGifAnimator>(*loop, [this](int frame) {
            m_frame = frame;
            if (m_owner)
                m_owner->Refresh(false);
        });
        m_animator->Start(m_frames.delays);
    }
    return true;
}

void CPictureEx::Free()
{
    // The animator goes before the frames it steps through, as its callback writes into this
    // object.
    m_animator.reset();
    m_frames = CPictureFrames();
    m_frame = 0;
}

CSize CPictureEx::GetSize() const
{
    if (!IsLoaded())
        return {};
    return CSize(m_frames.frames.front().GetWidth(), m_frames.frames.front().GetHeight());
}

void CPictureEx::Draw(wxDC& dc, const CRect& rect) const
{
    if (!IsLoaded() || rect.IsRectEmpty())
        return;
    const wxImage& frame = m_frames.frames[static_cast<std::size_t>(m_frame) % m_frames.frames.size()];
    DrawImage(dc, frame.Scale(rect.Width(), rect.Height(), wxIMAGE_QUALITY_NORMAL), rect.left, rect.top);
}
