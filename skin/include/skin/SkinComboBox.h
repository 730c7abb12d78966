#pragma once
// A combo box with the skin's flat frame and its own drop button, in three
// looks: normal, hover and pressed (list open). The list and, for an
// editable box, the text entry are wx's; only the frame and the button are
// painted here.
//
// Threads: user-interface thread only.
#include <wx/odcombo.h>

#include "skin/KVSkinExport.h"
#include "ui/WinTypes.h"

class KVSKIN_API CSkinComboBox : public wxOwnerDrawnComboBox {
public:
    enum enTypeShow { Normal = 0, Hover = 1, Pressed = 2 };
    // Width of the drop button.
    static constexpr int kButtonWidth = 16;

    // style: wxCB_READONLY for a drop-down list.
    CSkinComboBox(wxWindow* parent, wxWindowID id, const wxString& value = wxString(), const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, const wxArrayString& choices = wxArrayString(), long style = 0);

    // The 9 × 9 arrow at (right − button width + 2, top + (height − 9) / 2).
    void DrawArrow(wxDC& dc, const CRect& rect) const;
    void DrawCombo(enTypeShow state, wxDC& dc);
    enTypeShow GetState() const;
    // The drop button's rectangle in a box of that size.
    static CRect ButtonRect(CSize size);

private:
    void OnPaint(wxPaintEvent& ev);

    bool m_hover = false;
    bool m_pressed = false;
};
