#pragma once
// The conversation column of the session window: the message history view
// above the message input pane, the splitter bar between them. The view and
// the input pane are plain panels until their own windows come.
//
// User-interface thread.
#include <wx/panel.h>

#include "ui/WinTypes.h"

class CSplitterBar;

class CDlgMainLeft : public wxPanel {
public:
    enum : UINT { IDD = 27004, IDC_VIEW = 1099, IDC_INPUT = 27005, IDC_SPLITTER = 27000 };
    static constexpr int kInitialInputHeight = 150;

    CDlgMainLeft(wxWindow* parent, const CRect& rect);

    wxWindow* GetView() const { return m_view; }
    wxWindow* GetInput() const { return m_input; }
    CSplitterBar* GetSplitter() const { return m_splitter; }
    // Places the view, the bar and the input pane in the client area.
    void RecalcLayout();

private:
    wxPanel* m_view = nullptr;
    wxPanel* m_input = nullptr;
    CSplitterBar* m_splitter = nullptr;
};
