/*
 * Shows a picture file scaled to a child window and plays it when it is an animated GIF. Load
 * decodes the file into complete frames and, for an animation, starts a CGifAnimator that calls
 * ShowFrame, which sets m_current and asks for a repaint. The control and its window point at each
 * other, and whichever is destroyed first clears the other's pointer.
 */
#include "skin/ImageStatic.h"

#include <algorithm>

#include "ui/ControlTable.h"
#include <wx/dcbuffer.h>
#include <wx/gifdecod.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "ui/Gdi.h"

class CImageStaticWnd : public wxWindow {
public:
    CImageStaticWnd(wxWindow* parent, UINT id, const CRect& rect, CImageStatic* owner)
        : wxWindow(parent, WindowIdFor(id), wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
                   wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
          m_owner(owner)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            const wxSize s = GetClientSize();
            if (m_owner)
                m_owner->Paint(dc, CSize(s.x, s.y));
        });
    }
    ~CImageStaticWnd() override
    {
        // The window goes first (its parent was destroyed): the picture and
        // its animation stop with it.
        if (m_owner) {
            // Cleared before Destroy, which ends in Repaint and would otherwise refresh a window
            // that is being destroyed.
            m_owner->m_wnd = nullptr;
            m_owner->Destroy();
        }
    }
    void Detach() { m_owner = nullptr; }

private:
    CImageStatic* m_owner;
};

// Tries the file as a GIF first and then as any still format the image handlers know; no frames in
// the result means failure. A GIF frame may cover just part of the picture, so each is pasted on a
// running canvas and stored whole, which lets Paint draw any frame without the ones before it.
CPictureFrames DecodePicture(const std::wstring& path)
{
    CPictureFrames out;
    if (path.empty())
        return out;
    EnsureImageHandlers();
    // Silences wxWidgets' own error messages until this function returns, as an unreadable file is
    // reported through the empty result.
    wxLogNull quiet;
    const wxString file(NativePath(path));
    {
        wxFileInputStream in(file);
        wxGIFDecoder gif;
        if (in.IsOk() && gif.CanRead(in) && gif.LoadGIF(in) == wxGIF_OK && gif.GetFrameCount() > 0) {
            const wxSize size = gif.GetAnimationSize();
            unsigned count = gif.GetFrameCount();
            // The product is taken in 64 bits so that large sizes cannot overflow it. Above the
            // limit just the first frame is decoded, and the GIF becomes a still picture.
            if (static_cast<std::uint64_t>(size.x) * static_cast<std::uint64_t>(size.y) * count > kMaxFramePixels)
                count = 1;
            wxImage canvas(size);
            canvas.SetRGB(wxRect(size), 255, 255, 255);
            for (unsigned i = 0; i < count; ++i) {
                wxImage frame;
                if (!gif.ConvertToImage(i, &frame))
                    break;
                const wxPoint at = gif.GetFramePosition(i);
                const wxAnimationDisposal disposal = gif.GetDisposalMethod(i);
                // A frame to be undone afterwards needs the canvas as it was before the paste, so
                // the copy is taken first.
                const wxImage before = disposal == wxANIM_TOPREVIOUS ? canvas.Copy() : wxImage();
                canvas.Paste(frame, at.x, at.y);
                out.frames.push_back(canvas.Copy());
                // A negative delay would turn into a huge unsigned wait, so it becomes 0.
                out.delays.push_back(static_cast<std::uint32_t>(std::max(0L, gif.GetDelay(i))));
                // The disposal prepares the canvas for the next frame, so it comes after this one
                // is stored. The cleared area is clipped to the canvas, as a frame may reach past
                // its edge.
                if (disposal == wxANIM_TOBACKGROUND)
                    canvas.SetRGB(wxRect(at, gif.GetFrameSize(i)).Intersect(wxRect(size)), 255, 255, 255);
                else if (disposal == wxANIM_TOPREVIOUS)
                    canvas = before;
            }
            // Delays are kept only for a real animation; a single frame is a still.
            if (out.frames.size() < 2)
                out.delays.clear();
            // If no frame could be converted, the general loader below gets a try.
            if (!out.frames.empty())
                return out;
        }
    }
    wxImage still;
    if (wxFileExists(file) && still.LoadFile(file, wxBITMAP_TYPE_ANY) && still.IsOk())
        out.frames.push_back(still);
    return out;
}

CImageStatic::CImageStatic() = default;

CImageStatic::~CImageStatic()
{
    m_animator.reset();
    if (m_wnd) {
        // Detached first, so that the window's destructor does not call back into this object.
        m_wnd->Detach();
        m_wnd->wxWindow::Destroy();
        m_wnd = nullptr;
    }
}

bool CImageStatic::Create(wxWindow* parent, UINT id, const CRect& rect)
{
    if (m_wnd || !parent)
        return false;
    m_wnd = new CImageStaticWnd(parent, id, rect, this);
    return true;
}

wxWindow* CImageStatic::GetWindow() const
{
    return m_wnd;
}

void CImageStatic::Repaint()
{
    if (m_wnd)
        m_wnd->Refresh(false);
}

void CImageStatic::SetTimerLoop(IThreadLoop* loop)
{
    // A running animator holds a reference to the old loop, so the picture is dropped before the
    // loop changes and has to be loaded again.
    Destroy();
    m_loop = loop;
}

// An empty path leaves the present picture alone, while a file that cannot be decoded leaves none.
bool CImageStatic::Load(const std::wstring& path)
{
    if (path.empty())
        return false;
    Destroy();
    CPictureFrames frames = DecodePicture(path);
    if (frames.frames.empty()) {
        Destroy();
        return false;
    }
    m_frames = std::move(frames);
    m_current = 0;
    // Without a loop (a thread the window layer did not register) the
    // first frame stays.
    IThreadLoop* loop = m_loop ? m_loop : GetCurrentThreadLoop();
    if (IsAnimatedGIF() && loop) {
        m_animator = std::make_unique<CGifAnimator>(*loop, [this](int frame) { ShowFrame(frame); });
        m_animator->Start(m_frames.delays);
    }
    Draw();
    return true;
}

void CImageStatic::Destroy()
{
    // The animator goes first: its callback sets an index into the frames that are cleared next.
    m_animator.reset();
    m_frames = CPictureFrames();
    m_current = 0;
    Repaint();
}

void CImageStatic::SetPause(bool pause)
{
    if (m_animator && IsAnimatedGIF())
        m_animator->SetPause(pause);
}

void CImageStatic::ShowFrame(int frame)
{
    m_current = frame;
    Repaint();
}

void CImageStatic::Draw()
{
    // An animation needs no repaint here, because starting the animator has already reported frame
    // 0 through ShowFrame.
    if (IsLoaded() && !IsAnimatedGIF())
        Repaint();
}

void CImageStatic::Paint(wxDC& dc, CSize size) const
{
    const wxSize s(size.cx, size.cy);
    const CRect client(0, 0, s.x, s.y);
    // Besides having nothing to draw, an image cannot be scaled to an empty size.
    if (!IsLoaded() || s.x <= 0 || s.y <= 0) {
        FillSolidRect(dc, client, RGB(255, 255, 255));
        return;
    }
    if (IsAnimatedGIF()) {
        FillSolidRect(dc, client, RGB(255, 255, 255));
        const wxImage& f = m_frames.frames[static_cast<size_t>(m_current)];
        dc.DrawBitmap(wxBitmap(f.Scale(s.x, s.y, wxIMAGE_QUALITY_NORMAL)), 0, 0, true);
        return;
    }
    dc.SetPen(wxPen(wxColour(138, 176, 222), 1));
    dc.SetBrush(wxBrush(wxColour(96, 168, 179)));
    dc.DrawRectangle(0, 0, s.x, s.y);
    // A still sits inside a border one pixel wide: a window 102 wide shows it 100 wide at offset
    // 1. At 2 pixels or less nothing is left inside the border.
    if (s.x > 2 && s.y > 2) {
        const wxImage& f = m_frames.frames.front();
        dc.DrawBitmap(wxBitmap(f.Scale(s.x - 2, s.y - 2, wxIMAGE_QUALITY_NORMAL)), 1, 1, true);
    }
}
