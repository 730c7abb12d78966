/*
 * Settings page for two folders, one for received files and one for shared files. The edit boxes
 * are filled from the model at set-up, typing or choosing a folder marks both the model and the
 * page as modified, and OnApply hands both texts to the model together.
 */
#include "shell/PageFile.h"

#include "shell/DlgItems.h"

CPageFile::CPageFile(UINT iconId, IShellPageOwner& owner, FolderChooser chooser)
    : CPropertyPage(IDD, L"文件设置", CSize(400, 330)), m_model(owner), m_chooser(std::move(chooser))
{
    (void)iconId;
}

bool CPageFile::OnInitDialog()
{
    CreateControls(this, {
        {0, CtlKind::GroupBox, L"文件传输", CRect(CPoint(6, 4), CSize(388, 96))},
        {0, CtlKind::Static, L"将收到来自其他人的文件放入到此文件夹中:", CRect(CPoint(16, 28), CSize(360, 20))},
        {IDC_RECEIVE, CtlKind::Edit, L"", CRect(CPoint(16, 56), CSize(270, 26))},
        {IDC_CHANGE_RECEIVE, CtlKind::Button, L"更改(&C)", CRect(CPoint(294, 55), CSize(90, 28))},
        {0, CtlKind::GroupBox, L"文件共享", CRect(CPoint(6, 108), CSize(388, 96))},
        {0, CtlKind::Static, L"将文件共享的文件放入到此文件夹中:", CRect(CPoint(16, 132), CSize(360, 20))},
        {IDC_SHARE, CtlKind::Edit, L"", CRect(CPoint(16, 160), CSize(270, 26))},
        {IDC_CHANGE_SHARE, CtlKind::Button, L"更改(&C)", CRect(CPoint(294, 159), CSize(90, 28))},
    });
    // The boxes are filled before the text handlers are bound below, so showing the stored folders
    // does not count as an edit.
    const tagFileFolders f = m_model.Load();
    SetItemText(this, IDC_RECEIVE, f.receive);
    SetItemText(this, IDC_SHARE, f.share);
    for (auto [button, edit] : {std::pair{IDC_CHANGE_RECEIVE, IDC_RECEIVE}, std::pair{IDC_CHANGE_SHARE, IDC_SHARE}}) {
        // A plain copy for the lambda to capture, because C++17 does not allow capturing a
        // structured binding.
        const UINT e = edit;
        GetDlgItem(this, button)->Bind(wxEVT_BUTTON, [this, e](wxCommandEvent&) { OnChange(e); });
        GetDlgItem(this, edit)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            m_model.MarkModified();
            SetModified(true);
        });
    }
    return true;
}

void CPageFile::OnChange(UINT editId)
{
    std::wstring chosen;
    // The chooser gets the folder now in the box; when it returns false, nothing is changed or
    // marked.
    if (!m_chooser(this, GetItemText(this, editId), chosen))
        return;
    m_model.MarkModified();
    SetModified(true);
    SetItemText(this, editId, chosen);
}

bool CPageFile::OnApply()
{
    return m_model.Apply({GetItemText(this, IDC_RECEIVE), GetItemText(this, IDC_SHARE)});
}
