#include "shell/AboutDlg.h"

#include <algorithm>
#include <cwctype>

#include <wx/icon.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "base/Paths.h"
#include "paths/WinPath.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"

namespace {
constexpr int kW = 340;
constexpr int kH = 210;
}  // namespace

CAboutDlg::CAboutDlg(const std::wstring& version, wxWindow* parent)
    : CSkinDialog(IDD, parent, CSize(kW, kH), wxString()), m_version(version)
{
}

bool CAboutDlg::IsOpenableLink(const std::wstring& text)
{
    std::wstring t = text;
    std::transform(t.begin(), t.end(), t.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (t.find_first_of(L" \t\r\n\"'") != std::wstring::npos)
        return false;
    return t.rfind(L"http://", 0) == 0 || t.rfind(L"https://", 0) == 0 || (t.rfind(L"www.", 0) == 0 && t.size() > 4);
}

std::wstring CAboutDlg::GetLinkText() const
{
    wxWindow* link = GetDlgItem(GetClientPanel(), IDC_LINK);
    return link ? link->GetLabel().ToStdWstring() : std::wstring();
}

bool CAboutDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    const std::wstring app = GetAplicationPath();
    std::unique_ptr<CBitmap> logo = CBitmap::FromFile(kvpath::ResolvePath(app, L"Languages\\logo.ico"));
    if (logo)
        SetSmallIcon(logo->Image());
    SetTitle(L"关于 " + GetSkinString(2071));

    wxWindow* panel = GetClientPanel();
    std::unique_ptr<CBitmap> title = CBitmap::FromFile(kvpath::ResolvePath(app, L"Languages\\login_title.bmp"));
    new wxStaticBitmap(panel, IDC_PICTURE, title ? title->Bitmap() : wxBitmap(), wxPoint(10, 10), wxSize(kW - 20, 60));
    CreateControls(panel, {
        {IDC_TEXT1, CtlKind::Static, GetSkinString(2060), CRect(CPoint(20, 80), CSize(kW - 40, 18))},
        {IDC_TEXT2, CtlKind::Static, GetSkinString(2061), CRect(CPoint(20, 100), CSize(kW - 40, 18))},
        {0, CtlKind::Static, L"版      本：", CRect(CPoint(20, 124), CSize(80, 18))},
        {IDC_VERSION, CtlKind::Static, m_version, CRect(CPoint(100, 124), CSize(kW - 120, 18))},
        {0, CtlKind::Static, L"网      站：", CRect(CPoint(20, 146), CSize(80, 18))},
        {IDC_LINK, CtlKind::Static, GetSkinString(2062), CRect(CPoint(100, 146), CSize(kW - 120, 18))},
        {IDOK, CtlKind::DefButton, L"确定", CRect(CPoint(kW - 90, kH - 34), CSize(75, 25))},
    });
    if (wxWindow* link = GetDlgItem(panel, IDC_LINK)) {
        link->SetForegroundColour(ToWx(RGB(0, 0, 255)));
        link->SetCursor(wxCursor(wxCURSOR_HAND));
        link->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnCommand(IDC_LINK, 0); });
    }
    SkinMe(L"CChatDialog");
    return true;
}

bool CAboutDlg::OnCommand(UINT id, int code)
{
    if (id == IDC_LINK) {
        const std::wstring link = GetLinkText();
        if (IsOpenableLink(link))
            wxLaunchDefaultBrowser(link.rfind(L"www.", 0) == 0 ? L"http://" + link : link);
        return true;
    }
    return CSkinDialog::OnCommand(id, code);
}
