/*
 * Stacks the message view over the input box with a one-pixel draggable splitter between them. The
 * constructor sets the first positions; resizes and finished drags then go through RecalcLayout,
 * which takes the input's current height as its starting point.
 */
#include "DlgMainLeft.h"

#include "DlgMsgEdit.h"
#include "DlgMsgLayout.h"
#include "DlgMsgView.h"
#include "SplitterBar.h"
#include "uibase/WindowMessage.h"
#include "ui/Gdi.h"

CDlgMainLeft::CDlgMainLeft(wxWindow* parent, const CRect& rect, CDlgMsg& session, IMsgViewActions& actions,
                           IThreadLoop& loop, const std::wstring& programFolder)
    : wxPanel(parent, IDD, wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
              wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    const wxSize c = GetClientSize();
    // A panel shorter than the initial input height puts the input at the top and leaves the view
    // no height.
    const int inputTop = std::max(0, c.y - kInitialInputHeight);
    m_view = new CDlgMsgView(this, session, actions);
    m_view->SetSize(0, 0, c.x, std::max(0, inputTop - 1));
    m_splitter = new CSplitterBar(this, IDC_SPLITTER, CRect(0, inputTop - 1, c.x, inputTop));
    m_input = new CDlgMsgEdit(this, session, loop, programFolder);
    m_input->SetSize(0, inputTop, c.x, kInitialInputHeight);
    m_splitter->SetNotifyWnd(this);
    m_splitter->AddTopWnd(m_view);
    m_splitter->AddBottomWnd(m_input);
    // These limits keep a drag from squeezing either pane away.
    m_splitter->SetMargins(CMainLeftLayout::kViewMargin, CMainLeftLayout::kInputMinHeight);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        RecalcLayout();
    });
    // The bar's message after a drag, posted: the panes are laid out again
    // once the drag's own handling has returned.
    Bind(EVT_WINDOW_MESSAGE, [this](wxCommandEvent& ev) {
        if (static_cast<UINT>(ev.GetId()) == CSplitterBar::kMovedMessage)
            RecalcLayout();
        else
            ev.Skip();
    });
}

void CDlgMainLeft::RecalcLayout()
{
    if (!m_input)
        return;
    const wxSize c = GetClientSize();
    tagMainLeftRects rects;
    // Passing the input's present height lets a dragged size survive a window resize. When no
    // placement is possible the panes stay as they were.
    if (!CMainLeftLayout::Place(CRect(0, 0, c.x, c.y), m_input->GetSize().y, rects))
        return;
    m_input->SetSize(ToWx(rects.input));
    m_input->Show();
    m_splitter->SetSize(ToWx(rects.splitter));
    m_view->SetSize(ToWx(rects.view));
    m_view->Show();
}
