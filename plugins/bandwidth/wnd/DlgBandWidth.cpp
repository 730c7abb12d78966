/*
 * Builds the two dialogs from tables of controls laid out in dialog units, and passes data between
 * them and CBandWidthTest. The start button goes to the test, and the test answers through SetLog,
 * SetField and SetRating. The prompt is posted to the loop, runs modally there and hands its
 * outcome back to the test, which decides whether to start. Release has to be the last call on the
 * window.
 */
#include "DlgBandWidth.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/Paths.h"
#include "skin/SkinApi.h"
#include "skin/SkinStatic.h"
#include "ui/ControlTable.h"

namespace {

// Tahoma 8 dialog units in pixels (a unit is a quarter of the average
// character width across, an eighth of its height down).
constexpr double kDluX = 1.5;
constexpr double kDluY = 1.625;

// Position and size are each cut to whole pixels: Dlu(7, 7, 21, 20) is at 10, 11 and measures 31
// by 32.
CRect Dlu(int x, int y, int w, int h)
{
    return CRect(CPoint(static_cast<int>(x * kDluX), static_cast<int>(y * kDluY)),
                 CSize(static_cast<int>(w * kDluX), static_cast<int>(h * kDluY)));
}

CSize DluSize(int w, int h)
{
    return CSize(static_cast<int>(w * kDluX), static_cast<int>(h * kDluY));
}

}  // namespace

CDlgTip::CDlgTip(wxWindow* parent, bool noMore)
    : CSkinDialog(IDD, parent, DluSize(249, 54), L"自动带宽检测"), m_noMore(noMore)
{
}

bool CDlgTip::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SkinMe(L"CDialog");
    wxWindow* panel = GetClientPanel();
    CreateControls(panel, {
                              {IDC_ICON, CtlKind::Picture, L"", Dlu(7, 7, 21, 20)},
                              {IDC_TEXT, CtlKind::Static,
                               L"欢迎您成功登陆：" + GetSkinString(2071) +
                                   L"，建议您通过我们系统的带宽自动检测程序来检测您电脑的实际带宽情况。",
                               Dlu(34, 7, 208, 20)},
                              {IDC_NOMORE, CtlKind::CheckBox, L"不再显示自动检测带宽提示框", Dlu(7, 36, 130, 10)},
                              {IDOK, CtlKind::DefButton, L"确定", Dlu(141, 34, 48, 14)},
                              {IDCANCEL, CtlKind::Button, L"取消", Dlu(194, 34, 48, 14)},
                          });
    // The box starts from the state passed in, so closing the prompt without touching it hands
    // that state back through NoMore.
    m_check = dynamic_cast<wxCheckBox*>(GetDlgItem(panel, IDC_NOMORE));
    if (m_check)
        m_check->SetValue(m_noMore);
    return true;
}

bool CDlgTip::OnCommand(UINT id, int code)
{
    // The box's state counts at once, so that "取消" keeps it too.
    if (id == IDC_NOMORE && m_check) {
        m_noMore = m_check->GetValue();
        return true;
    }
    return CSkinDialog::OnCommand(id, code);
}

CDlgBandWidth::CDlgBandWidth(wxWindow* parent, std::wstring iniPath, std::uint32_t testMs)
    : CSkinDialog(IDD, parent, DluSize(288, 174), L"MCU带宽测试")
{
    // One of the two loops must exist when the window is built, since it is dereferenced at once.
    IThreadLoop* loop = GetMainThreadLoop() ? GetMainThreadLoop() : GetCurrentThreadLoop();
    m_test = std::make_unique<CBandWidthTest>(
        *loop, *this, iniPath.empty() ? GetAplicationPath() + L"VUVIVI.INI" : std::move(iniPath), testMs);
    m_token = std::make_unique<CLoopToken>(*loop);
}

bool CDlgBandWidth::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    wxWindow* panel = GetClientPanel();
    // Id 0 marks controls that are not looked up again, such as frames, captions and units.
    std::vector<CControlSpec> specs = {
        {0, CtlKind::GroupBox, L"上行带宽", Dlu(7, 7, 134, 62)},
        {0, CtlKind::GroupBox, L"下行带宽", Dlu(147, 7, 134, 62)},
        {IDC_START, CtlKind::Button, L"带宽测试", Dlu(231, 153, 50, 14)},
        {IDC_LOG, CtlKind::MultiEdit, L"", Dlu(7, 88, 274, 60)},
    };
    const wchar_t* labels[] = {L"平均带宽：", L"最小带宽：", L"最大带宽："};
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row) {
            const int x = 14 + column * 140;
            const int y = 20 + row * 15;
            specs.push_back({0, CtlKind::Static, labels[row], Dlu(x, y, 40, 10)});
            // The value ids run on from IDC_UP_AVERAGE, three to a column: column 1, row 2 gives
            // 10002 + 3 + 2 = 10007, IDC_DOWN_MAXIMUM. The colour loop below and the test's
            // SetField calls depend on this order.
            specs.push_back(
                {static_cast<UINT>(IDC_UP_AVERAGE + column * 3 + row), CtlKind::Static, L"", Dlu(x + 42, y, 50, 10)});
            specs.push_back({0, CtlKind::Static, L"kb/s", Dlu(x + 95, y, 20, 10)});
        }
    CreateControls(panel, specs);
    for (UINT id = IDC_UP_AVERAGE; id <= IDC_DOWN_MAXIMUM; ++id)
        if (wxWindow* field = GetDlgItem(panel, id)) {
            field->SetForegroundColour(wxColour(255, 255, 0));
            field->SetBackgroundColour(wxColour(0, 0, 0));
        }
    const CRect rating = Dlu(7, 74, 274, 10);
    // Made by hand and not from the table, because SetRating needs the SetText of CSkinStatic,
    // which takes a colour.
    m_rating = new CSkinStatic(panel, IDC_RATING, wxString(), wxPoint(rating.left, rating.top),
                               wxSize(rating.Width(), rating.Height()));
    m_log = dynamic_cast<wxTextCtrl*>(GetDlgItem(panel, IDC_LOG));
    if (m_log)
        m_log->SetEditable(false);
    return true;
}

bool CDlgBandWidth::OnCommand(UINT id, int code)
{
    if (id == IDC_START) {
        m_test->Start();
        return true;
    }
    return CSkinDialog::OnCommand(id, code);
}

void CDlgBandWidth::Release()
{
    // The token goes first, as the prompt it posts uses both the test and this window.
    m_token.reset();
    m_test->Release();
    Destroy();
}

void CDlgBandWidth::SetServer(const char* ip, int port)
{
    m_test->SetServer(ip, port);
}

void CDlgBandWidth::SetSkin(bool apply)
{
    if (apply)
        SkinMe(L"CDialog");
    else
        ClearSkin();
}

void CDlgBandWidth::ShowTip()
{
    // From the loop: the host calls this inside its sign-in handling, and
    // the prompt is modal.
    m_token->Post([this] { RunPrompt(); });
}

void CDlgBandWidth::RunPrompt()
{
    // Refused while a prompt is open or once the box has been ticked, so repeated ShowTip calls do
    // not stack prompts.
    if (!m_test->OpenPrompt())
        return;
    CDlgTip tip(GetParent(), m_test->NoAutoCheck());
    // m_tip points to a local and is valid only while DoModal runs; it is cleared straight
    // afterwards so that CloseTip and Tip never see a dead prompt.
    m_tip = &tip;
    const int result = tip.DoModal();
    m_tip = nullptr;
    const bool ok = result == IDOK;
    // Shown before PromptClosed, which starts the test on OK, so that the user sees it from its
    // first log line.
    if (ok && !IsShown()) {
        CentreOnParent();
        Show();
    }
    // Has to follow every successful OpenPrompt, cancelled or not: until then the test counts the
    // prompt as open and refuses another.
    m_test->PromptClosed(ok, tip.NoMore());
}

// Only ends the modal call, as a cancel. RunPrompt then carries on and reports to the test,
// including a ticked box.
void CDlgBandWidth::CloseTip()
{
    if (m_tip)
        m_tip->EndDialog(IDCANCEL);
}

void CDlgBandWidth::SetLog(const std::wstring& text)
{
    // The control exists only once OnInitDialog has run; text that comes earlier is dropped.
    if (!m_log)
        return;
    m_log->SetValue(text);
    // SetValue replaces the whole text, so the view is moved back to the newest line.
    m_log->ShowPosition(m_log->GetLastPosition());
}

void CDlgBandWidth::SetField(int id, const std::wstring& text)
{
    if (wxWindow* field = GetDlgItem(GetClientPanel(), static_cast<UINT>(id)))
        field->SetLabel(text);
}

void CDlgBandWidth::SetRating(const std::wstring& text, bool red)
{
    if (m_rating)
        m_rating->SetText(text, red ? RGB(255, 0, 0) : RGB(0, 0, 0), red);
}
