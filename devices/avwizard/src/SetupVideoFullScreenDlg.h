#pragma once
// A borderless window over the whole display that hosts one preview window
// while it is shown full screen. User-interface thread.
#include "interfaces/KVExport.h"
#include <wx/frame.h>

class KVAVWIZARD_API CSetupVideoFullScreenDlg : public wxFrame {
public:
    enum { IDD = 9040 };

    explicit CSetupVideoFullScreenDlg(wxWindow* owner);

    wxWindow* hosted = nullptr;
};
