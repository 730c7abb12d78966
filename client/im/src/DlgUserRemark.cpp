/*
 * Panel for viewing and editing the notes kept about one user. One table ties each text control to
 * a member of CUserRemark, and the constructor, ShowRemark and Typed all loop over it. The panel
 * only moves text between the controls and m_editor, which decides whether a remark is to be shown
 * or saved.
 */
#include "im/DlgUserRemark.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The member pointer lets one loop read and write different strings through remark.*field.
struct CRemarkControl {
    int id;
    const wchar_t* label;
    std::wstring CUserRemark::*field;
};

// The order decides the place on screen, as the constructor counts the entries from 0: entry 3
// lands in the right column at y 40.
const CRemarkControl kControls[] = {
    {CDlgUserRemark::IDC_REMARK_NAME, L"备  注  名：", &CUserRemark::remarkName},
    {CDlgUserRemark::IDC_BIRTHDAY, L"出生年月：", &CUserRemark::birthday},
    {CDlgUserRemark::IDC_MOBILE, L"手机号码：", &CUserRemark::mobile},
    {CDlgUserRemark::IDC_TEL, L"固定电话：", &CUserRemark::tel},
    {CDlgUserRemark::IDC_EMAIL, L"电子信箱：", &CUserRemark::email},
    {CDlgUserRemark::IDC_ADDRESS, L"联系地址：", &CUserRemark::address},
    {CDlgUserRemark::IDC_POSTCODE, L"邮政编码：", &CUserRemark::postCode},
    {CDlgUserRemark::IDC_REMARK, L"备        注：", &CUserRemark::userRemark},
};

}  // namespace

CDlgUserRemark::CDlgUserRemark(wxWindow* parent, IRemarkRequests& requests, const std::wstring& appFolder,
                               std::uint32_t ownUserId, InformUser inform)
    : wxPanel(parent, IDD), m_editor(requests, appFolder, ownUserId), m_inform(std::move(inform))
{
    int i = 0;
    for (const CRemarkControl& c : kControls) {
        const bool multiLine = c.id == IDC_REMARK;
        const int left = multiLine ? 8 : 8 + (i % 2) * 200;
        const int top = 10 + (i / 2) * 30;
        new wxStaticText(this, wxID_ANY, c.label, wxPoint(left, top + 4), wxSize(76, -1));
        m_fields[c.id] =
            new wxTextCtrl(this, c.id, wxString(), wxPoint(left + 80, top),
                           multiLine ? wxSize(304, 60) : wxSize(112, 24), multiLine ? wxTE_MULTILINE | wxVSCROLL : 0);
        ++i;
    }
    auto* save = new wxButton(this, IDC_SAVE, L"保存", wxPoint(316, 206), wxSize(76, 26));
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
}

// The controls change only when the editor reports something to show; otherwise they keep their
// text.
void CDlgUserRemark::Fill(const tagUserInfo& user)
{
    if (m_editor.Fill(user))
        ShowRemark(m_editor.Shown());
}

void CDlgUserRemark::OnMemo(std::uint32_t userid, const CCmdPacket& packet)
{
    if (m_editor.OnMemo(userid, packet))
        ShowRemark(m_editor.Shown());
}

void CDlgUserRemark::OnSave()
{
    // Save stands first so that it runs even without a callback, and the message appears only
    // after it returned true.
    if (m_editor.Save(Typed()) && m_inform)
        m_inform(L"资料保存成功");
}

wxTextCtrl* CDlgUserRemark::Field(int id) const
{
    const auto it = m_fields.find(id);
    return it == m_fields.end() ? nullptr : it->second;
}

// at() relies on the constructor having made a control for each table entry.
void CDlgUserRemark::ShowRemark(const CUserRemark& remark)
{
    for (const CRemarkControl& c : kControls)
        m_fields.at(c.id)->ChangeValue(wxString(remark.*c.field));
}

// Starts from a fresh CUserRemark, so a member without a table entry keeps its default value.
CUserRemark CDlgUserRemark::Typed() const
{
    CUserRemark r;
    for (const CRemarkControl& c : kControls)
        r.*c.field = m_fields.at(c.id)->GetValue().ToStdWstring();
    return r;
}
