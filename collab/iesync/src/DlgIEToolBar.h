#pragma once
// The navigation bar of a co-browsing window: back, forward, stop, refresh,
// the address box with go, and close tab. Every button acts on the shown
// tab; the address box is never filled in by the panes.
//
// User-interface thread.
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "uibase/ButtonST.h"

class CDlgIESync;
class CIESyncImages;

// The address box: Return goes to the address.
class CAddrEdit : public wxTextCtrl {
public:
    CAddrEdit(wxWindow* parent, int id);
};

class CDlgIEToolBar : public wxPanel {
public:
    enum : UINT {
        IDD = 26004,
        IDC_BACK = 26000,
        IDC_FORWARD = 26001,
        IDC_STOP = 26002,
        IDC_REFRESH = 26003,
        IDC_ADDRESS = 26004,
        IDC_GO = 26005,
        IDC_CLOSE = 26006,
        IDC_LABEL = 26008,
        IDC_LINE = 26011,
    };

    CDlgIEToolBar(CDlgIESync& owner, const CIESyncImages& images);

    // Reads the address box and opens what it names.
    void OnGo();
    void ArrangeBar();
    CAddrEdit* AddressBox() const { return m_address; }

private:
    void OnCommand(wxCommandEvent& ev);

    CDlgIESync& m_owner;
    CButtonST* m_buttons[6] = {};
    wxWindow* m_label = nullptr;
    CAddrEdit* m_address = nullptr;
    wxWindow* m_line = nullptr;
};
