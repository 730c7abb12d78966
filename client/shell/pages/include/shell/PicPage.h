#pragma once
// CPicPage: the page "个人图片": the user's own picture, chosen from the
// pictures of the application's "pics" folder, with a preview. The size
// check and the hand-over to the message manager are CPictureSettings'.
//
// Threads: user-interface thread.
#include <string>

#include "shell/PictureSettings.h"
#include "uibase/PropertyPage.h"

class CListBoxST;
class CPicStatic;

class CPicPage : public CPropertyPage {
public:
    enum : UINT { IDD = 1005, IDC_BROWSE = 196, IDC_PICTURES = 1006, IDC_DELETE = 1008, IDC_PREVIEW = 1009 };

    // picturesFolder: where the list's pictures live; empty for the
    // application's "pics" folder.
    CPicPage(UINT iconId, IShellPageOwner& owner, std::wstring picturesFolder = std::wstring());
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;

    void OnDelete();
    CListBoxST* PictureList() const { return m_list; }
    CPicStatic* Preview() const { return m_preview; }
    CPictureSettings& Model() { return m_model; }

private:
    // The list's selection report (lParam of the original message).
    void OnPictureSelected(const struct CPictureEntry* entry);

    CPictureSettings m_model;
    std::wstring m_folder;
    CListBoxST* m_list = nullptr;
    CPicStatic* m_preview = nullptr;
};
