/*
 * Runs the sign-in dialog: it collects account, password, domain and proxy, checks them, stores
 * what may be stored and hands the rest to the main window, which does the connecting. The
 * controls are made in OnInitDialog, and LoadAccounts refills them from the settings each time the
 * dialog is shown. Login disables the sign-in button and ResetPanel enables it again. A separate
 * connection test runs on its own client, whose result comes either from a posted notification or
 * from a timer. Closing hides the dialog for reuse; DestroyWindow is what ends it.
 */
#include "shell/DlgLogin.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/TextConv.h"
#include "paths/UserFolders.h"
#include "shell/LoginRules.h"
#include "shell/TelvoraDlg.h"
#include "skin/IconButton.h"
#include "skin/SkinApi.h"
#include "skin/SkinCheckBox.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinEdit.h"
#include "skin/SkinStatic.h"
#include "ui/ControlTable.h"

namespace {

// The frame of the "CChatDialog" window skin around the client area.
constexpr int kFrameHeight = 34;

// The position in this array is the number kept in the settings' proxyType: 0 is no proxy, 1 HTTP,
// 2 SOCK5, 3 HTTP Tunnel. Reordering it would give stored numbers another meaning, and the tests
// for types 1 and 2 below would pick the wrong entries.
const wchar_t* const kProxyTypes[] = {L"不使用代理服务器", L"HTTP 代理服务器", L"SOCK5 代理服务器", L"HTTP Tunnel"};

// The links' blue (a COLORREF: red in the low byte).
constexpr COLORREF kLinkColour = 0xFF0000;

// Returns the text control inside the skinned edit, not the skinned edit itself. To hide the whole
// field, go through GetParent(), as is done for the domain.
wxTextCtrl* MakeEdit(wxWindow* parent, UINT id, CPoint at, CSize size, long style = 0)
{
    return (new CSkinEdit(parent, static_cast<wxWindowID>(id), wxString(), wxPoint(at.x, at.y),
                          wxSize(size.cx, size.cy), style))
        ->GetEdit();
}

// The result may be ignored: the parent keeps the button, and ApplySkin finds it again by its id.
CIconButton* MakeButton(wxWindow* parent, UINT id, const wchar_t* text, CPoint at, CSize size)
{
    return new CIconButton(parent, static_cast<wxWindowID>(id), text, wxPoint(at.x, at.y), wxSize(size.cx, size.cy));
}

// Gives 0 for blank text and for text that is not wholly a number, so "8080" becomes 8080 while
// "80x" becomes 0. No range is checked here; callers leave that to CheckProxyFields.
int ParseInt(const wxString& text)
{
    long value = 0;
    if (!TrimBlanks(text.ToStdWstring()).empty() && wxString(TrimBlanks(text.ToStdWstring())).ToLong(&value))
        return static_cast<int>(value);
    return 0;
}

}  // namespace

// kClosedHeight counts the skin's frame while the base class is given a client size, hence the
// subtraction. No controls exist until OnInitDialog has run, which is why several methods test
// their pointers first.
CDlgLogin::CDlgLogin(CTelvoraDlg* mainWnd)
    : CSkinDialog(IDD, mainWnd, CSize(kWidth, kClosedHeight - kFrameHeight), L"用户登录"),
      m_mainWnd(mainWnd),
      m_posts(mainWnd->Loop())
{
}

// The posted calls and the timer capture this, so they are ended before the members go. Running
// after DestroyWindow does no harm, because StopTest clears the handles it has released.
CDlgLogin::~CDlgLogin()
{
    m_posts.Cancel();
    StopTest();
}

// The order matters: controls first, then the event handlers, then the contents. LoadAccounts
// comes last because it writes to most fields and, for a launch link, may go straight on to Login,
// which needs them all.
bool CDlgLogin::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    wxWindow* client = GetClientPanel();
    SetTitle(L"用户登录");

    // Labels with id 0 are not looked up later; the ones with an id are fetched through
    // GetDlgItem. The proxy controls are created along with the rest, and opening or closing that
    // area changes just the height of the panel.
    CreateControls(client, {
        {IDC_TITLE_PICTURE, CtlKind::Picture, L"", CRect(CPoint(0, 0), CSize(kWidth, 48))},
        {0, CtlKind::Static, L"帐号：", CRect(CPoint(16, 62), CSize(52, 20))},
        {0, CtlKind::Static, L"密码：", CRect(CPoint(16, 94), CSize(52, 20))},
        {IDC_STATUS, CtlKind::Static, L"", CRect(CPoint(16, 150), CSize(262, 18))},
        {IDC_PROXY_GROUP, CtlKind::GroupBox, L"网络代理设置", CRect(CPoint(8, 234), CSize(kWidth - 16, 134))},
        {0, CtlKind::Static, L"类型：", CRect(CPoint(18, 260), CSize(48, 20))},
        {0, CtlKind::Static, L"地址：", CRect(CPoint(18, 292), CSize(48, 20))},
        {0, CtlKind::Static, L"端口：", CRect(CPoint(200, 292), CSize(40, 20))},
        {0, CtlKind::Static, L"帐号：", CRect(CPoint(18, 326), CSize(48, 20))},
        {0, CtlKind::Static, L"密码：", CRect(CPoint(154, 326), CSize(44, 20))},
    });
    // The skinned controls, in the order the keyboard visits them: an
    // editable drop-down of the remembered accounts, the password, the two
    // switches, the buttons, the links and the proxy fields.
    m_account = new CSkinComboBox(client, IDC_ACCOUNT, wxEmptyString, wxPoint(70, 58), wxSize(206, 28));
    m_password = MakeEdit(client, IDC_PASSWORD, CPoint(70, 90), CSize(206, 26), wxTE_PASSWORD);
    // The domain comes from the settings or a link; the field is kept but
    // has no width.
    m_domain = MakeEdit(client, IDC_DOMAIN, CPoint(70, 120), CSize(0, 0));
    // The edit's parent is the skinned frame, so hiding it takes both off the dialog. The text
    // still works as storage: LoadAccounts and SetFields write it, Login reads it.
    m_domain->GetParent()->Hide();
    m_save = new CSkinCheckBox(client, IDC_SAVE, L"保存帐号和密码", wxPoint(16, 122), wxSize(140, 22));
    m_autoLogin = new CSkinCheckBox(client, IDC_AUTO_LOGIN, L"自动登录", wxPoint(170, 122), wxSize(106, 22));
    MakeButton(client, IDC_SETTINGS, L"设置 >>", CPoint(8, 174), CSize(70, 28));
    m_testButton = MakeButton(client, IDC_TEST, L"连接测试", CPoint(80, 174), CSize(74, 28));
    m_loginButton = MakeButton(client, IDC_LOGIN, L"登陆", CPoint(158, 174), CSize(64, 28));
    MakeButton(client, IDC_CANCEL, L"取消", CPoint(224, 174), CSize(64, 28));
    new CSkinStatic(client, IDC_REG_LINK, L"注册会员", wxPoint(16, 206), wxSize(80, 18));
    new CSkinStatic(client, IDC_SMS_LINK, L"短信群发", wxPoint(216, 206), wxSize(70, 18));
    m_proxyType = new CSkinComboBox(client, IDC_PROXY_TYPE, wxEmptyString, wxPoint(66, 256), wxSize(220, 28),
                                    wxArrayString(), wxCB_READONLY);
    m_proxyHost = MakeEdit(client, IDC_PROXY_HOST, CPoint(66, 288), CSize(130, 26));
    m_proxyPort = MakeEdit(client, IDC_PROXY_PORT, CPoint(238, 288), CSize(48, 26));
    m_proxyAccount = MakeEdit(client, IDC_PROXY_ACCOUNT, CPoint(66, 322), CSize(84, 26));
    m_proxyPassword = MakeEdit(client, IDC_PROXY_PASSWORD, CPoint(198, 322), CSize(88, 26), wxTE_PASSWORD);
    m_status = static_cast<wxStaticText*>(GetDlgItem(client, IDC_STATUS));
    for (UINT link : {IDC_REG_LINK, IDC_SMS_LINK})
        SkinLink(link);
    AddAnchor(IDC_CANCEL, TOP_RIGHT);
    AddAnchor(IDC_LOGIN, TOP_RIGHT);

    // Typing another account or picking one makes the password field empty:
    // a password never moves from one account to another.
    m_account->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { m_password->ChangeValue(L""); });
    m_account->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_password->ChangeValue(L""); });
    // Only types 1 and 2 use the address, port and account fields; choosing 0 or 3 greys them out.
    m_proxyType->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        const int type = m_proxyType->GetSelection();
        EnableProxyFields(type == 1 || type == 2);
    });
    // Enter signs in from any field, as the default button did.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& ev) {
        if ((ev.GetKeyCode() == WXK_RETURN || ev.GetKeyCode() == WXK_NUMPAD_ENTER) && !ev.HasAnyModifiers()) {
            OnCommand(IDOK, 0);
            return;
        }
        ev.Skip();
    });
    // The event also comes when the dialog is hidden, hence the test. Reloading on show drops
    // edits left from the last time and picks up settings changed meanwhile.
    Bind(wxEVT_SHOW, [this](wxShowEvent& ev) {
        if (ev.IsShown())
            LoadAccounts();
        ev.Skip();
    });
    // Veto keeps wxWidgets from destroying the dialog; OnCancelButton hides it, so it can be shown
    // again. The test is stopped here because OnCancelButton does not do so.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
        StopTest();
        OnCancelButton();
        ev.Veto();
    });

    // The title picture of the application folder; none leaves it empty.
    const std::wstring titleFile = m_mainWnd->Settings().AppFolder() + L"Languages/login_title.bmp";
    wxBitmap title;
    if (wxFileExists(titleFile) && title.LoadFile(titleFile, wxBITMAP_TYPE_BMP))
        static_cast<wxStaticBitmap*>(GetDlgItem(client, IDC_TITLE_PICTURE))->SetBitmap(title);

    // Appended in array order, so the selection index equals the proxy type.
    for (const wchar_t* type : kProxyTypes)
        m_proxyType->Append(type);
    m_proxyType->SetSelection(0);
    GetDlgItem(client, IDC_REG_LINK)->Show(m_mainWnd->Settings().GetEnableReg());
    LoadAccounts();
    return true;
}

// Fills the fields from the settings, then deals with a pending launch link at most once. It runs
// at creation and again on every show, so it has to give the same result when repeated.
void CDlgLogin::LoadAccounts()
{
    if (!m_account)
        return;
    CShellSettings& s = m_mainWnd->Settings();
    // Emptied first, or each show would add the accounts to the list again.
    m_account->Clear();
    const int count = s.GetAccountCount();
    for (int i = 0; i < count; ++i) {
        const std::wstring a = s.GetAccount(i);
        if (!a.empty())
            m_account->Append(a);
    }
    m_account->ChangeValue(s.GetLastAccount());
    const bool save = s.GetSavePassword();
    // With saving switched off, the field is emptied rather than left with what was typed before.
    m_password->ChangeValue(save ? s.GetLastPassword() : std::wstring());
    m_domain->ChangeValue(s.GetLastDomain());
    m_save->SetCheck(save ? 1 : 0);
    m_autoLogin->SetCheck(s.GetAutoLogin() ? 1 : 0);

    tagLAUNCH_PARAMS& launch = m_mainWnd->App().GetLaunchParams();
    // The flag stays unset while there is no launch account, so one that arrives later is still
    // noticed at the next show.
    if (launch.account.empty() || m_launchHandled)
        return;
    // A link from a web page names an account: the user sees whose it is
    // and decides, so that no page signs anyone in silently.
    m_launchHandled = true;
    const std::wstring question = L"链接要求以帐号“" + launch.account + L"”（地址“" + launch.domain +
                                  L"”）登录，是否登录？";
    if (!m_mainWnd->Host().AskYesNo(question, L"提示")) {
        launch.account.clear();
        launch.password.clear();
        return;
    }
    // Login reads its values from the controls, so the link's values have to be put there first.
    // The two check boxes keep the user's own settings, which decide whether this password is
    // saved.
    m_domain->ChangeValue(launch.domain);
    m_account->ChangeValue(launch.account);
    m_password->ChangeValue(launch.password);
    Login(true);
}

// Needs the controls to exist. It fills the fields without signing in, and writes the account
// before the password, so that a change of account cannot empty the password just set.
void CDlgLogin::SetFields(const std::wstring& account, const std::wstring& password, const std::wstring& domain)
{
    m_account->ChangeValue(account);
    m_password->ChangeValue(password);
    m_domain->ChangeValue(domain);
}

std::wstring CDlgLogin::GetAccountText() const
{
    return m_account ? m_account->GetValue().ToStdWstring() : std::wstring();
}

std::wstring CDlgLogin::GetPasswordText() const
{
    return m_password ? m_password->GetValue().ToStdWstring() : std::wstring();
}

// False before the controls exist and from a started Login until ResetPanel, so it also tells
// whether a sign-in is under way.
bool CDlgLogin::IsLoginEnabled() const
{
    return m_loginButton && m_loginButton->IsEnabled();
}

// A silent call changes nothing, not even m_lastMessage, which therefore holds the last text the
// user was really shown.
void CDlgLogin::Message(bool show, const std::wstring& text)
{
    if (!show)
        return;
    m_lastMessage = text;
    m_mainWnd->Host().ShowMessage(text, L"提示");
}

// True means that the fields passed the check and the connection was started, not that the server
// accepted the account. The proxy is not handled here; OnLoginButton stores it beforehand. With
// showMessages false a bad field still gets the focus, but no message appears.
bool CDlgLogin::Login(bool showMessages)
{
    const std::wstring account = TrimBlanks(GetAccountText());
    const std::wstring password = TrimBlanks(GetPasswordText());
    const std::wstring domain = TrimBlanks(m_domain->GetValue().ToStdWstring());
    const CLoginCheck check = CheckLoginFields(account, password, domain);
    if (check.field != LOGIN_FIELD::NONE) {
        Message(showMessages, check.message);
        if (check.field == LOGIN_FIELD::ACCOUNT)
            m_account->SetFocus();
        else if (check.field == LOGIN_FIELD::PASSWORD)
            m_password->SetFocus();
        else
            m_domain->SetFocus();
        return false;
    }
    // The box now shows the trimmed account that is really used. The password was read above, so a
    // change event here cannot affect this login.
    m_account->ChangeValue(account);
    const bool save = m_save->GetCheck() == 1;
    // The password reaches the settings file only when the user asked to
    // save it; this login gets it from memory either way.
    m_mainWnd->SaveAccount(account, save ? password : std::wstring(), domain);
    CIniFile& ini = m_mainWnd->Settings().Ini();
    ini.WriteString(account, L"userid_sel", L"messenger_login");
    ini.WriteBool(save, L"userid_save", L"messenger_login");
    m_mainWnd->Settings().SetAutoLogin(m_autoLogin->GetCheck() == 1);
    // ConnectServer takes no arguments, so the credentials have to be in place before it is
    // called.
    m_mainWnd->SetLoginCredentials(account, password, domain);
    // Disabled before connecting, so that a ResetPanel call made during ConnectServer would still
    // have the last word.
    m_loginButton->Enable(false);
    m_mainWnd->ConnectServer();
    return true;
}

int CDlgLogin::ProxyPortField() const
{
    return ParseInt(m_proxyPort->GetValue());
}

// Proxy fields count only while their area is open, because OnSettingsButton fills them on
// opening. A bad address or port returns before any setting is changed.
void CDlgLogin::OnLoginButton()
{
    m_mainWnd->StopReconnect();
    if (m_proxyAreaOpen) {
        const int type = m_proxyType->GetSelection();
        CShellSettings& s = m_mainWnd->Settings();
        if (type == 1 || type == 2) {
            const std::wstring host = TrimBlanks(m_proxyHost->GetValue().ToStdWstring());
            const int port = ProxyPortField();
            if (!CheckProxyFields(type, host, port)) {
                Message(true, L"代理参数不正确");
                return;
            }
            s.proxyServerIP = host;
            s.proxyPort = port;
            s.proxyAccount = m_proxyAccount->GetValue().ToStdWstring();
            s.proxyPassword = m_proxyPassword->GetValue().ToStdWstring();
        }
        // Types 0 and 3 change just the type, so a stored address survives switching the proxy off
        // and on again. No selection (-1) is stored as 0.
        s.proxyType = type < 0 ? 0 : type;
    }
    Login(true);
}

// Logs out only while a connection is still being made; an established session is left alone.
// Reconnecting is stopped in either case.
void CDlgLogin::OnCancelButton()
{
    if (m_mainWnd->GetSessionState() == CTelvoraDlg::SESSION_CONNECTING)
        m_mainWnd->DoLogout();
    m_mainWnd->StopReconnect();
    SetStatusText(L"");
    Hide();
}

// Opening the area loads the stored proxy again, so edits not taken over by a sign-in are lost.
// Closing it saves nothing.
void CDlgLogin::OnSettingsButton()
{
    m_proxyAreaOpen = !m_proxyAreaOpen;
    if (m_proxyAreaOpen) {
        const CShellSettings& s = m_mainWnd->Settings();
        // A stored value outside the list, such as 7, is treated as no proxy.
        const int type = s.proxyType >= 0 && s.proxyType <= 3 ? s.proxyType : 0;
        m_proxyType->SetSelection(type);
        m_proxyHost->ChangeValue(s.proxyServerIP);
        m_proxyAccount->ChangeValue(s.proxyAccount);
        m_proxyPassword->ChangeValue(s.proxyPassword);
        m_proxyPort->ChangeValue(std::to_wstring(s.proxyPort));
        // Setting the selection from code sends no combo box event, so the fields are enabled here
        // by hand.
        EnableProxyFields(type == 1 || type == 2);
        SetPanelHeight(kOpenHeight);
    } else {
        SetPanelHeight(kClosedHeight);
    }
}

void CDlgLogin::EnableProxyFields(bool enable)
{
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_proxyHost, m_proxyPort, m_proxyAccount, m_proxyPassword})
        w->Enable(enable);
}

// The height includes the skin's frame: 300 asks for a client area of 266.
void CDlgLogin::SetPanelHeight(int height)
{
    // The top-left corner stays where it is.
    SetClientAreaSize(CSize(GetClientAreaSize().cx, height - kFrameHeight));
    Refresh();
}

// Tries the server from the settings through the proxy as it stands in the controls. Nothing is
// stored, so a proxy can be tested before it is used to sign in.
void CDlgLogin::OnTestButton()
{
    const CShellSettings& s = m_mainWnd->Settings();
    if (!CheckServerFields(s.serverIP, s.serverPort)) {
        Message(true, L"登陆服务器参数不正确");
        return;
    }
    const int type = m_proxyType->GetSelection() < 0 ? 0 : m_proxyType->GetSelection();
    const std::wstring host = TrimBlanks(m_proxyHost->GetValue().ToStdWstring());
    const int port = ProxyPortField();
    if (!CheckProxyFields(type, host, port)) {
        Message(true, L"代理参数不正确");
        return;
    }
    // One test at a time: while a client exists, a further request is ignored.
    if (m_testClient)
        return;
    // This dialog is the client's listener, so success arrives in OnTcpClientNotifyConnected. If
    // no client can be created, the button stays enabled and no timer is started.
    m_testClient = CreateTcpClient(*this, PW2A(s.serverIP), static_cast<std::uint16_t>(s.serverPort), type,
                                   PW2A(host), static_cast<std::uint16_t>(port),
                                   PW2A(m_proxyAccount->GetValue().ToStdWstring()),
                                   PW2A(m_proxyPassword->GetValue().ToStdWstring()));
    if (!m_testClient)
        return;
    m_testButton->Enable(false);
    m_testTimer = m_posts.SetTimer(1000, [this] { OnTestWatchdog(); });
}

// Finds the failed test: the connected notification reports success alone, so a client that has
// closed is noticed by this timer. StopTest is called here because OnTestResult does that just for
// success.
void CDlgLogin::OnTestWatchdog()
{
    if (m_testClient && m_testClient->IsClosed()) {
        StopTest();
        OnTestResult(1);
    }
}

// May be called at any time, also twice: a zero timer and a null client mean there is nothing to
// stop. The timer goes first, so that the watchdog has no released client to look at.
void CDlgLogin::StopTest()
{
    if (m_testTimer != 0) {
        m_posts.KillTimer(m_testTimer);
        m_testTimer = 0;
    }
    if (m_testClient) {
        m_testClient->Release();
        m_testClient = nullptr;
    }
}

// Posted rather than called, because OnTestResult(0) releases the client, which must not happen
// inside the client's own callback.
void CDlgLogin::OnTcpClientNotifyConnected()
{
    m_posts.Post([this] { OnTestResult(0); });
}

// The argument is 0 for success and 1 for failure.
void CDlgLogin::OnTestResult(int failed)
{
    if (!failed)
        StopTest();
    m_mainWnd->ShowTaskbarNotice(failed ? L"连接失败" : L"连接成功");
    m_testButton->Enable(true);
}

void CDlgLogin::SetStatusText(const std::wstring& text)
{
    if (m_status)
        m_status->SetLabel(text);
}

std::wstring CDlgLogin::GetStatusText() const
{
    return m_status ? m_status->GetLabel().ToStdWstring() : std::wstring();
}

// Undoes what Login did to the panel, so that the user can try again.
void CDlgLogin::ResetPanel()
{
    SetStatusText(L"");
    if (m_loginButton)
        m_loginButton->Enable(true);
}

// Used at creation and again after a skin change. A missing control, or one of another class, is
// passed over.
void CDlgLogin::SkinLink(UINT id)
{
    if (auto* link = dynamic_cast<CSkinStatic*>(GetDlgItem(GetClientPanel(), id))) {
        link->SetText(id == IDC_REG_LINK ? L"注册会员" : L"短信群发", kLinkColour, false);
        link->SetHandCursor(true);
    }
}

void CDlgLogin::ApplySkin()
{
    SkinMe(L"CChatDialog");
    wxWindow* client = GetClientPanel();
    // Texts and icons of the skin: a skin change re-labels and re-colours
    // the buttons, which draw with the skin's colours.
    for (UINT id : {IDC_LOGIN, IDC_CANCEL, IDC_SETTINGS, IDC_TEST}) {
        auto* button = dynamic_cast<CIconButton*>(GetDlgItem(client, id));
        if (!button)
            continue;
        // A skin without a text for the button leaves the present label in place.
        const std::wstring text = GetSkinString(id);
        if (!text.empty())
            button->SetText(text.c_str());
        button->SetCoolIcon(id);
        button->SetHandCursor(true);
    }
    for (UINT link : {IDC_REG_LINK, IDC_SMS_LINK})
        SkinLink(link);
    // The flag and the height have to change together, or the next click on the settings button
    // would toggle the wrong way.
    m_proxyAreaOpen = false;
    SetPanelHeight(kClosedHeight);
    client->Refresh();
}

// Without a host in the settings the link does nothing. The paths passed in begin with a slash, so
// the host is joined to them as it is.
void CDlgLogin::OpenWebPage(const std::wstring& path)
{
    const std::wstring host = m_mainWnd->Settings().Ini().ReadString(L"WebHost", L"Url", L"");
    if (host.empty())
        return;
    wxLaunchDefaultBrowser(host + path);
}

// IDOK comes from the Enter handler and shares the path of the sign-in button. True means handled;
// unknown ids go to the base class.
bool CDlgLogin::OnCommand(UINT id, int code)
{
    switch (id) {
    case IDC_SETTINGS: OnSettingsButton(); return true;
    case IDC_LOGIN:
    case IDOK: OnLoginButton(); return true;
    case IDC_CANCEL:
    case IDCANCEL: OnCancelButton(); return true;
    case IDC_TEST: OnTestButton(); return true;
    case IDC_REG_LINK: OpenWebPage(L"/zhuce/"); return true;
    case IDC_SMS_LINK: OpenWebPage(L"/dxqfo/"); return true;
    default: return CSkinDialog::OnCommand(id, code);
    }
}

// Unlike closing, this really ends the dialog. wxWidgets may delete a top-level window some time
// after Destroy(), so the test and the posted calls are stopped before it.
bool CDlgLogin::DestroyWindow()
{
    StopTest();
    m_posts.Cancel();
    return Destroy();
}
