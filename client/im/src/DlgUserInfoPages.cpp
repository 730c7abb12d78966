/*
 * Builds and fills three read-only pages about one user: base data with a small picture, contact
 * data, and a large picture. Two constant tables place the text fields, and the constructors of
 * the text pages walk their table and keep the created controls in a map by control id. Their Fill
 * methods get texts from CUserInfoFields keyed by the same ids, so the ids are what links data to
 * layout. The picture paths come from callbacks in CUserPictureSource, which may be unset.
 */
#include "im/DlgUserInfoPages.h"

#include <wx/textctrl.h>

#include "im/ContactDialogSupport.h"
#include "im/UserInfoFields.h"
#include "shell/DlgImage.h"

namespace {

using F = CUserInfoFields;

// One cell in a grid of two columns; Place turns column and row into pixels.
struct CFieldPlace {
    int id;
    const wchar_t* label;
    int column;  // 0 left, 1 right
    int row;
};

// Page 274 below its picture; the domain (135) stays hidden.
const CFieldPlace kBase[] = {
    {F::IDC_USERNAME, L"帐号：", 0, 0},
    {F::IDC_NICKNAME, L"真实姓名：", 1, 0},
    {F::IDC_THEME, L"业务说明：", 0, 1},
    {F::IDC_GENDER, L"性        别：", 1, 1},
    {F::IDC_PROVINCE, L"所在地区：", 0, 2},
    {F::IDC_BIRTHDAY, L"出生日期：", 1, 2},
    {F::IDC_JOB, L"所属公司：", 0, 3},
    {F::IDC_TITLE, L"职        位：", 1, 3},
    {F::IDC_EMAIL, L"电子邮件：", 0, 4},
    {F::IDC_DOMAIN, L"地        址：", 1, 4},
    {F::IDC_DEPART, L"部        门：", 0, 5},
    {F::IDC_VERSION, L"版        本：", 1, 5},
    {F::IDC_ONLINE_DAYS, L"累计在线时间：", 0, 6},
    {F::IDC_ONLINE_TODAY, L"今日在线时间：", 1, 6},
};

const CFieldPlace kContact[] = {
    {F::IDC_USERNAME, L"真实姓名：", 0, 0},   {F::IDC_STREETADDR, L"联系地址：", 1, 0},
    {F::IDC_POSTALCODE, L"邮政编码：", 0, 1}, {F::IDC_EMAIL, L"电子邮件：", 1, 1},
    {F::IDC_MOBILE, L"手机号码：", 0, 2},     {F::IDC_TELEPHONE, L"固定电话：", 1, 2},
    {F::IDC_FAX, L"传真号码：", 0, 3},        {F::IDC_LOCATION, L"当前位置：", 1, 3},
};

constexpr int kRow = 30;

wxTextCtrl* Place(wxWindow* parent, const CFieldPlace& f, int top, wxWindow** label)
{
    // Columns are 200 pixels apart and rows kRow apart: column 1, row 2 with top 60 lands at x
    // 208, y 120.
    return AddReadOnlyField(parent, f.id, f.label, 8 + f.column * 200, top + f.row * kRow, 96, 92, label);
}

// Uses find instead of operator[], so an unknown id gives null and adds no empty entry to the map.
wxTextCtrl* Find(const std::map<int, wxTextCtrl*>& fields, int id)
{
    const auto it = fields.find(id);
    return it == fields.end() ? nullptr : it->second;
}

// A text without a control is skipped, and a control without a text keeps what it showed before.
// ChangeValue sets the text without sending a text event.
void Write(std::map<int, wxTextCtrl*>& fields, const std::map<int, std::wstring>& texts)
{
    for (const auto& [id, text] : texts)
        if (wxTextCtrl* edit = Find(fields, id))
            edit->ChangeValue(wxString(text));
}

}  // namespace

CDlgUserBaseInfo::CDlgUserBaseInfo(wxWindow* parent, const CUserPictureSource& pictures)
    : wxPanel(parent, IDD), m_pictures(pictures)
{
    m_image = new CDlgImage(this, wxPoint(8, 6), wxSize(50, 46));
    m_image->SetId(CDlgImage::IDD);
    for (const CFieldPlace& f : kBase) {
        // Place hands the caption window back here, because two of the fields need their caption
        // hidden or switched together with the edit.
        wxWindow* label = nullptr;
        m_fields[f.id] = Place(this, f, 60, &label);
        if (f.id == F::IDC_EMAIL) {
            m_emailLabel = label;
            label->SetId(F::IDC_EMAIL_LABEL);
        }
        if (f.id == F::IDC_DOMAIN) {
            label->Hide();
            m_fields[f.id]->Hide();
        }
    }
}

void CDlgUserBaseInfo::Fill(const tagUserInfo& user)
{
    const std::wstring path = m_pictures.request ? m_pictures.request(user.userid) : std::wstring();
    m_picturePath = LoadPictureOrDefault(*m_image, path, m_pictures.appFolder);
    std::map<int, std::wstring> texts = CUserInfoFields::BaseInfo(user);
    texts.erase(F::IDC_DOMAIN);  // never shown
    Write(m_fields, texts);
    // Set both ways on each call, since the page can be filled again: a user whose address is
    // hidden must not leave it hidden for the next one.
    const bool email = CUserInfoFields::ShowEmail(user);
    m_fields[F::IDC_EMAIL]->Show(email);
    m_emailLabel->Show(email);
}

wxTextCtrl* CDlgUserBaseInfo::Field(int id) const
{
    return Find(m_fields, id);
}

CDlgUserContact::CDlgUserContact(wxWindow* parent) : wxPanel(parent, IDD)
{
    for (const CFieldPlace& f : kContact)
        m_fields[f.id] = Place(this, f, 10, nullptr);
}

void CDlgUserContact::Fill(const tagUserInfo& user)
{
    Write(m_fields, CUserInfoFields::Contact(user));
}

wxTextCtrl* CDlgUserContact::Field(int id) const
{
    return Find(m_fields, id);
}

CDlgUserPicture::CDlgUserPicture(wxWindow* parent, const CUserPictureSource& pictures)
    : wxPanel(parent, IDD), m_pictures(pictures)
{
    m_image = new CDlgImage(this, wxPoint(25, 24), wxSize(176, 144));
    m_image->SetId(CDlgImage::IDD);
}

void CDlgUserPicture::Fill(const tagUserInfo& user)
{
    const std::wstring path = m_pictures.cached ? m_pictures.cached(user.userid) : std::wstring();
    m_picturePath = LoadPictureOrDefault(*m_image, path, m_pictures.appFolder);
}
