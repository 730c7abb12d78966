#pragma once
// The note box of the office files and the voice mail: a multi-line edit
// that never holds more than max characters (GTK's multi-line control has
// no limit of its own, so an overlong change is cut back).
//
// User-interface thread.
#include <cstddef>

#include <wx/textctrl.h>

inline void LimitNoteLength(wxTextCtrl* edit, std::size_t max)
{
    edit->Bind(wxEVT_TEXT, [edit, max](wxCommandEvent& ev) {
        ev.Skip();
        const wxString text = edit->GetValue();
        if (text.length() <= max)
            return;
        const long at = edit->GetInsertionPoint();
        edit->ChangeValue(text.Left(max));
        edit->SetInsertionPoint(std::min<long>(at, static_cast<long>(max)));
    });
}
