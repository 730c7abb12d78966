/*
 * Edits the three folders for single recordings, meeting recordings and snapshots. Each folder has
 * an edit and a browse button; typing and browsing both mark the model and the page as modified,
 * and OnApply hands the three texts to the model, which decides whether they are accepted.
 */
#include "shell/DlgRecordSetting.h"

#include "shell/DlgItems.h"
#include "uibase/PathDialog.h"

// Gives the chooser as a function, so the page depends only on its contract: true with chosen set,
// or false with chosen untouched when the dialog is cancelled.
FolderChooser DefaultFolderChooser()
{
    return [](wxWindow* parent, const std::wstring& start, std::wstring& chosen) {
        CPathDialog dlg(L"Directory", L"Open directory", start, parent);
        if (dlg.DoModal() != IDOK)
            return false;
        chosen = dlg.GetPathName();
        return true;
    };
}

CDlgRecordSetting::CDlgRecordSetting(UINT iconId, IShellPageOwner& owner, FolderChooser chooser)
    : CPropertyPage(IDD, L"录像设置", CSize(400, 330)), m_model(owner), m_chooser(std::move(chooser))
{
    (void)iconId;
}

bool CDlgRecordSetting::OnInitDialog()
{
    CreateControls(this, {
        {0, CtlKind::Static, L"单路录像保存路径", CRect(CPoint(12, 12), CSize(300, 20))},
        {IDC_KVC, CtlKind::Edit, L"", CRect(CPoint(12, 36), CSize(330, 26))},
        {IDC_BROWSE_KVC, CtlKind::Button, L"...", CRect(CPoint(348, 35), CSize(40, 28))},
        {0, CtlKind::Static, L"会议录像保存路径", CRect(CPoint(12, 76), CSize(300, 20))},
        {IDC_KVR, CtlKind::Edit, L"", CRect(CPoint(12, 100), CSize(330, 26))},
        {IDC_BROWSE_KVR, CtlKind::Button, L"...", CRect(CPoint(348, 99), CSize(40, 28))},
        {0, CtlKind::Static, L"拍照保存路径", CRect(CPoint(12, 140), CSize(300, 20))},
        {IDC_GRAB, CtlKind::Edit, L"", CRect(CPoint(12, 164), CSize(330, 26))},
        {IDC_BROWSE_GRAB, CtlKind::Button, L"...", CRect(CPoint(348, 163), CSize(40, 28))},
    });
    // Filled before the text handlers are bound below, so that opening the page does not mark it
    // as modified.
    const tagRecordFolders f = m_model.Load();
    SetItemText(this, IDC_KVC, f.kvc);
    SetItemText(this, IDC_KVR, f.kvr);
    SetItemText(this, IDC_GRAB, f.localGrab);
    for (auto [button, edit] : {std::pair{IDC_BROWSE_KVC, IDC_KVC}, std::pair{IDC_BROWSE_KVR, IDC_KVR},
                                std::pair{IDC_BROWSE_GRAB, IDC_GRAB}}) {
        // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
        const UINT e = edit;
        GetDlgItem(this, button)->Bind(wxEVT_BUTTON, [this, e](wxCommandEvent&) { OnBrowse(e); });
        GetDlgItem(this, edit)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            m_model.MarkModified();
            SetModified(true);
        });
    }
    return true;
}

void CDlgRecordSetting::OnBrowse(UINT editId)
{
    std::wstring chosen;
    // The present text is where the dialog starts. On cancel the edit and the modified marks stay
    // as they were.
    if (!m_chooser(this, GetItemText(this, editId), chosen))
        return;
    SetItemText(this, editId, chosen);
    m_model.MarkModified();
    SetModified(true);
}

bool CDlgRecordSetting::OnApply()
{
    // The order must match the members of tagRecordFolders: kvc, kvr, localGrab.
    return m_model.Apply({GetItemText(this, IDC_KVC), GetItemText(this, IDC_KVR), GetItemText(this, IDC_GRAB)});
}
