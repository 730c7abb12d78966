#pragma once
// Reading and setting the controls of a dialog by id, as the shell's pages
// and dialogs do. User-interface thread.
#include <algorithm>
#include <string>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "ui/ControlTable.h"

inline std::wstring GetItemText(const wxWindow* parent, UINT id)
{
    wxWindow* w = GetDlgItem(parent, id);
    if (auto* t = dynamic_cast<wxTextCtrl*>(w))
        return t->GetValue().ToStdWstring();
    return w ? w->GetLabel().ToStdWstring() : std::wstring();
}

// Sets an edit's text without a change notice, as a dialog filling its
// fields does.
inline void SetItemText(const wxWindow* parent, UINT id, const std::wstring& text)
{
    wxWindow* w = GetDlgItem(parent, id);
    if (auto* t = dynamic_cast<wxTextCtrl*>(w))
        t->ChangeValue(text);
    else if (w)
        w->SetLabel(text);
}

inline void EnableItem(const wxWindow* parent, UINT id, bool on)
{
    if (wxWindow* w = GetDlgItem(parent, id))
        w->Enable(on);
}

inline bool IsItemChecked(const wxWindow* parent, UINT id)
{
    wxWindow* w = GetDlgItem(parent, id);
    if (auto* c = dynamic_cast<wxCheckBox*>(w))
        return c->GetValue();
    if (auto* r = dynamic_cast<wxRadioButton*>(w))
        return r->GetValue();
    return false;
}

inline void CheckItem(const wxWindow* parent, UINT id, bool on)
{
    wxWindow* w = GetDlgItem(parent, id);
    if (auto* c = dynamic_cast<wxCheckBox*>(w))
        c->SetValue(on);
    else if (auto* r = dynamic_cast<wxRadioButton*>(w))
        r->SetValue(on);
}

// At most that many characters; a multi-line edit, which the toolkit does not
// limit itself, cuts what goes beyond (a paste included).
inline void LimitItemText(const wxWindow* parent, UINT id, unsigned long characters)
{
    auto* t = dynamic_cast<wxTextCtrl*>(GetDlgItem(parent, id));
    if (!t)
        return;
    if (!t->IsMultiLine()) {
        t->SetMaxLength(characters);
        return;
    }
    t->Bind(wxEVT_TEXT, [t, characters](wxCommandEvent& ev) {
        const wxString v = t->GetValue();
        if (v.length() > characters) {
            const long at = t->GetInsertionPoint();
            t->ChangeValue(v.Left(characters));
            t->SetInsertionPoint(std::min<long>(at, static_cast<long>(characters)));
        }
        ev.Skip();
    });
}
