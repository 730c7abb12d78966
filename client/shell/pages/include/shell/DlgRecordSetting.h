#pragma once
// CDlgRecordSetting: the page "录像设置": the folders for session recordings,
// vodozad recordings and snapshots. The checks are CRecordFolderSettings'.
//
// Threads: user-interface thread.
#include <functional>
#include <string>

#include "shell/FolderSettings.h"
#include "uibase/PropertyPage.h"

// Runs the folder dialog from a start folder; false when cancelled. The
// option pages use KVUIBase's folder dialog unless a test gives its own.
using FolderChooser = std::function<bool(wxWindow* parent, const std::wstring& start, std::wstring& chosen)>;
FolderChooser DefaultFolderChooser();

class CDlgRecordSetting : public CPropertyPage {
public:
    enum : UINT {
        IDD = 150,
        IDC_BROWSE_KVC = 1000,
        IDC_BROWSE_KVR = 1001,
        IDC_BROWSE_GRAB = 1002,
        IDC_KVC = 1005,
        IDC_KVR = 1006,
        IDC_GRAB = 1007,
    };

    CDlgRecordSetting(UINT iconId, IShellPageOwner& owner, FolderChooser chooser = DefaultFolderChooser());
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnBrowse(UINT editId);
    CRecordFolderSettings& Model() { return m_model; }

private:
    CRecordFolderSettings m_model;
    FolderChooser m_chooser;
};
