#pragma once
// The folder chooser of the option pages: a tree of folders below a root
// ("/" unless set), opened at the start folder, with the chosen path in an
// edit under it. "确定" is on only while the edit names an existing folder.
//
// User-interface thread.
#include <string>

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include "uibase/KVUIBaseExport.h"

class wxButton;
class wxTextCtrl;

class KVUIBASE_API CPathDialog : public wxDialog {
public:
    // title: the window's title; caption: the line above the tree. The start
    // folder may be written the Windows way ("d:\办公文件柜\"); when it does
    // not exist the nearest folder above it that does is opened.
    CPathDialog(const std::wstring& title, const std::wstring& caption, const std::wstring& startFolder,
                wxWindow* parent = nullptr);
    ~CPathDialog() override;

    // The top of the tree; folders outside it cannot be chosen in the tree.
    void SetRootFolder(const std::wstring& root) { m_root = root; }
    // IDOK (1) when a folder was chosen, IDCANCEL (2) otherwise.
    int DoModal();
    // The chosen folder, '/'-separated, without a trailing '/' (except "/").
    std::wstring GetPathName() const { return m_path; }

    // Makes the window; DoModal does it when needed.
    bool CreateDialog();
    wxTreeCtrl* GetTree() const { return m_tree; }
    wxTextCtrl* GetEdit() const { return m_edit; }
    wxButton* GetOkButton() const { return m_ok; }

    // The start folder as the dialog opens it (mapped, normalised, walked up
    // to an existing folder, kept inside the root).
    static std::wstring StartFolderFor(const std::wstring& startFolder, const std::wstring& root);

private:
    void Fill(const wxTreeItemId& item);
    wxTreeItemId Reveal(const std::wstring& folder);
    std::wstring ItemPath(const wxTreeItemId& item) const;
    void OnExpanding(wxTreeEvent& ev);
    void OnSelChanged(wxTreeEvent& ev);
    void OnEditChanged();
    void OnOk(wxCommandEvent& ev);

    std::wstring m_caption;
    std::wstring m_start;
    std::wstring m_root = L"/";
    std::wstring m_path;
    bool m_created = false;
    wxTreeCtrl* m_tree = nullptr;
    wxTextCtrl* m_edit = nullptr;
    wxButton* m_ok = nullptr;
};
