/*
 * Drawing helpers shared by the window code: pictures, image lists, fonts, fixed system colours
 * and simple fills. Pixels are kept as wxImage, which can be loaded and altered without a display,
 * and become wxBitmap when something is drawn. The drawing functions check for empty rectangles or
 * unusable pictures first and then do nothing. Those that set a pen, brush or font on the caller's
 * device context do not restore the old one.
 */
#include "ui/Gdi.h"

#include <mutex>

#include <unistd.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/fontenum.h>
#include <wx/filefn.h>
#include <wx/imaglist.h>
#include <wx/log.h>

std::wstring NativePath(const std::wstring& path)
{
    std::wstring out = path;
    for (auto& ch : out) {
        if (ch == L'\\')
            ch = L'/';
    }
    return out;
}

std::wstring GetApplicationFolder()
{
    // readlink writes no terminating zero, so the string below is built from the returned count.
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // The slash stays on, so a file name can be appended directly: /opt/app/run gives /opt/app/.
    return wxString::FromUTF8(path.substr(0, slash + 1)).ToStdWstring();
}

// A fixed palette, independent of the desktop theme. A value outside the enumeration gives 0,
// which is black.
COLORREF GetSysColour(SysColour which)
{
    switch (which) {
    case SysColour::Window:
        return RGB(255, 255, 255);
    case SysColour::ButtonFace:
        return RGB(236, 233, 216);
    case SysColour::WindowText:
        return RGB(0, 0, 0);
    case SysColour::HighlightText:
        return RGB(255, 255, 255);
    case SysColour::Highlight:
        return RGB(49, 106, 197);
    case SysColour::ButtonShadow:
        return RGB(172, 168, 153);
    case SysColour::MenuText:
        return RGB(0, 0, 0);
    case SysColour::Menu:
        return RGB(255, 255, 255);
    case SysColour::GrayText:
        return RGB(172, 168, 153);
    case SysColour::InfoBack:
        return RGB(255, 255, 225);
    case SysColour::InfoText:
        return RGB(0, 0, 0);
    case SysColour::ButtonHighlight:
        return RGB(255, 255, 255);
    case SysColour::DarkShadow:
        return RGB(113, 111, 100);
    case SysColour::WindowFrame:
        return RGB(0, 0, 0);
    }
    return 0;
}

void EnsureImageHandlers()
{
    // wx must have its format handlers registered before it can load by type; the flag makes that
    // happen once, even with several threads loading.
    static std::once_flag once;
    std::call_once(once, [] { wxInitAllImageHandlers(); });
}

CBitmap::CBitmap(wxImage image) : m_image(std::move(image)) {}

std::unique_ptr<CBitmap> CBitmap::FromFile(const std::wstring& path)
{
    if (path.empty())
        return nullptr;
    EnsureImageHandlers();
    wxString file(NativePath(path));
    if (!wxFileExists(file))
        return nullptr;
    wxLogNull quiet;  // a broken picture is skipped, not reported in a box
    wxImage img;
    if (!img.LoadFile(file, wxBITMAP_TYPE_ANY) || !img.IsOk())
        return nullptr;
    return std::make_unique<CBitmap>(std::move(img));
}

const wxBitmap& CBitmap::Bitmap() const
{
    // Made on the first draw and then reused, which keeps FromFile free of display resources.
    if (!m_bitmap)
        m_bitmap = std::make_unique<wxBitmap>(m_image);
    return *m_bitmap;
}

void DrawBitmapPart(wxDC& dc, const CBitmap& bmp, const CRect& src, const CRect& dst, bool stretch)
{
    if (!bmp.IsOk() || src.IsRectEmpty() || dst.IsRectEmpty())
        return;
    // GetSubImage requires a rectangle inside the picture, so the source is cut to it first.
    CRect s = src.Intersect(CRect(0, 0, bmp.Width(), bmp.Height()));
    if (s.IsRectEmpty())
        return;
    if (stretch && (s.Width() != dst.Width() || s.Height() != dst.Height())) {
        // The sub-image is a copy, so rescaling it leaves the stored picture alone. Nearest
        // quality mixes no neighbouring colours into the edges of skin parts.
        wxImage part = bmp.Image().GetSubImage(wxRect(s.left, s.top, s.Width(), s.Height()));
        part.Rescale(dst.Width(), dst.Height(), wxIMAGE_QUALITY_NEAREST);
        dc.DrawBitmap(wxBitmap(part), dst.left, dst.top, true);
        return;
    }
    wxMemoryDC mem;
    mem.SelectObjectAsSource(bmp.Bitmap());
    // Unstretched drawing copies the smaller of both sizes: a part 20 wide fills 12 columns of a
    // target 12 wide, and 20 of a target 30 wide, leaving the other 10 untouched.
    int w = std::min(s.Width(), dst.Width());
    int h = std::min(s.Height(), dst.Height());
    dc.Blit(dst.left, dst.top, w, h, &mem, s.left, s.top, wxCOPY, bmp.Image().HasMask() || bmp.Image().HasAlpha());
}

void TileBitmapPart(wxDC& dc, const CBitmap& bmp, const CRect& src, const CRect& dst)
{
    // The check also protects the loops, which step by the source size and would never end on a
    // size of zero.
    if (!bmp.IsOk() || src.IsRectEmpty() || dst.IsRectEmpty())
        return;
    int sw = src.Width();
    int sh = src.Height();
    for (int y = dst.top; y < dst.bottom; y += sh) {
        for (int x = dst.left; x < dst.right; x += sw) {
            // The last column and row are cut to what remains: a tile 10 wide over a width of 25
            // is drawn 10, 10 and 5 wide.
            int w = std::min(sw, dst.right - x);
            int h = std::min(sh, dst.bottom - y);
            DrawBitmapPart(dc, bmp, CRect(src.left, src.top, src.left + w, src.top + h), CRect(x, y, x + w, y + h),
                           false);
        }
    }
}

std::wstring MapFontFace(const std::wstring& face)
{
    // The suite names Windows faces; Debian has none of them. Latin UI faces
    // map to DejaVu Sans (pango falls back to the CJK face for Chinese text),
    // the Chinese faces to WenQuanYi Zen Hei.
    static const struct {
        const wchar_t* from;
        const wchar_t* to;
    } kMap[] = {
        {L"tahoma", L"DejaVu Sans"},
        {L"arial", L"DejaVu Sans"},
        {L"verdana", L"DejaVu Sans"},
        {L"ms sans serif", L"DejaVu Sans"},
        {L"microsoft sans serif", L"DejaVu Sans"},
        {L"黑体", L"WenQuanYi Zen Hei"},
        {L"simhei", L"WenQuanYi Zen Hei"},
        {L"宋体", L"WenQuanYi Zen Hei"},
        {L"simsun", L"WenQuanYi Zen Hei"},
        {L"新宋体", L"WenQuanYi Zen Hei"},
        {L"微软雅黑", L"WenQuanYi Zen Hei"},
        {L"microsoft yahei", L"WenQuanYi Zen Hei"},
    };
    // Keys in the table are lower case, so the name is lowered before comparing. A face not listed
    // is returned as given.
    std::wstring lower = wxString(face).Lower().ToStdWstring();
    for (const auto& m : kMap) {
        if (lower == m.from)
            return m.to;
    }
    return face;
}

wxFont MakeFont(const CFontSpec& spec)
{
    // A width of 0 lets the font choose its natural width. Heights of zero or less become 11
    // pixels, the same fallback MeasureText uses, so both must change together.
    wxFontInfo info(wxSize(0, spec.pixelHeight > 0 ? spec.pixelHeight : 11));
    info.FaceName(MapFontFace(spec.face));
    info.Weight(spec.weight);
    if (spec.italic)
        info.Italic();
    if (spec.underline)
        info.Underlined();
    info.AntiAliased();
    return wxFont(info);
}

namespace {

wxImage Masked(wxImage img, COLORREF mask)
{
    if (mask != CLR_NONE) {
        // InitAlpha starts with opaque pixels, or takes over an existing mask. An image that
        // already has alpha keeps it, and only pixels matching the mask colour exactly are
        // cleared.
        if (!img.HasAlpha())
            img.InitAlpha();
        unsigned char* rgb = img.GetData();
        unsigned char* a = img.GetAlpha();
        const int n = img.GetWidth() * img.GetHeight();
        for (int i = 0; i < n; ++i) {
            if (rgb[3 * i] == GetRValue(mask) && rgb[3 * i + 1] == GetGValue(mask) && rgb[3 * i + 2] == GetBValue(mask))
                a[i] = 0;
        }
    }
    return img;
}

}  // namespace

int CImageList::AddStrip(const wxImage& strip, COLORREF mask)
{
    if (!strip.IsOk() || strip.GetWidth() < m_size)
        return -1;
    wxImage src = strip;
    // Size crops or pads at the bottom without scaling. The padding has the mask colour, so Masked
    // turns it transparent; with CLR_NONE the three channels are 255 and it stays white.
    if (src.GetHeight() != m_size)
        src =
            src.Size(wxSize(src.GetWidth(), m_size), wxPoint(0, 0), GetRValue(mask), GetGValue(mask), GetBValue(mask));
    const int first = GetImageCount();
    // Only whole cells are taken: with a size of 16, a strip 70 wide gives four images and its
    // last 6 columns are dropped. The returned index is that of the first.
    for (int x = 0; x + m_size <= src.GetWidth(); x += m_size)
        m_images.push_back(Masked(src.GetSubImage(wxRect(x, 0, m_size, m_size)), mask));
    return first;
}

int CImageList::Add(const wxImage& image)
{
    if (!image.IsOk())
        return -1;
    // wxImage copies share their pixels, but Rescale gives this one new data, so the caller's
    // image keeps its size.
    wxImage img = image;
    if (img.GetWidth() != m_size || img.GetHeight() != m_size)
        img.Rescale(m_size, m_size, wxIMAGE_QUALITY_HIGH);
    m_images.push_back(img);
    return GetImageCount() - 1;
}

const wxImage* CImageList::GetImage(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    // Points into m_images, so do not hold it across Add or AddStrip.
    return &m_images[static_cast<size_t>(index)];
}

void CImageList::Follow(std::unique_ptr<wxImageList>& list) const
{
    if (m_images.empty())
        return;
    if (!list)
        list = std::make_unique<wxImageList>(m_size, m_size, true);
    // Appends just the images the native list lacks, so indexes agree in both: with 3 there and 5
    // here, 3 and 4 are added. This holds only while nothing else adds to that list.
    for (int i = list->GetImageCount(); i < GetImageCount(); ++i)
        list->Add(wxBitmap(m_images[static_cast<std::size_t>(i)]));
}

void CImageList::Draw(wxDC& dc, int index, int x, int y) const
{
    if (const wxImage* img = GetImage(index))
        dc.DrawBitmap(wxBitmap(*img), x, y, true);
}

bool IsGuiRunning()
{
    // wxTheApp casts to wxApp, which a console program's application object
    // is not: ask the console base instead.
    const wxAppConsole* app = wxAppConsole::GetInstance();
    return app && app->IsGUI();
}

CSize MeasureText(const CFontSpec& font, const std::wstring& text)
{
    const int h = font.pixelHeight > 0 ? font.pixelHeight : 11;
    // A screen device context needs a running GUI. Without one the width is estimated per
    // character: at height 11 that is 6 pixels, so five characters give 30 by 11.
    if (!IsGuiRunning())
        return {static_cast<int>(text.size()) * (h * 6 / 11), h};
    wxScreenDC dc;
    dc.SetFont(MakeFont(font));
    wxCoord w = 0, th = 0;
    dc.GetTextExtent(text, &w, &th);
    return {w, th};
}

namespace {

unsigned char MixChannel(int a, int b, int w)
{
    // The weight w runs from 0, which keeps a, to 255, which gives b. Each term rounds down: 200
    // and 100 at 128 give 99 + 50 = 149.
    return static_cast<unsigned char>(a * (255 - w) / 255 + b * w / 255);
}

}  // namespace

wxImage BlendImage(const wxImage& image, COLORREF colour, int w)
{
    if (!image.IsOk())
        return image;
    // Copy is needed because plain wxImage copies share pixels, and writing through GetData would
    // change the caller's image too.
    wxImage out = image.Copy();
    unsigned char* rgb = out.GetData();
    const int n = out.GetWidth() * out.GetHeight();
    for (int i = 0; i < n; ++i) {
        rgb[3 * i] = MixChannel(rgb[3 * i], GetRValue(colour), w);
        rgb[3 * i + 1] = MixChannel(rgb[3 * i + 1], GetGValue(colour), w);
        rgb[3 * i + 2] = MixChannel(rgb[3 * i + 2], GetBValue(colour), w);
    }
    return out;
}

wxImage SilhouetteImage(const wxImage& image, COLORREF colour)
{
    if (!image.IsOk())
        return image;
    wxImage out = image.Copy();
    // SetRGB changes colours and not alpha, so the transparent parts keep the shape of the
    // picture.
    out.SetRGB(wxRect(0, 0, out.GetWidth(), out.GetHeight()), static_cast<unsigned char>(GetRValue(colour)),
               static_cast<unsigned char>(GetGValue(colour)), static_cast<unsigned char>(GetBValue(colour)));
    return out;
}

void DrawImage(wxDC& dc, const wxImage& image, int x, int y)
{
    if (image.IsOk())
        dc.DrawBitmap(wxBitmap(image), x, y, true);
}

void FillSolidRect(wxDC& dc, const CRect& rect, COLORREF colour)
{
    if (rect.IsRectEmpty())
        return;
    // With no outline the brush covers exactly Width by Height pixels, leaving the right and
    // bottom edges outside.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWx(colour)));
    dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

void FrameRect(wxDC& dc, const CRect& rect, COLORREF colour)
{
    if (rect.IsRectEmpty())
        return;
    dc.SetPen(wxPen(ToWx(colour), 1));
    // The transparent brush leaves the inside as it was; only the one-pixel outline is drawn.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

void GradientFill(wxDC& dc, const CRect& rect, COLORREF from, COLORREF to, bool horizontal)
{
    if (rect.IsRectEmpty())
        return;
    dc.GradientFillLinear(wxRect(rect.left, rect.top, rect.Width(), rect.Height()), ToWx(from), ToWx(to),
                          horizontal ? wxEAST : wxSOUTH);
}
