#pragma once
// A frozen screen: a borderless stay-on-top window over the whole display
// that shows a picture of the screen taken when it froze, so that the user
// picks an area of what was there. The board's screen-area selector and the
// session window's screenshot tool are two; any window that lets the user
// choose from a still screen derives from it and draws its own marks over
// the picture (DrawOver).
//
// User-interface thread.
#include <wx/frame.h>
#include <wx/image.h>

#include "ui/KVUiExport.h"

class KVUI_API CFrozenScreen : public wxFrame {
public:
    CFrozenScreen();

    // Photographs the display now and shows the picture over it.
    void FreezeScreen();
    // The picture as frozen; not ok before FreezeScreen.
    const wxImage& Screen() const { return m_screen; }
    // The frozen pixels of rect (screen coordinates, clipped to the screen).
    wxImage Part(const wxRect& rect) const;

protected:
    // Marks drawn over the picture at each paint.
    virtual void DrawOver(wxDC& dc) = 0;

private:
    void OnPaint(wxPaintEvent& ev);

    wxImage m_screen;
    wxBitmap m_shown;
};
