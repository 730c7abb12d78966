/*
 * Lets the signed-in user edit the own profile. The record becomes a CLocalUserProfile, whose
 * fields pass through m_texts to the edits by way of validators and return the same way on OK.
 * OnOK then sends the whole profile to the server and, separately, hands on a changed personal
 * note. The kFields table drives both directions, so controls, texts and profile fields share one
 * index.
 */
#include "im/DlgLocalUser.h"

#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "interfaces/IKVMTC2S.h"

namespace {

// The profile's field for each control, in the controls' order.
struct CLocalField {
    int id;
    const wchar_t* label;
    std::wstring CLocalUserProfile::*field;
};

// The position has a meaning: entry 0 is the password and gets the masked edit, the first
// kBasicFields entries go into the upper box and the other four into the lower. A new entry also
// needs the loop bounds of 13, m_texts and the box heights adjusted.
const CLocalField kFields[] = {
    {CDlgLocalUser::IDC_PASSWORD, L"密码：", &CLocalUserProfile::password},
    {CDlgLocalUser::IDC_NICKNAME, L"真实姓名：", &CLocalUserProfile::nickname},
    {CDlgLocalUser::IDC_THEME, L"个人说明：", &CLocalUserProfile::theme},
    {CDlgLocalUser::IDC_GENDER, L"性别：", &CLocalUserProfile::gender},
    {CDlgLocalUser::IDC_BIRTHDAY, L"出生日期：", &CLocalUserProfile::birthday},
    {CDlgLocalUser::IDC_PROVINCE, L"所在地区：", &CLocalUserProfile::province},
    {CDlgLocalUser::IDC_JOB, L"所属公司：", &CLocalUserProfile::job},
    {CDlgLocalUser::IDC_TITLE, L"职位：", &CLocalUserProfile::title},
    {CDlgLocalUser::IDC_EMAIL, L"电子邮件：", &CLocalUserProfile::email},
    {CDlgLocalUser::IDC_STREETADDR, L"联系地址：", &CLocalUserProfile::streetaddr},
    {CDlgLocalUser::IDC_POSTALCODE, L"邮政编码：", &CLocalUserProfile::postalcode},
    {CDlgLocalUser::IDC_MOBILE, L"手机号码：", &CLocalUserProfile::mobile},
    {CDlgLocalUser::IDC_TELEPHONE, L"固定电话：", &CLocalUserProfile::telephone},
};
constexpr int kBasicFields = 9;
constexpr int kRowHeight = 28;

}  // namespace

CDlgLocalUser::CDlgLocalUser(wxWindow* parent, CLocalUserServices services, const tagUserInfo& own)
    : wxDialog(parent, IDD, L"个人资料设置", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_services(std::move(services)),
      m_own(own),
      m_profile(CLocalUserProfile::FromRecord(own))
{
    SetClientSize(560, 330);
    new wxStaticBox(this, wxID_ANY, L"基本资料", wxPoint(8, 6), wxSize(544, 16 + 5 * kRowHeight));
    new wxStaticBox(this, wxID_ANY, L"联系方式", wxPoint(8, 174), wxSize(544, 16 + 2 * kRowHeight));
    for (int i = 0; i < 13; ++i) {
        m_texts[i] = wxString(m_profile.*kFields[i].field);
        // Two columns, filled row by row. Entry 3 gets row 1, top 26 + 28 = 54 and the right
        // column at 284; entry 10 is the second of the lower box, so row 0, top 194 and again 284.
        const int row = i < kBasicFields ? i / 2 : (i - kBasicFields) / 2;
        const int top = (i < kBasicFields ? 26 : 194) + row * kRowHeight;
        const int left = (i < kBasicFields ? i : i - kBasicFields) % 2 == 0 ? 16 : 284;
        new wxStaticText(this, wxID_ANY, kFields[i].label, wxPoint(left, top + 4), wxSize(76, -1));
        // The validator keeps a pointer to m_texts[i], so that array must stay in place as long as
        // the controls exist. The edit is created empty; TransferDataToWindow fills it.
        new wxTextCtrl(this, kFields[i].id, wxString(), wxPoint(left + 80, top), wxSize(176, 24),
                       i == 0 ? wxTE_PASSWORD : 0, wxGenericValidator(&m_texts[i]));
    }
    auto* ok = new wxButton(this, wxID_OK, L"确定", wxPoint(384, 292), wxSize(76, 26));
    new wxButton(this, wxID_CANCEL, L"取消", wxPoint(468, 292), wxSize(76, 26));
    ok->SetDefault();
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    TransferDataToWindow();
    CentreOnParent();
}

void CDlgLocalUser::OnOK()
{
    // The validators write the edits into m_texts; only after that does the loop below have the
    // typed values to copy.
    TransferDataFromWindow();
    for (int i = 0; i < 13; ++i)
        m_profile.*kFields[i].field = m_texts[i].ToStdWstring();
    // Without a client nothing is sent, yet the note is still handed on and the dialog still
    // closes with OK.
    if (IKVMTC2S* client = m_services.serverClient ? m_services.serverClient() : nullptr) {
        CCmdPacket packet = m_profile.MakeSetInfo(m_own.userid);
        client->SendCmdPacket(packet);
    }
    // Compared with the note in use locally, not with the one in the record the dialog was opened
    // with.
    const std::wstring theme = m_services.localTheme ? m_services.localTheme() : std::wstring();
    if (m_profile.ThemeChanged(theme) && m_services.setTheme)
        m_services.setTheme(m_profile.theme);
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
