#pragma once
// An edit box with the skin's flat two-colour border. The text entry stays
// the native one; this panel around it paints the border in place of the
// native frame: "system.base.midtone" with a one-pixel "system.border"
// frame one pixel inside the edge.
//
// Threads: user-interface thread only.
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "skin/KVSkinExport.h"

class KVSKIN_API CSkinEdit : public wxPanel {
public:
    // style: wxTextCtrl styles (wxTE_PASSWORD, wxTE_MULTILINE...).
    CSkinEdit(wxWindow* parent, wxWindowID id, const wxString& text = wxString(), const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);

    wxTextCtrl* GetEdit() const { return m_edit; }
    wxString GetValue() const { return m_edit->GetValue(); }
    void SetValue(const wxString& text) { m_edit->SetValue(text); }

private:
    wxTextCtrl* m_edit;
};
