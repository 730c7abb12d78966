/*
 * Keeps a small browser window that appears only after its page has navigated. ShowPage creates
 * the window and starts the navigation; the pane's callback then tells m_schedule, whose action
 * shows and raises the window.
 */
#include "shell/DialogIEMini.h"

CDialogIEMini::CDialogIEMini(wxWindow* parent, IThreadLoop& loop)
    : CSkinDialog(IDD, parent, CSize(560, 420), L"迷你首页"), m_schedule(loop, [this] {
          Show();
          Raise();
      })
{
}

CDialogIEMini::~CDialogIEMini() = default;

bool CDialogIEMini::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SkinMe(L"CChatDialog");
    m_pane = std::make_unique<CWebPane>(GetClientPanel(), CWebNavigator::RULE::UNLESS_LOADING,
                                        [this] { m_schedule.Navigated(); });
    m_pane->Layout();
    // Enter and Escape go no further: neither closes the window.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& ev) {
        if (ev.GetKeyCode() == WXK_RETURN || ev.GetKeyCode() == WXK_NUMPAD_ENTER || ev.GetKeyCode() == WXK_ESCAPE)
            return;
        ev.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
        // An ordinary close only hides the window, so the pane is kept for the next page. A close
        // that cannot be vetoed takes its normal course.
        if (ev.CanVeto()) {
            ev.Veto();
            Hide();
            return;
        }
        ev.Skip();
    });
    return true;
}

void CDialogIEMini::ShowPage(const std::wstring& url)
{
    Create();
    m_pane->Navigate(url);
}
