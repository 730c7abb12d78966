/*
 * Registration form laid out from three tables of rows. The same tables drive both directions:
 * AddGroup creates a label and an edit for each row, and ReadFields stores each edit's text
 * through the row's member pointer. OnOK submits the result and either lets the dialog close or
 * moves the focus to the field that was refused.
 */
#include "shell/DlgReg.h"

#include "shell/DlgItems.h"

namespace {

// One line of the form. The member pointer says which field of tagRegFields receives the text;
// masked selects a password edit.
struct RegRow {
    UINT id;
    const wchar_t* label;
    std::wstring tagRegFields::*field;
    bool masked;
};

// The row counts of the three tables are written out in OnInitDialog and again in ReadFields. A
// row added here has to be counted in both places, or it is not shown or not read.
const RegRow kRequired[] = {
    {CDlgReg::IDC_ACCOUNT, L"帐号：", &tagRegFields::account, false},
    {CDlgReg::IDC_PASSWORD, L"密码：", &tagRegFields::password, true},
    {CDlgReg::IDC_CONFIRM, L"密码确认：", &tagRegFields::confirm, true},
};
const RegRow kBasic[] = {
    {CDlgReg::IDC_NICKNAME, L"真实姓名：", &tagRegFields::nickname, false},
    {CDlgReg::IDC_GENDER, L"性别：", &tagRegFields::gender, false},
    {CDlgReg::IDC_BIRTHDAY, L"出生日期：", &tagRegFields::birthday, false},
    {CDlgReg::IDC_PROVINCE, L"所在地区：", &tagRegFields::province, false},
    {CDlgReg::IDC_JOB, L"所属公司：", &tagRegFields::job, false},
    {CDlgReg::IDC_TITLE, L"职位：", &tagRegFields::title, false},
};
const RegRow kContact[] = {
    {CDlgReg::IDC_EMAIL, L"电子邮件：", &tagRegFields::email, false},
    {CDlgReg::IDC_STREETADDR, L"联系地址：", &tagRegFields::streetaddr, false},
    {CDlgReg::IDC_POSTALCODE, L"邮政编码：", &tagRegFields::postalcode, false},
    {CDlgReg::IDC_MOBILE, L"手机号码：", &tagRegFields::mobile, false},
    {CDlgReg::IDC_TELEPHONE, L"固定电话：", &tagRegFields::telephone, false},
};

constexpr int kWidth = 460;

// One group box with its rows, two rows to a line.
int AddGroup(wxWindow* parent, const wchar_t* title, const RegRow* rows, int count, int top)
{
    // Rounded up, so an odd last row gets a line of its own: 3 rows take 2 lines and a height of
    // 28 + 64 = 92.
    const int lines = (count + 1) / 2;
    const int height = 28 + lines * 32;
    CreateControl(parent, {0, CtlKind::GroupBox, title, CRect(CPoint(8, top), CSize(kWidth - 16, height))});
    for (int i = 0; i < count; ++i) {
        // Even rows go left and odd rows right: row 3 starts at x = 234, one line down, and its
        // edit ends at 440, inside the box that ends at 452.
        const int x = 16 + (i % 2) * 218;
        const int y = top + 24 + (i / 2) * 32;
        CreateControl(parent, {0, CtlKind::Static, rows[i].label, CRect(CPoint(x, y + 4), CSize(78, 20))});
        CreateControl(parent, {rows[i].id, rows[i].masked ? CtlKind::Password : CtlKind::Edit, L"",
                               CRect(CPoint(x + 78, y), CSize(128, 26))});
    }
    // The top for whatever comes next, with a gap of 6.
    return top + height + 6;
}

}  // namespace

CDlgReg::CDlgReg(IShellPageOwner& owner, wxWindow* parent)
    : CSkinDialog(IDD, parent, CSize(kWidth, 424), L"注册账号"), m_form(owner)
{
}

bool CDlgReg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    wxWindow* client = GetClientPanel();
    int top = 8;
    // The tops run 8, 106, 236 and 366, so the buttons stand at 370 and end at 400 within the
    // height of 424.
    top = AddGroup(client, L"必填资料", kRequired, 3, top);
    top = AddGroup(client, L"基本资料", kBasic, 6, top);
    top = AddGroup(client, L"联系方式", kContact, 5, top);
    CreateControls(client, {
        {IDOK, CtlKind::DefButton, L"确定", CRect(CPoint(kWidth - 180, top + 4), CSize(80, 30))},
        {IDCANCEL, CtlKind::Button, L"取消", CRect(CPoint(kWidth - 92, top + 4), CSize(80, 30))},
    });
    GetDlgItem(client, IDC_ACCOUNT)->SetFocus();
    return true;
}

tagRegFields CDlgReg::ReadFields() const
{
    tagRegFields f;
    wxWindow* client = GetClientPanel();
    for (const auto* rows : {static_cast<const RegRow*>(kRequired), static_cast<const RegRow*>(kBasic),
                             static_cast<const RegRow*>(kContact)}) {
        // The table is recognised by its address, as the pointer no longer carries the array's
        // length.
        const int count = rows == kRequired ? 3 : rows == kBasic ? 6 : 5;
        for (int i = 0; i < count; ++i)
            f.*rows[i].field = GetItemText(client, rows[i].id);
    }
    return f;
}

bool CDlgReg::OnOK()
{
    const REG_FIELD field = m_form.Submit(ReadFields());
    // 0 stands for no field to correct; the dialog is then allowed to close.
    UINT focus = 0;
    switch (field) {
    case REG_FIELD::ACCOUNT: focus = IDC_ACCOUNT; break;
    case REG_FIELD::PASSWORD: focus = IDC_PASSWORD; break;
    case REG_FIELD::CONFIRM: focus = IDC_CONFIRM; break;
    case REG_FIELD::NONE: break;
    }
    if (focus) {
        GetDlgItem(GetClientPanel(), focus)->SetFocus();
        return false;
    }
    return true;
}

bool CDlgReg::OnCommand(UINT id, int code)
{
    // A refused form counts as handled here, which keeps the base class from closing the dialog
    // and losing the entries.
    if (id == IDOK && !OnOK())
        return true;
    return CSkinDialog::OnCommand(id, code);
}
