/*
 * Keeps a log window whose lines outlast its being closed. AddLine creates the window if there is
 * none yet, stamps the text with m_now and hands it to the list. The close button and an ordinary
 * close request both just hide the window, while Arrange places the list and buttons anew whenever
 * the panel changes size.
 */
#include "shell/DlgLog.h"

#include <wx/button.h>

#include "ui/ControlTable.h"

namespace {
std::tm LocalNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
}  // namespace

CDlgLog::CDlgLog(wxWindow* parent, std::function<std::tm()> now)
    : CSkinDialog(IDD, parent, CSize(420, 280), L"用户日志"), m_now(now ? std::move(now) : LocalNow)
{
}

bool CDlgLog::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    wxWindow* panel = GetClientPanel();
    m_list = new CHListBox(panel, IDC_LIST, CRect(8, 8, 412, 234));
    CreateControls(panel, {
        {IDC_CLOSE, CtlKind::Button, L"关闭", CRect(CPoint(246, 247), CSize(75, 25))},
        {IDC_CLEAR, CtlKind::Button, L"清空", CRect(CPoint(329, 247), CSize(75, 25))},
    });
    panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        Arrange();
        ev.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
        // The main window owns the log for the whole session.
        if (ev.CanVeto()) {
            ev.Veto();
            Hide();
        } else {
            // A close that cannot be vetoed is a forced one, so the window has to go.
            Destroy();
        }
    });
    Arrange();
    return true;
}

void CDlgLog::Arrange()
{
    wxWindow* panel = GetClientPanel();
    wxWindow* clear = GetDlgItem(panel, IDC_CLEAR);
    wxWindow* close = GetDlgItem(panel, IDC_CLOSE);
    if (!m_list || !clear || !close)
        return;
    const wxSize c = panel->GetClientSize();
    const CLogWindowLayout l = LayoutLogWindow(c.x, c.y, clear->GetSize().x, clear->GetSize().y, close->GetSize().x,
                                               close->GetSize().y);
    // A negative size is clamped to 0, since wxWidgets reads -1 as "default" and not as empty.
    m_list->SetSize(l.listX, l.listY, std::max(0, l.listW), std::max(0, l.listH));
    clear->Move(l.clearX, l.clearY);
    close->Move(l.closeX, l.closeY);
}

bool CDlgLog::OnCommand(UINT id, int code)
{
    switch (id) {
    case IDC_CLEAR:
        Clear();
        return true;
    case IDC_CLOSE:
        Hide();
        return true;
    default:
        return CSkinDialog::OnCommand(id, code);
    }
}

void CDlgLog::AddLine(const std::wstring& text)
{
    // The next step uses m_list unchecked, so it relies on Create having run OnInitDialog, which
    // sets it.
    if (!m_list)
        Create();
    m_list->AddString(FormatLogLine(m_now(), text));
}

void CDlgLog::Clear()
{
    // Before the window exists there is nothing to empty.
    if (m_list)
        m_list->ResetContent();
}
