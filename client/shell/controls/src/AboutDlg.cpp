/*
 * Builds the about box in code and opens its link on request. OnInitDialog lays out the pictures,
 * the skin strings and the version on the client panel, and OnCommand handles the click on the
 * link. The address is held in no member: OnCommand reads it back from the link's label through
 * GetLinkText and opens it once IsOpenableLink has accepted it.
 */
#include "shell/AboutDlg.h"

#include <algorithm>
#include <cwctype>

#include <wx/icon.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "base/Paths.h"
#include "paths/WinPath.h"
#include "skin/IconButton.h"
#include "skin/SkinStatic.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"

namespace {
// The size of the box, from which the controls' widths and the OK button's place are worked out:
// the button spans 250 to 325 across and 176 to 201 down.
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
    // One blank or quote anywhere refuses the text, even a space at its end.
    if (t.find_first_of(L" \t\r\n\"'") != std::wstring::npos)
        return false;
    return t.rfind(L"http://", 0) == 0 || t.rfind(L"https://", 0) == 0 || (t.rfind(L"www.", 0) == 0 && t.size() > 4);
}

std::wstring CAboutDlg::GetLinkText() const
{
    // Without the control the result is empty, which IsOpenableLink refuses.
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
    // Made even when the picture did not load, with an empty bitmap then. The panel owns it, as it
    // does the other controls created with new.
    new wxStaticBitmap(panel, IDC_PICTURE, title ? title->Bitmap() : wxBitmap(), wxPoint(10, 10), wxSize(kW - 20, 60));
    // The captions have id 0 because nothing looks them up. They end at 20 + 80 = 100, where the
    // value column starts.
    CreateControls(panel, {
        {IDC_TEXT1, CtlKind::Static, GetSkinString(2060), CRect(CPoint(20, 80), CSize(kW - 40, 18))},
        {IDC_TEXT2, CtlKind::Static, GetSkinString(2061), CRect(CPoint(20, 100), CSize(kW - 40, 18))},
        {0, CtlKind::Static, L"版      本：", CRect(CPoint(20, 124), CSize(80, 18))},
        {IDC_VERSION, CtlKind::Static, m_version, CRect(CPoint(100, 124), CSize(kW - 120, 18))},
        {0, CtlKind::Static, L"网      站：", CRect(CPoint(20, 146), CSize(80, 18))},
    });
    // The link in blue with a hand cursor; a click on it comes back as its
    // command.
    auto* link = new CSkinStatic(panel, IDC_LINK, wxString(), wxPoint(100, 146), wxSize(kW - 120, 18));
    link->SetText(GetSkinString(2062), RGB(0, 0, 255), false);
    link->SetHandCursor(true);
    new CIconButton(panel, IDOK, L"确定", wxPoint(kW - 90, kH - 34), wxSize(75, 25));
    // Enter and Escape close the box, as its default button did.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& ev) {
        const int key = ev.GetKeyCode();
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) {
            // Called directly, so a key takes the same route as a button; without Skip the focused
            // control does not see it.
            OnCommand(key == WXK_ESCAPE ? IDCANCEL : IDOK, 0);
            return;
        }
        ev.Skip();
    });
    SkinMe(L"CChatDialog");
    return true;
}

bool CAboutDlg::OnCommand(UINT id, int code)
{
    if (id == IDC_LINK) {
        const std::wstring link = GetLinkText();
        if (IsOpenableLink(link))
            wxLaunchDefaultBrowser(link.rfind(L"www.", 0) == 0 ? L"http://" + link : link);
        // A refused link counts as handled too: nothing opens.
        return true;
    }
    return CSkinDialog::OnCommand(id, code);
}
