#pragma once
// The decisions of the two folder pages: the recording folders (session
// recordings, vodozad recordings, snapshots) and the file folders (received
// and shared files). The pages show the edits and the folder dialog.
//
// Threads: user-interface thread.
#include <string>

#include "shell/PageOwner.h"

struct tagRecordFolders {
    std::wstring kvc;        // session recordings (KVC)
    std::wstring kvr;        // vodozad recordings (KVR)
    std::wstring localGrab;  // snapshots (LocalGrab)
};

class CRecordFolderSettings {
public:
    explicit CRecordFolderSettings(IShellPageOwner& owner) : m_owner(owner) {}
    tagRecordFolders Load() const;
    void MarkModified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // An empty folder is refused (its message shown) and nothing is stored.
    bool Apply(const tagRecordFolders& folders);

private:
    IShellPageOwner& m_owner;
    bool m_modified = false;
};

struct tagFileFolders {
    std::wstring receive;  // ReceiveFilePath
    std::wstring share;    // ShareFilePath
};

class CFileFolderSettings {
public:
    explicit CFileFolderSettings(IShellPageOwner& owner) : m_owner(owner) {}
    tagFileFolders Load() const;
    void MarkModified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // The received-files folder is stored before the shared one is checked.
    bool Apply(const tagFileFolders& folders);

private:
    IShellPageOwner& m_owner;
    bool m_modified = false;
};
