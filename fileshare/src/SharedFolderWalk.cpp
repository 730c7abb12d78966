/*
 * Applies one folder choice to the share manager, either to that folder alone or to its whole
 * tree. Paths first get their closing slash, which the prefix tests depend on. Sharing walks the
 * disk and adds what is not yet listed, while unsharing reads only the manager's list, so it also
 * reaches folders that have since gone from the disk.
 */
#include "SharedFolderWalk.h"

#include <filesystem>

#include "ShareFileMgr.h"
#include "base/TextConv.h"

namespace {

// The folder must end with a slash: "/proc/1/" matches, "/process/" does not.
bool IsPseudoFileSystem(const std::wstring& folder)
{
    for (const wchar_t* root : {L"/proc/", L"/sys/", L"/dev/"})
        if (folder.starts_with(root))
            return true;
    return false;
}

// The real subfolders of a folder, links excluded.
template <typename Fn>
void ForEachSubfolder(const std::wstring& folder, Fn fn)
{
    std::error_code error;
    // A folder that cannot be opened sets error and simply counts as having no subfolders.
    std::filesystem::directory_iterator it(WCS2FSPath(folder), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code statError;
        // symlink_status looks at the link itself, not its target, so a link back to a parent
        // cannot make the walk endless.
        if (!std::filesystem::is_directory(it->symlink_status(statError)) || statError)
            continue;
        const std::wstring child = folder + FSPath2WCS(it->path().filename().string()) + L"/";
        if (!IsPseudoFileSystem(child) && !fn(child))
            return;
    }
}

void ShareTree(CShareFileMgr& shares, const std::wstring& folder, bool withSubfolders)
{
    if (IsPseudoFileSystem(folder))
        return;
    std::list<std::wstring> folders;
    // Fetched anew for each folder, since the calls higher up have been adding to the list.
    shares.GetSharedFolders(folders);
    if (!IsShared(folders, folder))
        shares.AddSharedFolder(folder);
    if (withSubfolders)
        ForEachSubfolder(folder, [&](const std::wstring& child) {
            ShareTree(shares, child, true);
            return true;
        });
}

}  // namespace

void ShareFolder(CShareFileMgr& shares, const std::wstring& path, bool withSubfolders)
{
    ShareTree(shares, CShareFileMgr::WithSlash(path), withSubfolders);
}

void UnshareFolder(CShareFileMgr& shares, const std::wstring& path, bool withSubfolders)
{
    const std::wstring folder = CShareFileMgr::WithSlash(path);
    std::list<std::wstring> folders;
    shares.GetSharedFolders(folders);
    // Walks a copy of the list, so the removals do not disturb the loop. "/a/b/" takes "/a/b/c/"
    // along but not "/a/bc/".
    for (const std::wstring& entry : folders)
        if (entry == folder || (withSubfolders && entry.starts_with(folder)))
            shares.RemoveSharedFolder(entry);
}

bool IsShared(const std::list<std::wstring>& folders, const std::wstring& path)
{
    const std::wstring folder = CShareFileMgr::WithSlash(path);
    for (const std::wstring& entry : folders)
        if (CShareFileMgr::WithSlash(entry) == folder)
            return true;
    return false;
}

bool HasSharedBelow(const std::list<std::wstring>& folders, const std::wstring& path)
{
    const std::wstring folder = CShareFileMgr::WithSlash(path);
    for (const std::wstring& entry : folders)
        if (entry.starts_with(folder) && entry != folder)
            return true;
    return false;
}

bool HasSubfolders(const std::wstring& path)
{
    bool found = false;
    ForEachSubfolder(CShareFileMgr::WithSlash(path), [&](const std::wstring&) {
        // One subfolder settles the answer, so false ends the walk.
        found = true;
        return false;
    });
    return found;
}
