/*
 * Lets the user choose a personal picture from a list and see a preview of it. The list reports
 * its selection through EVT_PICTURELIST_SELECT; OnPictureSelected puts the picture's name in the
 * model and its image in the preview, and OnApply has the model pass the choice to the owner.
 */
#include "shell/PicPage.h"

#include <wx/button.h>

#include "shell/DlgItems.h"
#include "uibase/ListBoxST.h"
#include "uibase/PicStatic.h"
#include "uibase/TreePropSheet.h"

// With no folder given, the pictures come from pics/ below the application folder.
CPicPage::CPicPage(UINT iconId, IShellPageOwner& owner, std::wstring picturesFolder)
    : CPropertyPage(IDD, L"个人图片", CSize(400, 330)),
      m_model(owner),
      m_folder(picturesFolder.empty() ? owner.Settings().AppFolder() + L"pics/" : std::move(picturesFolder))
{
    (void)iconId;
}

bool CPicPage::OnInitDialog()
{
    CreateControls(this, {
                             {0, CtlKind::Static, L"选择一张图片，其他人可以在他们的即时消息对话中看到该图片。",
                              CRect(CPoint(12, 10), CSize(376, 40))},
                             {0, CtlKind::Static, L"预览代表您的图片：", CRect(CPoint(232, 56), CSize(150, 20))},
                             {IDC_BROWSE, CtlKind::Button, L"浏览(&B)...", CRect(CPoint(232, 192), CSize(100, 28))},
                             {IDC_DELETE, CtlKind::Button, L"删除(&R)", CRect(CPoint(232, 226), CSize(100, 28))},
                         });
    m_list = new CListBoxST(this, IDC_PICTURES, CRect(CPoint(12, 56), CSize(208, 260)));
    m_preview = new CPicStatic(this, IDC_PREVIEW, CRect(CPoint(232, 80), CSize(96, 96)));
    m_list->InitListBox(m_folder);
    m_list->AddStringFromPictureList();
    m_preview->ResizeImg();
    // Bound before OnLbnSelchange is called below, so that a report of the first selection reaches
    // the page.
    Bind(EVT_PICTURELIST_SELECT,
         [this](wxCommandEvent& ev) { OnPictureSelected(static_cast<const CPictureEntry*>(ev.GetClientData())); });
    GetDlgItem(this, IDC_BROWSE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_list->OnPictureBrowser(); });
    GetDlgItem(this, IDC_DELETE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
    if (m_list->GetCount() > 0)
        m_list->SetSelection(0);
    // In wxWidgets, setting a list box selection from code sends no event, so the change routine
    // is called by hand, for an empty list as well.
    m_list->OnLbnSelchange();
    return true;
}

void CPicPage::OnPictureSelected(const CPictureEntry* entry)
{
    // No entry means no choice: the empty name makes the model's Apply give the owner an empty
    // path. An entry whose image is not usable still sets its name, but the preview is cleared.
    if (entry) {
        m_model.SetPictureName(entry->fileName);
        wxImage image;
        if (entry->picture && entry->picture->IsOk())
            image = entry->picture->Image();
        if (image.IsOk())
            m_preview->SetImage(image);
        else
            m_preview->ClearImage();
    } else {
        m_model.SetPictureName(std::wstring());
        m_preview->ClearImage();
    }
    m_preview->Render();
    SetModified(true);
}

void CPicPage::OnDelete()
{
    m_list->DeleteStringFromPictureList();
    if (m_list->GetCount() > 0)
        m_list->SetSelection(0);
    m_list->OnLbnSelchange();
}

// Sets the Apply button from this page's own model each time the page is shown.
bool CPicPage::OnSetActive()
{
    if (TreePropSheet::CTreePropSheet* sheet = GetSheet())
        if (wxWindow* apply = sheet->GetApplyButton())
            apply->Enable(m_model.IsModified());
    return true;
}

// Returns false when the picture is too large or the owner refuses it; the model then stays
// modified.
bool CPicPage::OnApply()
{
    return m_model.Apply();
}
