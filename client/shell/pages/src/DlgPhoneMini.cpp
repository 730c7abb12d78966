/*
 * Small window without a caption from which a video call is started. The call button asks for a
 * user id through m_ask and passes it to the owner; the way of asking can be supplied by the
 * creator.
 */
#include "shell/DlgPhoneMini.h"

#include "shell/DlgPhoneUserID.h"
#include "ui/ControlTable.h"

CDlgPhoneMini::CDlgPhoneMini(IShellPageOwner& owner, wxWindow* parent, AskUserId askUserId)
    : CSkinDialog(IDD, parent, CSize(240, 110), L""), m_owner(owner), m_ask(std::move(askUserId))
{
    // Without a supplied function, a modal prompt asks for the id. It returns false on anything
    // but OK and then leaves userId as it was.
    if (!m_ask)
        m_ask = [this](std::uint32_t& userId) {
            CDlgPhoneUserID prompt(m_owner, this);
            if (prompt.DoModal() != IDOK)
                return false;
            userId = prompt.GetUserId();
            return true;
        };
}

bool CDlgPhoneMini::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CreateControls(GetClientPanel(), {
        {IDC_CALL, CtlKind::DefButton, L"发起呼叫", CRect(CPoint(12, 16), CSize(100, 32))},
        {IDC_TEST_VOICE, CtlKind::Button, L"测试语音", CRect(CPoint(128, 16), CSize(100, 32))},
        {IDOK, CtlKind::Button, L"确定", CRect(CPoint(128, 66), CSize(100, 32))},
    });
    // No caption: a press anywhere on the window drags it.
    SetSystemFrame(false);
    GetClientPanel()->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& ev) {
        // Posted rather than run here, so the move begins after this mouse handler has returned.
        PostSysCommand(SC_MOVE);
        ev.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& ev) {
        // Swallowed, so Enter does not press the default call button and Escape does not close the
        // window.
        if (ev.GetKeyCode() == WXK_RETURN || ev.GetKeyCode() == WXK_NUMPAD_ENTER || ev.GetKeyCode() == WXK_ESCAPE)
            return;
        ev.Skip();
    });
    return true;
}

bool CDlgPhoneMini::OnCommand(UINT id, int code)
{
    switch (id) {
    case IDC_CALL:
        OnCall();
        return true;
    case IDC_TEST_VOICE:
        return true;
    case IDOK:
        // The argument forces the close: a close handler cannot veto it.
        Close(true);
        return true;
    default:
        return CSkinDialog::OnCommand(id, code);
    }
}

void CDlgPhoneMini::OnCall()
{
    std::uint32_t userId = 0;
    // A cancelled prompt starts no call; the initial 0 is never passed on in that case.
    if (m_ask(userId))
        m_owner.StartVideoCall(userId);
}
