/*
 * Moves the folder paths between the owner's settings and the two folder pages. Load hands out
 * copies, so edits on a page reach the settings only through Apply, which also has them saved.
 */
#include "shell/FolderSettings.h"

tagRecordFolders CRecordFolderSettings::Load() const
{
    const CShellSettings& s = m_owner.Settings();
    return {s.kvcPath, s.kvrPath, s.localGrabPath};
}

bool CRecordFolderSettings::Apply(const tagRecordFolders& f)
{
    // An untouched page succeeds at once, even if a stored path is empty, and nothing is saved.
    if (!m_modified)
        return true;
    // All three are checked before the first is stored, so a refusal leaves the settings unchanged
    // and the page still modified. Only the first empty folder is reported.
    for (auto [folder, text] : {std::pair{&f.kvc, L"单路录像保存路径不能为空"},
                                std::pair{&f.kvr, L"会议室录像保存路径不能为空"},
                                std::pair{&f.localGrab, L"本地拍照保存路径不能为空"}}) {
        if (folder->empty()) {
            m_owner.ShowMessage(text, L"提示", PAGE_ICON::INFORMATION);
            return false;
        }
    }
    m_modified = false;
    CShellSettings& s = m_owner.Settings();
    s.kvcPath = f.kvc;
    s.kvrPath = f.kvr;
    s.localGrabPath = f.localGrab;
    m_owner.SaveLoginSettings();
    return true;
}

tagFileFolders CFileFolderSettings::Load() const
{
    const CShellSettings& s = m_owner.Settings();
    return {s.receiveFilePath, s.shareFilePath};
}

bool CFileFolderSettings::Apply(const tagFileFolders& f)
{
    // As above, a page without changes is neither checked nor saved.
    if (!m_modified)
        return true;
    CShellSettings& s = m_owner.Settings();
    if (f.receive.empty()) {
        m_owner.ShowMessage(L"接收文件保存路径不能为空", L"提示", PAGE_ICON::INFORMATION);
        return false;
    }
    s.receiveFilePath = f.receive;
    if (f.share.empty()) {
        m_owner.ShowMessage(L"共享文件保存路径不能为空", L"提示", PAGE_ICON::INFORMATION);
        return false;
    }
    s.shareFilePath = f.share;
    m_owner.SaveLoginSettings();
    m_modified = false;
    return true;
}
