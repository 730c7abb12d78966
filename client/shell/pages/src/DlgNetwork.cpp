/*
 * Edits the server, proxy and transfer mode settings and lets the user try a connection with them
 * before applying. OnInitDialog builds the controls, fills them from the model and only then binds
 * the change handlers. Later edits mark both the model and the page as modified. Apply and the
 * connection test both work from ReadFields, so the test uses what is typed now, not what is
 * stored. A test runs beside the page and comes back through OnTestResult, which frees the test
 * button again.
 */
#include "shell/DlgNetwork.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "shell/DlgItems.h"

namespace {

// The position in this list is the proxy type itself: OnInitDialog selects by the stored type and
// ReadFields returns the selected index. A reordered or inserted entry would change the meaning of
// stored settings.
const wchar_t* const kProxyTypes[] = {L"不使用代理服务器", L"HTTP 代理服务器", L"SOCK5 代理服务器", L"HTTP Tunnel"};

// The three radio buttons of each medium: TCP, UDP, AUTO.
constexpr UINT kRadios[3][3] = {
    {CDlgNetwork::IDC_AUDIO_TCP, CDlgNetwork::IDC_AUDIO_UDP, CDlgNetwork::IDC_AUDIO_AUTO},
    {CDlgNetwork::IDC_VIDEO_TCP, CDlgNetwork::IDC_VIDEO_UDP, CDlgNetwork::IDC_VIDEO_AUTO},
    {CDlgNetwork::IDC_DATA_TCP, CDlgNetwork::IDC_DATA_UDP, CDlgNetwork::IDC_DATA_AUTO},
};
// These four follow the proxy type: they are enabled or disabled together when the page opens and
// whenever the type changes.
constexpr UINT kProxyEdits[] = {CDlgNetwork::IDC_PROXY_IP, CDlgNetwork::IDC_PROXY_PORT,
                                CDlgNetwork::IDC_PROXY_ACCOUNT, CDlgNetwork::IDC_PROXY_PASSWORD};

// Reads one medium's group back as a mode. The hidden fourth button is not looked at: when it
// holds the check, none of the three does and the result is MT_NONE.
int ModeOf(const wxWindow* page, const UINT (&radios)[3])
{
    if (IsItemChecked(page, radios[0]))
        return MT_TCP;
    if (IsItemChecked(page, radios[1]))
        return MT_UDP;
    if (IsItemChecked(page, radios[2]))
        return MT_AUTO;
    return MT_NONE;
}

// Counterpart of ModeOf. A mode other than the three checks the hidden button, so the page shows
// no choice, and ModeOf then reads it back as MT_NONE whatever the stored number was.
void ShowMode(const wxWindow* page, const UINT (&radios)[3], wxRadioButton* none, int mode)
{
    switch (mode) {
    case MT_TCP: CheckItem(page, radios[0], true); break;
    case MT_UDP: CheckItem(page, radios[1], true); break;
    case MT_AUTO: CheckItem(page, radios[2], true); break;
    default: none->SetValue(true); break;
    }
}

std::wstring NumberText(int value)
{
    return std::to_wstring(value);
}

}  // namespace

CDlgNetwork::CDlgNetwork(UINT iconId, IShellPageOwner& owner, CConnectionTest::ClientFactory factory)
    : CPropertyPage(IDD, L"网络设置", CSize(400, 330)), m_owner(owner), m_model(owner), m_factory(std::move(factory))
{
    (void)iconId;
}

CDlgNetwork::~CDlgNetwork()
{
    // A test still running is released; its outcome is not shown.
    m_test.reset();
}

bool CDlgNetwork::OnInitDialog()
{
    CreateControls(this, {
        {0, CtlKind::GroupBox, L"登陆参数设置", CRect(CPoint(6, 4), CSize(388, 84))},
        {0, CtlKind::Static, L"服务器地址：", CRect(CPoint(16, 28), CSize(84, 20))},
        {IDC_SERVER_IP, CtlKind::Edit, L"", CRect(CPoint(100, 24), CSize(150, 26))},
        {0, CtlKind::Static, L"端口：", CRect(CPoint(258, 28), CSize(44, 20))},
        {IDC_SERVER_PORT, CtlKind::Edit, L"", CRect(CPoint(302, 24), CSize(82, 26))},
        {0, CtlKind::Static, L"断线重连间隔（秒）：", CRect(CPoint(16, 60), CSize(150, 20))},
        {IDC_RECONNECT, CtlKind::Edit, L"", CRect(CPoint(166, 56), CSize(60, 26))},
        {IDC_TEST, CtlKind::Button, L"连接测试", CRect(CPoint(302, 56), CSize(82, 28))},
        {0, CtlKind::GroupBox, L"代理设置", CRect(CPoint(6, 92), CSize(388, 122))},
        {0, CtlKind::Static, L"类型：", CRect(CPoint(16, 116), CSize(44, 20))},
        {0, CtlKind::Static, L"地址：", CRect(CPoint(16, 150), CSize(44, 20))},
        {IDC_PROXY_IP, CtlKind::Edit, L"", CRect(CPoint(60, 146), CSize(190, 26))},
        {0, CtlKind::Static, L"端口：", CRect(CPoint(258, 150), CSize(44, 20))},
        {IDC_PROXY_PORT, CtlKind::Edit, L"", CRect(CPoint(302, 146), CSize(82, 26))},
        {0, CtlKind::Static, L"帐号：", CRect(CPoint(16, 184), CSize(44, 20))},
        {IDC_PROXY_ACCOUNT, CtlKind::Edit, L"", CRect(CPoint(60, 180), CSize(140, 26))},
        {0, CtlKind::Static, L"密码：", CRect(CPoint(208, 184), CSize(44, 20))},
        {IDC_PROXY_PASSWORD, CtlKind::Password, L"", CRect(CPoint(252, 180), CSize(132, 26))},
        {0, CtlKind::GroupBox, L"传输模式", CRect(CPoint(6, 218), CSize(388, 106))},
        {0, CtlKind::Static, L"音频：", CRect(CPoint(16, 242), CSize(50, 20))},
        {0, CtlKind::Static, L"视频：", CRect(CPoint(16, 268), CSize(50, 20))},
        {0, CtlKind::Static, L"数据：", CRect(CPoint(16, 294), CSize(50, 20))},
    });
    auto* type = new wxChoice(this, IDC_PROXY_TYPE, wxPoint(60, 112), wxSize(190, 28));
    for (const wchar_t* t : kProxyTypes)
        type->Append(t);
    // The three buttons of a medium are one group. A fourth, hidden button
    // of the group stands for "none checked", which a stored mode outside
    // the three shows: the toolkit cannot uncheck a group's last button.
    const wchar_t* const names[3] = {L"TCP", L"UDP", L"AUTO"};
    // Creation order makes the groups: wxRB_GROUP on the first button opens one, and the hidden
    // button, made last without the flag, still belongs to it. Rows are 26 apart and columns 100,
    // so the AUTO button of the video row (m = 1, k = 2) sits at x = 270, y = 266.
    for (int m = 0; m < 3; ++m) {
        for (int k = 0; k < 3; ++k)
            new wxRadioButton(this, static_cast<int>(kRadios[m][k]), names[k], wxPoint(70 + 100 * k, 240 + 26 * m),
                              wxSize(90, 22), k == 0 ? wxRB_GROUP : 0);
        // Kept in m_noMode because it has no id of its own by which to look it up.
        m_noMode[m] = new wxRadioButton(this, wxID_ANY, L"", wxPoint(0, 0), wxSize(1, 1));
        m_noMode[m]->Hide();
    }
    auto* reconnect = static_cast<wxTextCtrl*>(GetDlgItem(this, IDC_RECONNECT));
    // With the digit filter below, typing is held to 0 to 999 or an empty field.
    reconnect->SetMaxLength(3);
    reconnect->SetValidator(wxTextValidator(wxFILTER_DIGITS));

    // The fields are filled before any handler is bound, so that showing the stored values does
    // not mark the page as modified.
    const tagNetworkFields f = m_model.Load();
    SetItemText(this, IDC_SERVER_IP, f.serverIP);
    SetItemText(this, IDC_SERVER_PORT, NumberText(f.serverPort));
    SetItemText(this, IDC_RECONNECT, NumberText(f.reconnectInterval));
    SetItemText(this, IDC_PROXY_IP, f.proxyServerIP);
    SetItemText(this, IDC_PROXY_PORT, NumberText(f.proxyPort));
    SetItemText(this, IDC_PROXY_ACCOUNT, f.proxyAccount);
    SetItemText(this, IDC_PROXY_PASSWORD, f.proxyPassword);
    // The stored type is used directly as an index into kProxyTypes.
    type->SetSelection(f.proxyType);
    for (UINT id : kProxyEdits)
        EnableItem(this, id, ProxyEditsEnabled(f.proxyType));
    ShowMode(this, kRadios[0], m_noMode[0], f.audioMode);
    ShowMode(this, kRadios[1], m_noMode[1], f.videoMode);
    ShowMode(this, kRadios[2], m_noMode[2], f.dataMode);

    for (UINT id : {IDC_SERVER_IP, IDC_SERVER_PORT, IDC_PROXY_IP, IDC_PROXY_PORT, IDC_PROXY_ACCOUNT, IDC_PROXY_PASSWORD})
        GetDlgItem(this, id)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnChanged(); });
    // The interval alone marks the page too: a value typed there would
    // otherwise be dropped unless another field changed.
    reconnect->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnChanged(); });
    type->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnProxyTypeChanged(); });
    // The id is captured by value for each button, so one handler serves all nine. The hidden
    // buttons are not bound, as the user cannot reach them.
    for (const auto& medium : kRadios)
        for (UINT id : medium)
            GetDlgItem(this, id)->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { OnRadio(id); });
    GetDlgItem(this, IDC_TEST)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTest(); });
    return true;
}

// Collects the page as it stands, without judging it; checks are left to the model. Disabled proxy
// edits are read as well, so choosing a type without a proxy does not by itself blank the address
// or account.
tagNetworkFields CDlgNetwork::ReadFields() const
{
    tagNetworkFields f;
    f.serverIP = GetItemText(this, IDC_SERVER_IP);
    f.serverPort = ParseNumberField(GetItemText(this, IDC_SERVER_PORT));
    f.reconnectInterval = ParseNumberField(GetItemText(this, IDC_RECONNECT));
    auto* type = static_cast<wxChoice*>(GetDlgItem(this, IDC_PROXY_TYPE));
    // wxChoice reports -1 when nothing is selected, which counts as no proxy.
    f.proxyType = type && type->GetSelection() >= 0 ? type->GetSelection() : PROXY_NONE;
    f.proxyServerIP = GetItemText(this, IDC_PROXY_IP);
    f.proxyPort = ParseNumberField(GetItemText(this, IDC_PROXY_PORT));
    f.proxyAccount = GetItemText(this, IDC_PROXY_ACCOUNT);
    f.proxyPassword = GetItemText(this, IDC_PROXY_PASSWORD);
    f.audioMode = ModeOf(this, kRadios[0]);
    f.videoMode = ModeOf(this, kRadios[1]);
    f.dataMode = ModeOf(this, kRadios[2]);
    return f;
}

void CDlgNetwork::OnChanged()
{
    // Two separate marks: one in the model, one on the property page.
    m_model.MarkModified();
    SetModified(true);
}

// Only the enabled state of the proxy edits changes here; their text stays, so switching back
// brings the earlier entries into use again.
void CDlgNetwork::OnProxyTypeChanged()
{
    const int type = ReadFields().proxyType;
    for (UINT id : kProxyEdits)
        EnableItem(this, id, ProxyEditsEnabled(type));
    OnChanged();
}

void CDlgNetwork::OnRadio(UINT id)
{
    CheckItem(this, id, true);
    OnChanged();
}

bool CDlgNetwork::OnApply()
{
    return m_model.Apply(ReadFields());
}

void CDlgNetwork::OnTest()
{
    // A single snapshot is both checked and tested, so the test cannot run with values that the
    // check has not seen.
    const tagNetworkFields f = ReadFields();
    if (!m_model.CheckForTest(f))
        return;
    // Made on the first test and reused after that. The factory is copied, not moved, so m_factory
    // stays valid.
    if (!m_test)
        m_test = std::make_unique<CConnectionTest>(
            m_owner.Loop(), [this](bool connected) { OnTestResult(connected); }, m_factory);
    switch (m_test->Start(f)) {
    case CConnectionTest::START::STARTED:
        // The button stays disabled while the test runs; OnTestResult enables it again. In the
        // other cases no result will follow from this call, so the button must not be disabled
        // there.
        EnableItem(this, IDC_TEST, false);
        break;
    case CConnectionTest::START::TUNNEL_UNSUPPORTED:
        m_owner.ShowTaskbarNotice(CConnectionTest::TunnelText());
        break;
    case CConnectionTest::START::ALREADY_RUNNING:
    case CConnectionTest::START::NOT_CREATED:
        break;
    }
}

// Called by the test after it has released its client, so the enabled button can start a new run
// at once.
void CDlgNetwork::OnTestResult(bool connected)
{
    m_owner.ShowTaskbarNotice(CConnectionTest::ResultText(connected));
    EnableItem(this, IDC_TEST, true);
}
