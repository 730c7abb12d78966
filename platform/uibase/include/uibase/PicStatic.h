#pragma once
// The picture preview of the picture page: the picture scaled to fit inside
// a framed box, keeping its proportions, centred on white.
//
// User-interface thread.
#include <wx/image.h>
#include <wx/window.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/WinTypes.h"

class KVUIBASE_API CPicStatic : public wxWindow {
public:
    CPicStatic();
    CPicStatic(wxWindow* parent, UINT id, const CRect& rect);
    bool Create(wxWindow* parent, UINT id, const CRect& rect);

    // Sizes the preview box (the default is the page's 96 x 96).
    void ResizeImg(int width = 96, int height = 96);
    void SetImage(const wxImage& image);
    void ClearImage();
    bool HasImage() const { return m_image.IsOk(); }
    // Paints the current picture now.
    void Render();
    // Where the picture lands inside a box of that size.
    static CRect FitRect(CSize picture, CSize box);

private:
    void OnPaint(wxPaintEvent& ev);

    wxImage m_image;
};
