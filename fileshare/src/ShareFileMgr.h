#pragma once
// The share database: the folders the signed-in user shares, the files of
// those folders under their content hashes, the uploads running, and the two
// lists that carry folders and hashes from one run to the next. Folders and
// files are registered with the server's directory ("ADD_P2PFILE") and
// withdrawn from it when unshared ("DEL_P2PFILE"), so that a file the user
// no longer shares is neither found nor served.
//
// Threads: the manager's own worker loads the lists at start and then gives
// the uploads their time, waiting on an event set when work is queued, at
// the latest until the next once-a-second tick. ShareStep runs on the
// window's worker; the folder calls, OnSharerCommand and DropUserSessions on
// the user-interface thread; the lookups anywhere. The owner's view calls
// are posted to the view's loop. Each container has its own lock; only
// RegisterCachedFiles nests (cache, then table and folder lists).
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "ShareFile.h"
#include "base/CmdPacket.h"
#include "base/CritSec.h"
#include "base/Event.h"
#include "base/Thread.h"
#include "base/ThreadLoop.h"

// One running upload, keyed by its file channel.
class IShareUpload {
public:
    virtual ~IShareUpload() = default;
    virtual std::uint32_t GetUserId() const = 0;
    virtual const std::wstring& GetHash() const = 0;
    // The once-a-second link check.
    virtual void Tick() = 0;
    // Sends what is due; true when it did any work.
    virtual bool Serve() = 0;
    // The peer asked for the relay.
    virtual void SwitchToRelay() = 0;
    // The transfer ends; the session is deleted next.
    virtual void StopTransfer() = 0;
};

// What the share database needs of the window and the host.
class IShareFileOwner {
public:
    // The download folder (always shared), without a trailing '/'.
    virtual std::wstring GetShareFileFolder() = 0;
    // Where the two lists live, ending with '/'.
    virtual std::wstring GetListFolder() = 0;
    // The server client's sends; safe off the user-interface thread.
    virtual void AddP2PFile(CCmdPacket& packet) = 0;
    virtual void DelP2PFile(CCmdPacket& packet) = 0;
    virtual void SendUserData(std::uint32_t userId, CCmdPacket& packet) = 0;
    // Whether the download engine has a download of that hash.
    virtual bool IsDownloading(const std::wstring& hash) = 0;
    // An upload for a request (null when it cannot start).
    virtual std::unique_ptr<IShareUpload> StartUpload(std::uint32_t channelId, std::uint32_t userId,
                                                      const std::wstring& hash) = 0;
    // View calls, on the view's loop: a file has just become shared (it
    // stays the table's); the folders have been loaded.
    virtual void OnFileShared(const CShareFile& file) = 0;
    virtual void OnFoldersLoaded() = 0;

protected:
    ~IShareFileOwner() = default;
};

class CShareFileMgr : public CThread {
public:
    static constexpr std::uint64_t kMaxShareSize = 1072512000;
    static constexpr int kCachedPerStep = 11;
    static constexpr std::size_t kMaxListBytes = 64u << 20;

    CShareFileMgr(IShareFileOwner& owner, IThreadLoop& viewLoop);
    ~CShareFileMgr() override;

    bool AddSharedFolder(const std::wstring& folder);
    // Unshares the folder and withdraws it and its files from the server;
    // the download folder stays shared.
    void RemoveSharedFolder(const std::wstring& folder);
    void GetSharedFolders(std::list<std::wstring>& folders);
    bool IsFolderToScan(const std::wstring& folder);
    bool IsFolderScanned(const std::wstring& folder);

    // The record stays valid for the holder also when the file is unshared
    // meanwhile.
    std::shared_ptr<const CShareFile> FindSharedFile(const std::wstring& hash);
    std::size_t CountSharedFiles();
    std::size_t CountPending();
    bool QueueFileForSharing(const CShareFile& file);

    // One step of the sharing pipeline: up to 11 remembered files, else one
    // file hashed, else one folder walked. Once a second; nothing until the
    // worker has read both lists, so that no remembered file is hashed anew.
    void ShareStep();
    bool IsLoaded() const { return m_loaded; }

    void OnSharerCommand(CCmdPacket& packet);
    IShareUpload* FindUploadSession(std::uint32_t channelId);
    void DropUserSessions(std::uint32_t userId);

    // Ends the worker, saves both lists and frees everything.
    void Stop();

    static std::wstring WithSlash(const std::wstring& folder);
    // Where the lists live for a host whose cache folder is given: its parent
    // folder, which the program can write (the program's own folder may be
    // read-only), ending with '/'.
    static std::wstring ListFolderOf(const std::wstring& cacheFolder);
    // The path as the server and peers take it: backslashes doubled.
    static std::string WirePath(const std::wstring& path);

protected:
    void ThreadProcMain() override;

private:
    // False when there is no folder list to read.
    bool LoadSharedFolders();
    void LoadFileList();
    bool SaveFolderList();
    bool SaveFileList();
    bool RegisterCachedFiles();
    bool ScanNextFolder();
    void ScanFolder(const std::wstring& folder);
    std::unique_ptr<CShareFile> HashFile(const std::wstring& path);
    void Register(const CShareFile& file);
    void Withdraw(const std::wstring& hash);
    bool IsListed(const std::wstring& folder);
    void PostShared(const CShareFile& file);
    void Reply(CCmdPacket& request, const char* answer);
    std::wstring FileListPath();
    std::wstring FolderListPath();

    IShareFileOwner& m_owner;
    CCritSec m_fileLock;
    std::unordered_map<std::wstring, std::shared_ptr<CShareFile>> m_files;
    CCritSec m_sessionLock;
    std::map<std::uint32_t, std::unique_ptr<IShareUpload>> m_sessions;
    CCritSec m_pendingLock;
    std::list<std::wstring> m_pending;
    CCritSec m_cacheLock;
    std::map<std::wstring, std::unique_ptr<CShareFile>> m_cache;
    CCritSec m_toScanLock;
    std::list<std::wstring> m_toScan;
    CCritSec m_scannedLock;
    std::list<std::wstring> m_scanned;
    // The host's download folder, with its '/': always shared.
    const std::wstring m_downloadFolder;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_loaded{false};
    CEvent m_wake;
    CLoopToken m_viewToken;
};
