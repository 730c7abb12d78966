/*
 * Turns descriptions of controls into live wx child windows. The parent owns them and deletes them
 * with itself, so callers keep no pointers and find a control again by its id.
 */
#include "ui/ControlTable.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxWindow* CreateControl(wxWindow* parent, const CControlSpec& spec)
{
    const int id = static_cast<int>(spec.id);
    const wxPoint pos(spec.rect.left, spec.rect.top);
    const wxSize size(spec.rect.Width(), spec.rect.Height());
    const wxString text(spec.text);
    switch (spec.kind) {
    // Without this style wx would resize the label to fit whenever its text is set again, losing
    // the width given in the table.
    case CtlKind::Static: return new wxStaticText(parent, id, text, pos, size, wxST_NO_AUTORESIZE);
    case CtlKind::Button: return new wxButton(parent, id, text, pos, size);
    case CtlKind::DefButton: {
        auto* b = new wxButton(parent, id, text, pos, size);
        b->SetDefault();
        return b;
    }
    case CtlKind::Edit: return new wxTextCtrl(parent, id, text, pos, size);
    case CtlKind::Password: return new wxTextCtrl(parent, id, text, pos, size, wxTE_PASSWORD);
    case CtlKind::MultiEdit: return new wxTextCtrl(parent, id, text, pos, size, wxTE_MULTILINE);
    case CtlKind::CheckBox: return new wxCheckBox(parent, id, text, pos, size);
    case CtlKind::Radio: return new wxRadioButton(parent, id, text, pos, size);
    case CtlKind::GroupBox: return new wxStaticBox(parent, id, text, pos, size);
    case CtlKind::ListBox: return new wxListBox(parent, id, pos, size);
    // Starts with no choices, so they have to be appended afterwards; the user can pick but not
    // type.
    case CtlKind::ComboBox: return new wxComboBox(parent, id, text, pos, size, 0, nullptr, wxCB_READONLY);
    case CtlKind::Picture: return new wxStaticBitmap(parent, id, wxNullBitmap, pos, size);
    }
    return nullptr;
}

void CreateControls(wxWindow* parent, const std::vector<CControlSpec>& specs)
{
    // Tab order between siblings follows creation order in wx, so the order of the table matters.
    for (const auto& s : specs)
        CreateControl(parent, s);
}

wxWindow* GetDlgItem(const wxWindow* parent, UINT id)
{
    // The search also goes down into nested children.
    return parent ? parent->FindWindow(static_cast<long>(id)) : nullptr;
}
