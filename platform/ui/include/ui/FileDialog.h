#pragma once
// The suite's file chooser: the toolkit's file dialog, titled as the
// system's own choosers are in the program's Chinese interface when the
// caller names no title: "打开" to open a file, "另存为" to save one. Left
// to itself the toolkit shows an empty title (the window manager then puts
// the program's name there).
//
// Threads: user-interface thread.
#include <wx/filedlg.h>

#include "ui/KVUiExport.h"

class KVUI_API CFileDialog : public wxFileDialog {
public:
    // style: the toolkit's wxFD_* flags; wxFD_SAVE makes a save chooser.
    CFileDialog(wxWindow* parent, long style, const wxString& filter, const wxString& folder = wxString(),
                const wxString& file = wxString(), const wxString& title = wxString());

    static wxString DefaultTitle(long style);
};
