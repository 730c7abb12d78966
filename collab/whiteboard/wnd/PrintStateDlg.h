#pragma once
// The progress dialog of a document conversion (961): the bar (962) and the
// message (963) under the title "文档共享". Enter, Escape and the close box
// only hide it; the conversion is followed on. User-interface thread.
#include <wx/dialog.h>

#include "whiteboard/VirtualPrinter.h"

class wxGauge;
class wxStaticText;

class CPrintStateDlg : public wxDialog, public IPrintStateView {
public:
    enum : int { IDD = 961, IDC_PROGRESS = 962, IDC_MESSAGE = 963 };

    // Made hidden, owned by the board's window.
    explicit CPrintStateDlg(wxWindow* parent);

    void Show() override;
    void Hide() override { wxDialog::Hide(); }
    void SetText(const std::wstring& text) override;
    void SetProgress(int current, int total) override;

    wxString Text() const;
    int Position() const;
    int Range() const;

private:
    wxGauge* m_progress = nullptr;
    wxStaticText* m_message = nullptr;
};
