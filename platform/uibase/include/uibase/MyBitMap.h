#pragma once
// A picture loaded from a file and drawn into a device context, stretched
// into a rectangle or at its own size. The layout cells and the bulletin
// statics paint their backgrounds with it.
//
// The pixels are kept without a display, so a picture can be loaded (and its
// size read) before the GUI runs; drawing needs the GUI. User-interface
// thread.
#include <memory>
#include <string>

#include <wx/dc.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class KVUIBASE_API CMyBitMap {
public:
    CMyBitMap();
    ~CMyBitMap();
    CMyBitMap(const CMyBitMap&) = delete;
    CMyBitMap& operator=(const CMyBitMap&) = delete;

    // Loads the picture file (BMP, PNG, JPEG, GIF, ICO). A relative path,
    // written with '\' or '/', is taken below the program's folder. The
    // instance names the module whose resources a path could also name; here
    // pictures come only from files, so it is not used. False, and the
    // previous picture dropped, when the file is missing or not a picture.
    bool SetBitmap(void* instance, const std::wstring& path);
    bool SetBitmap(const std::wstring& path) { return SetBitmap(nullptr, path); }
    // Takes a picture already in memory.
    void SetImage(const wxImage& image);
    void Clear();

    bool IsLoaded() const;
    int Width() const;
    int Height() const;
    CSize Size() const { return {Width(), Height()}; }
    const CBitmap* GetBitmap() const { return m_bmp.get(); }
    // The resolved file of the last successful SetBitmap.
    const std::wstring& GetPath() const { return m_path; }

    // The whole picture stretched into rect; nothing when none is loaded or
    // the rectangle is empty.
    void drawOnDc(wxDC& dc, const CRect& rect) const;
    // The picture at its own size with its top-left corner at (x, y).
    void drawOnDcNXY(wxDC& dc, int x, int y) const;
    // The picture at its own size at the origin.
    void drawOnDcN(wxDC& dc) const { drawOnDcNXY(dc, 0, 0); }

private:
    std::unique_ptr<CBitmap> m_bmp;
    std::wstring m_path;
};
