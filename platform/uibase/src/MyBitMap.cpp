/*
 * Holds one optional picture, loaded from a file or taken from an image, and draws it fitted to a
 * rectangle or at a point. m_path names the file of a loaded picture and is empty otherwise, so
 * the methods that change the picture set both together.
 */
#include "uibase/MyBitMap.h"

#include <wx/imagbmp.h>

#include "base/Paths.h"
#include "paths/WinPath.h"

CMyBitMap::CMyBitMap() = default;
CMyBitMap::~CMyBitMap() = default;

// The path is resolved against the program folder. A failed load drops the previous picture as
// well.
bool CMyBitMap::SetBitmap(void* /*instance*/, const std::wstring& path)
{
    // The BMP decoder is registered with the GUI; a picture loaded before it
    // (or in a tool without one) needs it too.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP))
        wxImage::AddHandler(new wxBMPHandler);
    const std::wstring file = kvpath::ResolvePath(GetAplicationPath(), path);
    m_bmp = CBitmap::FromFile(file);
    m_path = m_bmp ? file : std::wstring();
    return m_bmp != nullptr;
}

void CMyBitMap::SetImage(const wxImage& image)
{
    m_path.clear();
    m_bmp = image.IsOk() ? std::make_unique<CBitmap>(image) : nullptr;
}

void CMyBitMap::Clear()
{
    m_bmp.reset();
    m_path.clear();
}

bool CMyBitMap::IsLoaded() const { return m_bmp && m_bmp->IsOk(); }
int CMyBitMap::Width() const { return m_bmp ? m_bmp->Width() : 0; }
int CMyBitMap::Height() const { return m_bmp ? m_bmp->Height() : 0; }

void CMyBitMap::drawOnDc(wxDC& dc, const CRect& rect) const
{
    if (!IsLoaded() || rect.IsRectEmpty())
        return;
    DrawBitmapPart(dc, *m_bmp, CRect(0, 0, Width(), Height()), rect, true);
}

void CMyBitMap::drawOnDcNXY(wxDC& dc, int x, int y) const
{
    if (!IsLoaded())
        return;
    DrawBitmapPart(dc, *m_bmp, CRect(0, 0, Width(), Height()), CRect(CPoint(x, y), Size()), false);
}
