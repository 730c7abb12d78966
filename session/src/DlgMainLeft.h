#pragma once
// The conversation column of the session window: the message view above
// the message input pane, the splitter bar between them.
//
// User-interface thread.
#include <string>

#include <wx/panel.h>

#include "ui/WinTypes.h"

class CDlgMsg;
class CDlgMsgEdit;
class CDlgMsgView;
class CSplitterBar;
class IMsgViewActions;
class IThreadLoop;

class CDlgMainLeft : public wxPanel {
public:
    enum : UINT { IDD = 27004, IDC_VIEW = 1099, IDC_INPUT = 27005, IDC_SPLITTER = 27000 };
    static constexpr int kInitialInputHeight = 150;

    CDlgMainLeft(wxWindow* parent, const CRect& rect, CDlgMsg& session, IMsgViewActions& actions, IThreadLoop& loop,
                 const std::wstring& programFolder);

    CDlgMsgView* GetView() const { return m_view; }
    CDlgMsgEdit* GetInput() const { return m_input; }
    CSplitterBar* GetSplitter() const { return m_splitter; }
    // Places the view, the bar and the input pane in the client area.
    void RecalcLayout();

private:
    CDlgMsgView* m_view = nullptr;
    CDlgMsgEdit* m_input = nullptr;
    CSplitterBar* m_splitter = nullptr;
};
