#pragma once
// CPageFile: the page "文件设置": the folders for received and shared files.
// Typing in an edit marks the page as the folder dialog does, so that a
// typed folder is stored too. The checks are CFileFolderSettings'.
//
// Threads: user-interface thread.
#include "shell/DlgRecordSetting.h"
#include "shell/FolderSettings.h"
#include "uibase/PropertyPage.h"

class CPageFile : public CPropertyPage {
public:
    enum : UINT { IDD = 1002, IDC_CHANGE_RECEIVE = 206, IDC_CHANGE_SHARE = 207, IDC_RECEIVE = 1003, IDC_SHARE = 1004 };

    CPageFile(UINT iconId, IShellPageOwner& owner, FolderChooser chooser = DefaultFolderChooser());
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnChange(UINT editId);
    CFileFolderSettings& Model() { return m_model; }

private:
    CFileFolderSettings m_model;
    FolderChooser m_chooser;
};
