#pragma once
// Colour, bitmap, font and image-list helpers of the window layer.
//
// Bitmaps keep their pixels as a wxImage, which needs no display, so skin
// files load (and can be tested) on a machine without an X server; the native
// bitmap is made the first time something draws it. Everything here runs on
// the user-interface thread.
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/image.h>

#include "ui/KVUiExport.h"
#include "ui/WinTypes.h"

// File paths of the suite's data files may be written with '\'; the file
// system here wants '/'.
KVUI_API std::wstring NativePath(const std::wstring& path);

// Folder of the running program's executable, ending with '/'.
KVUI_API std::wstring GetApplicationFolder();

inline wxColour ToWx(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromWx(const wxColour& c)
{
    return RGB(c.Red(), c.Green(), c.Blue());
}
inline wxRect ToWx(const CRect& r)
{
    return wxRect(r.left, r.top, r.Width(), r.Height());
}
inline CRect FromWx(const wxRect& r)
{
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

// The system colours the frame and menu code derives its palette from. They
// are one fixed set (the classic desktop defaults), not the GTK theme's, so a
// skin looks the same on every desktop and the derivations are reproducible.
enum class SysColour {
    Window,
    ButtonFace,
    WindowText,
    HighlightText,
    Highlight,
    ButtonShadow,
    MenuText,
    Menu,
    GrayText,
    InfoBack,
    InfoText,
    ButtonHighlight,
    DarkShadow,
    WindowFrame,
};
KVUI_API COLORREF GetSysColour(SysColour which);

// Makes sure the image decoders are registered (BMP, PNG, ICO, GIF...).
KVUI_API void EnsureImageHandlers();

class KVUI_API CBitmap {
public:
    CBitmap() = default;
    explicit CBitmap(wxImage image);
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // Null when the file is missing or not a picture.
    static std::unique_ptr<CBitmap> FromFile(const std::wstring& path);

    bool IsOk() const { return m_image.IsOk(); }
    int Width() const { return m_image.IsOk() ? m_image.GetWidth() : 0; }
    int Height() const { return m_image.IsOk() ? m_image.GetHeight() : 0; }
    const wxImage& Image() const { return m_image; }
    // The native bitmap; needs the GUI to be running.
    const wxBitmap& Bitmap() const;

private:
    wxImage m_image;
    mutable std::unique_ptr<wxBitmap> m_bitmap;
};
using HBITMAP = CBitmap*;

// Copies src (in bitmap coordinates) to dst on dc; a part of zero size draws
// nothing.
KVUI_API void DrawBitmapPart(wxDC& dc, const CBitmap& bmp, const CRect& src, const CRect& dst, bool stretch);
// Tiles the src part of bmp over dst, starting at dst's top-left corner; the
// last copies are cut to fit.
KVUI_API void TileBitmapPart(wxDC& dc, const CBitmap& bmp, const CRect& src, const CRect& dst);

// Fonts are described by the face the suite names ("Tahoma", "黑体") and a
// pixel height; the face is mapped to an installed one with the same role.
struct CFontSpec {
    std::wstring face = L"Tahoma";
    int pixelHeight = 11;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const CFontSpec&, const CFontSpec&) = default;
};
KVUI_API std::wstring MapFontFace(const std::wstring& face);
KVUI_API wxFont MakeFont(const CFontSpec& spec);

// Square images of one size, each with its transparency; the command images
// of the skin go here.
class wxImageList;

class KVUI_API CImageList {
public:
    explicit CImageList(int size = 16) : m_size(size) {}
    int GetSize() const { return m_size; }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // Appends every square of a strip (cut from the left), with mask as the
    // transparent colour; returns the index of the first one, -1 when the strip
    // holds none.
    int AddStrip(const wxImage& strip, COLORREF mask);
    // Appends one image, scaled to the list's size when needed.
    int Add(const wxImage& image);
    void Clear() { m_images.clear(); }
    const wxImage* GetImage(int index) const;
    void Draw(wxDC& dc, int index, int x, int y) const;
    // A toolkit list that follows this one: made on the first call, then given
    // the images this one gained since, so that an index of this list is the
    // same image in it. Null while this list is empty.
    void Follow(std::unique_ptr<wxImageList>& list) const;

private:
    int m_size;
    std::vector<wxImage> m_images;
};

// Image effects of the skinned controls: the image mixed with a colour at
// weight w (0..255, SkinBlend's rule per pixel, transparency kept), and the
// image's shape in one colour (its silhouette, used as a drop shadow).
KVUI_API wxImage BlendImage(const wxImage& image, COLORREF colour, int w);
KVUI_API wxImage SilhouetteImage(const wxImage& image, COLORREF colour);
// Draws an image with its transparency at (x, y).
KVUI_API void DrawImage(wxDC& dc, const wxImage& image, int x, int y);
// Fills a rectangle with one colour (no outline); an empty rectangle draws nothing.
KVUI_API void FillSolidRect(wxDC& dc, const CRect& rect, COLORREF colour);
// A one-pixel frame just inside rect.
KVUI_API void FrameRect(wxDC& dc, const CRect& rect, COLORREF colour);
// Fills rect with a linear gradient, left to right (horizontal) or top to bottom.
KVUI_API void GradientFill(wxDC& dc, const CRect& rect, COLORREF from, COLORREF to, bool horizontal);

// Extent of one line of text in a font. Without a running GUI (tools, tests
// without a display) it is estimated from the font's pixel height.
KVUI_API CSize MeasureText(const CFontSpec& font, const std::wstring& text);
// True once the GUI toolkit is up and windows and native bitmaps can be made.
KVUI_API bool IsGuiRunning();
