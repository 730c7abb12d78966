#pragma once
// The emoticon picker: a pop-up grid of the images (columns per row, 26 x 26
// cells) at a screen position. A click on cell i sends wxEVT_MENU with the
// command 10000 + i to the owner (10000 to 10059 for the 60 emoticons) and
// closes the picker; Escape, a click on
// another window of the program, or another program taking the focus
// closes it without a command. It is a small frame of its own rather than a transient pop-up,
// so that it can take the keyboard. It deletes itself once closed, so
// the caller only makes it:
//     new CImageSelector(images, codes, x, y, 10, owner);
// The cell under the mouse is framed and its code shown as its tip.
//
// User-interface thread.
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class KVUIBASE_API CImageSelector : public wxFrame {
public:
    static constexpr int kCell = 26;
    static constexpr int kFirstCommand = 10000;

    CImageSelector(const CImageList& images, const std::vector<std::wstring>& codes, int x, int y, int columns,
                   wxWindow* owner);
    ~CImageSelector() override;

    // The cell at a point of the client area, -1 outside every image.
    int CellAt(CPoint p) const;
    CRect CellRect(int index) const;
    int GetHot() const { return m_hot; }
    // The open picker, for the display tests; null when none is open.
    static CImageSelector* Current();

private:
    void OnPaint(wxPaintEvent& ev);
    void OnMotion(wxMouseEvent& ev);
    void OnClick(wxMouseEvent& ev);
    void OnKey(wxKeyEvent& ev);
    void Close(int chosen);
    void StopWatching();

    CImageList m_images;
    std::vector<std::wstring> m_codes;
    int m_columns;
    wxWindow* m_owner;
    int m_hot = -1;
    bool m_closing = false;
    bool m_active = false;  // it had the focus once: losing it closes
    class CWatch;
    std::unique_ptr<CWatch> m_filter;
};
