#pragma once
// A check box drawn by the skin library: a 13 × 13 box with an orange hover
// ring and a three-stroke tick. A click toggles the state (1 becomes 0, any
// other value 1) and sends wxEVT_CHECKBOX with the new state as its int.
//
// Threads: user-interface thread only.
#include <wx/control.h>

#include "skin/KVSkinExport.h"
#include "ui/WinTypes.h"

// Check box style: the box at the right, the text at its left.
enum : long { BS_LEFTTEXT = 0x0020 };

class KVSKIN_API CSkinCheckBox : public wxControl {
public:
    CSkinCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);

    int GetCheck() const { return m_check; }
    void SetCheck(int check);
    // The state a click leaves.
    static int NextCheck(int check) { return check == 1 ? 0 : 1; }
    bool IsHover() const { return m_hover; }
    // Where the box goes in an item rectangle.
    static CRect BoxRect(const CRect& item, bool leftText);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& ev);
    void Toggle();

    int m_check = 0;
    COLORREF m_frame;
    COLORREF m_tick = RGB(0, 170, 170);
    bool m_hover = false;
    bool m_down = false;
};
