/*
 * Cuts a strip into state images when it is loaded and paints from finished bitmaps afterwards.
 * Both ways of loading only fetch the picture and pass it to LoadStrip, which sets m_ready once
 * all cuts have succeeded. DrawItem lets TabButtonPaint choose the image from the checked, hover
 * and button states and draws it through CTabButtonMemDC. The mouse handlers keep the hover state,
 * with m_tracking marking that the pointer is inside.
 */
#include "shell/TabButton.h"

#include <algorithm>
#include <memory>

#include "base/Paths.h"
#include "paths/WinPath.h"
#include "ui/Gdi.h"

namespace {

CTabButton::ResourceProvider& Provider()
{
    // One provider shared by all buttons, made on first use, so it can be set at any point of
    // start-up.
    static CTabButton::ResourceProvider provider;
    return provider;
}

CTabPixels ToPixels(const wxImage& img)
{
    CTabPixels p;
    p.width = img.GetWidth();
    p.height = img.GetHeight();
    p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    const unsigned char* rgb = img.GetData();
    // Packs three bytes as red, green, blue from the high end: 255, 0, 255 becomes 0xFF00FF. An
    // alpha channel is not carried over.
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    return p;
}

wxImage ToImage(const CTabPixels& p)
{
    // The memory is left uncleared because the loop writes every pixel; this needs p.pixels to
    // hold width x height entries.
    wxImage img(p.width, p.height, false);
    unsigned char* rgb = img.GetData();
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        rgb[3 * i] = static_cast<unsigned char>(p.pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(p.pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(p.pixels[i]);
    }
    return img;
}

}  // namespace

// A bitmap cannot have zero size, so an empty rectangle gets one of 1 x 1.
CTabButtonMemDC::CTabButtonMemDC(wxDC& target, const CRect& rect)
    : m_target(target), m_rect(rect), m_bitmap(std::max(1, rect.Width()), std::max(1, rect.Height()))
{
    SelectObject(m_bitmap);
    SetBackground(wxBrush(ToWx(GetSysColour(SysColour::ButtonFace))));
    Clear();
}

CTabButtonMemDC::~CTabButtonMemDC()
{
    m_target.Blit(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, 0, 0);
    // Members are destroyed before the wxMemoryDC base, so the bitmap must be deselected here,
    // while both still exist.
    SelectObject(wxNullBitmap);
}

void CTabButton::SetResourceProvider(ResourceProvider provider) { Provider() = std::move(provider); }

bool CTabButton::LoadStripFromFile(void*, const std::wstring& path, int frames, int top, int bottom, int left,
                                   int right, int width, int height)
{
    const std::wstring file = kvpath::ResolvePath(GetAplicationPath(), path);
    m_stripFile = file;
    m_stripResource = 0;
    std::unique_ptr<CBitmap> bmp = CBitmap::FromFile(file);
    if (!bmp) {
        // Images of an earlier strip stay in the arrays, but with m_ready off DrawItem does not
        // use them.
        m_ready = false;
        return false;
    }
    return LoadStrip(bmp->Image(), frames, top, bottom, left, right, width, height);
}

bool CTabButton::LoadStripFromResource(UINT resourceId, int frames, int top, int bottom, int left, int right,
                                       int width, int height)
{
    m_stripFile.clear();
    m_stripResource = resourceId;
    std::optional<wxImage> img;
    if (Provider())
        img = Provider()(resourceId);
    if (!img || !img->IsOk()) {
        m_ready = false;
        return false;
    }
    return LoadStrip(*img, frames, top, bottom, left, right, width, height);
}

bool CTabButton::LoadStrip(const wxImage& strip, int frames, int top, int bottom, int left, int right, int width,
                           int height)
{
    // Off until the end, so that each early return leaves a button that paints only its
    // background.
    m_ready = false;
    m_margins = CTabMargins{top, bottom, left, right};
    m_size = CSize(width, height);
    m_frames = frames;
    // Emptied first, because a strip with fewer frames would otherwise leave old images in the
    // later states.
    for (int i = 0; i < kStateImages; ++i) {
        m_images[static_cast<std::size_t>(i)] = wxImage();
        m_bitmaps[static_cast<std::size_t>(i)] = wxBitmap();
    }
    if (!strip.IsOk() || frames <= 0)
        return false;
    const CTabPixels pixels = ToPixels(strip);
    // A strip holds as many state images as it has frames; the states past
    // its last frame stay empty (a five-frame strip has no 6th to 8th).
    const int count = std::min(frames, kStateImages);
    for (int i = 0; i < count; ++i) {
        CTabPixels cut;
        // One failed cut fails the whole load, though images cut before it can still be read
        // through GetStateImage.
        if (!CutTabButtonImage(pixels, i, frames, width, height, m_margins, cut))
            return false;
        m_images[static_cast<std::size_t>(i)] = ToImage(cut);
    }
    // Bitmaps need a running GUI; the images alone are enough for GetStateImage.
    if (IsGuiRunning()) {
        for (int i = 0; i < count; ++i) {
            wxImage img = m_images[static_cast<std::size_t>(i)];
            // Set on a copy, so the image in m_images stays without a mask.
            img.SetMaskColour(GetRValue(kTransparent), GetGValue(kTransparent), GetBValue(kTransparent));
            m_bitmaps[static_cast<std::size_t>(i)] = wxBitmap(img);
        }
    }
    m_ready = true;
    // A strip may be loaded before the window is created, when there is nothing to repaint.
    if (GetHandle())
        Refresh(false);
    return true;
}

const wxImage* CTabButton::GetStateImage(int index) const
{
    if (index < 0 || index >= kStateImages || !m_images[static_cast<std::size_t>(index)].IsOk())
        return nullptr;
    // Points into the button, so it must not outlive it, and the next LoadStrip empties the image
    // behind it.
    return &m_images[static_cast<std::size_t>(index)];
}

void CTabButton::SetChecked(bool checked)
{
    m_checked = checked;
    Refresh(false);
}

void CTabButton::DrawImage(wxDC& dc, int index) const
{
    const wxBitmap& bmp = m_bitmaps[static_cast<std::size_t>(index)];
    // A state past the strip's last frame has no bitmap and adds nothing to the picture.
    if (bmp.IsOk())
        dc.DrawBitmap(bmp, 0, 0, true);
}

void CTabButton::DrawItem(wxDC& dc, const CRect& client, const CButtonDrawState& state)
{
    // Its destructor copies the picture to dc on every way out, so the return below still paints
    // the button face.
    CTabButtonMemDC mem(dc, client);
    if (!m_ready)
        return;
    const CTabPaint paint = TabButtonPaint(m_checked, state.focused, state.disabled, m_hovering, state.pressed);
    DrawImage(mem, paint.image);
    if (paint.hoverOverlay)
        DrawImage(mem, TAB_HOVER);
}

void CTabButton::OnButtonMouseMove(wxMouseEvent& ev)
{
    // Only the first move after entering queues the call; later ones find m_tracking set.
    if (!m_tracking) {
        m_tracking = true;
        // The hover notice follows the first move after 1 ms; the next turn
        // of the event loop stands for it.
        CallAfter([this] {
            // The pointer may have left before this runs. OnButtonMouseLeave has then cleared
            // m_tracking, and the button must not light up.
            if (m_tracking && !m_hovering) {
                m_hovering = true;
                Refresh(true);
            }
        });
    }
    CToolTipButton::OnButtonMouseMove(ev);
}

void CTabButton::OnButtonMouseLeave(wxMouseEvent& ev)
{
    m_hovering = false;
    m_tracking = false;
    Refresh(false);
    CToolTipButton::OnButtonMouseLeave(ev);
}
