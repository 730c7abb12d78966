/*
 * Keeps the table of shared files, tells the server about them and serves uploads. ThreadProcMain
 * loads the saved folders and files, then ticks and serves the upload sessions until it is
 * stopped. ShareStep moves the sharing on by one piece a call: remembered files are registered
 * first, then one pending path is hashed, and only then is a waiting folder scanned for new paths.
 * Folders pass from m_toScan to m_scanned, files from m_cache or m_pending to m_files, each
 * container under its own lock. Stop ends the thread before it saves the lists and empties the
 * tables.
 */
#include "ShareFileMgr.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "FileTypes.h"
#include "SessionFiles.h"
#include "TransferNames.h"
#include "XmlDocument.h"
#include "base/Clock.h"
#include "base/TextConv.h"
#include "trace/TraceStream.h"

namespace {

constexpr std::uint32_t kTickMs = 1000;

// Folds A to Z only; names that differ in the case of other letters stay different.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + 32);
    return text;
}

bool Contains(const std::list<std::wstring>& list, const std::wstring& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// When the list's time cannot be read, the -1 makes LoadFileList take any file modified after 1970
// as newer than the list, so it is hashed again.
std::int64_t ModifiedNs(const std::wstring& path)
{
    struct stat st {};
    if (::stat(WCS2FSPath(path).c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

CShareFileMgr::CShareFileMgr(IShareFileOwner& owner, IThreadLoop& viewLoop)
    : m_owner(owner), m_downloadFolder(WithSlash(owner.GetShareFileFolder())), m_viewToken(viewLoop)
{
    m_files.reserve(1031);
}

CShareFileMgr::~CShareFileMgr()
{
    // The thread works on the members, so it has to end before they are destroyed; the wake cuts
    // short a sleep of up to a second.
    m_stop = true;
    m_wake.Set();
    WaitForStop();
}

// Folders are kept and compared as text in this form, so "/a" and "/a/" count as one folder. An
// empty path becomes "/".
std::wstring CShareFileMgr::WithSlash(const std::wstring& folder)
{
    return !folder.empty() && folder.back() == L'/' ? folder : folder + L'/';
}

// The folder above the cache folder. Trailing slashes are cut first, because they would hide the
// last name from FolderOfPath; a lone "/" is kept. When there is no folder part, the path itself
// is used.
std::wstring CShareFileMgr::ListFolderOf(const std::wstring& cacheFolder)
{
    std::wstring folder = cacheFolder;
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return WithSlash(FolderOfPath(folder).empty() ? folder : FolderOfPath(folder));
}

// Doubles each backslash. A shared folder's id on the server is the hash of this doubled text, so
// announcing and withdrawing a folder must both come through here to name the same one.
std::string CShareFileMgr::WirePath(const std::wstring& path)
{
    std::string out;
    for (char c : PW2A(path)) {
        out += c;
        if (c == '\\')
            out += '\\';
    }
    return out;
}

std::wstring CShareFileMgr::FileListPath()
{
    return m_owner.GetListFolder() + L"VODOZAD_share_file.xml";
}

std::wstring CShareFileMgr::FolderListPath()
{
    return m_owner.GetListFolder() + L"VODOZAD_share_dir.xml";
}

void CShareFileMgr::ThreadProcMain()
{
    const bool foldersRead = LoadSharedFolders();
    LoadFileList();
    // ShareStep does nothing until this is set. Earlier, RegisterCachedFiles could drop a
    // remembered file because its folder was not listed yet, and ScanFolder could queue a file for
    // hashing whose stored hash was still to be read.
    m_loaded = true;
    // The view shows the shared folders once the remembered files are in
    // too, so that what it lists does not change under it at once.
    if (foldersRead)
        m_viewToken.Post([this] { m_owner.OnFoldersLoaded(); });
    std::uint32_t lastTick = GetTimestamp();
    while (!m_stop) {
        bool worked = false;
        {
            CAutoLock lock(&m_sessionLock);
            if (GetTimestamp() - lastTick >= kTickMs) {
                lastTick = GetTimestamp();
                for (auto& [id, session] : m_sessions)
                    session->Tick();
            }
            // Serve stands before "worked" in the condition on purpose: the other way round, the
            // first session with work would keep those after it from being served in this round.
            for (auto& [id, session] : m_sessions)
                worked = session->Serve() || worked;
        }
        if (!worked) {
            // Idle: asleep until work is queued or the next tick is due.
            const std::uint32_t since = GetTimestamp() - lastTick;
            // The tick may have fallen due while the sessions were served. With 300 ms gone the
            // wait is 700; with 1200 gone the subtraction would wrap to an enormous wait, so it is
            // 1 instead.
            m_wake.Wait(since >= kTickMs ? 1 : kTickMs - since);
        }
    }
}

// Expects the folder with its trailing slash; unlike IsFolderToScan and IsFolderScanned it does
// not add one.
bool CShareFileMgr::IsListed(const std::wstring& folder)
{
    {
        CAutoLock lock(&m_toScanLock);
        if (Contains(m_toScan, folder))
            return true;
    }
    CAutoLock lock(&m_scannedLock);
    return Contains(m_scanned, folder);
}

// Queues the folder and announces it at once; its files follow when ShareStep gets to scan it.
// False means that the path is no directory or that the folder is already in one of the two lists.
bool CShareFileMgr::AddSharedFolder(const std::wstring& path)
{
    const std::wstring folder = WithSlash(path);
    std::error_code error;
    if (!std::filesystem::is_directory(WCS2FSPath(folder), error) || IsListed(folder))
        return false;
    {
        CAutoLock lock(&m_toScanLock);
        m_toScan.push_back(folder);
    }
    const std::string wire = WirePath(folder);
    CCmdPacket packet;
    packet.PutAttrib("filehash", PW2A(HashText(PA2W(wire))));
    packet.PutAttrib("filename", wire);
    packet.PutAttrib("filetype", "dir");
    m_owner.AddP2PFile(packet);
    return true;
}

void CShareFileMgr::RemoveSharedFolder(const std::wstring& path)
{
    // The download folder stays shared whatever is asked, as finished files go there.
    const std::wstring folder = WithSlash(path);
    if (folder == m_downloadFolder)
        return;
    bool listed = false;
    {
        // The lists come first: ShareStep asks IsListed again after hashing, and from here on a
        // file of this folder is dropped at that check.
        CAutoLock lock(&m_toScanLock);
        listed = std::erase(m_toScan, folder) > 0;
    }
    {
        CAutoLock lock(&m_scannedLock);
        listed = std::erase(m_scanned, folder) > 0 || listed;
    }
    if (!listed)
        return;
    // The folder and every file of it leave the server's directory and the
    // table, so that nobody finds or fetches them any more.
    Withdraw(HashText(PA2W(WirePath(folder))));
    // Hashes are gathered under the lock and withdrawn after it, so the host is not called while
    // the file table is held.
    std::vector<std::wstring> hashes;
    {
        CAutoLock lock(&m_fileLock);
        for (auto it = m_files.begin(); it != m_files.end();) {
            if (it->second->GetFolder() == folder) {
                hashes.push_back(it->first);
                // Whoever got the record from FindSharedFile still holds a share of it, so it
                // outlives its place in the table.
                it = m_files.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::wstring& hash : hashes)
        Withdraw(hash);
    {
        CAutoLock lock(&m_pendingLock);
        m_pending.remove_if([&](const std::wstring& file) { return FolderOfPath(file) == folder; });
    }
    CAutoLock lock(&m_cacheLock);
    std::erase_if(m_cache, [&](const auto& entry) { return entry.second->GetFolder() == folder; });
}

void CShareFileMgr::Withdraw(const std::wstring& hash)
{
    CCmdPacket packet;
    packet.PutAttrib("filehash", PW2A(hash));
    m_owner.DelP2PFile(packet);
}

// Appends to the caller's list without clearing it, scanned folders first.
void CShareFileMgr::GetSharedFolders(std::list<std::wstring>& folders)
{
    {
        CAutoLock lock(&m_scannedLock);
        folders.insert(folders.end(), m_scanned.begin(), m_scanned.end());
    }
    CAutoLock lock(&m_toScanLock);
    folders.insert(folders.end(), m_toScan.begin(), m_toScan.end());
}

bool CShareFileMgr::IsFolderToScan(const std::wstring& folder)
{
    CAutoLock lock(&m_toScanLock);
    return Contains(m_toScan, WithSlash(folder));
}

bool CShareFileMgr::IsFolderScanned(const std::wstring& folder)
{
    CAutoLock lock(&m_scannedLock);
    return Contains(m_scanned, WithSlash(folder));
}

std::shared_ptr<const CShareFile> CShareFileMgr::FindSharedFile(const std::wstring& hash)
{
    CAutoLock lock(&m_fileLock);
    const auto it = m_files.find(hash);
    return it == m_files.end() ? nullptr : it->second;
}

std::size_t CShareFileMgr::CountSharedFiles()
{
    CAutoLock lock(&m_fileLock);
    return m_files.size();
}

std::size_t CShareFileMgr::CountPending()
{
    CAutoLock lock(&m_pendingLock);
    return m_pending.size();
}

// Only the path is queued and ShareStep hashes the file anew, so true means waiting, not shared.
// Paths that differ only in the case of A to Z count as the same one.
bool CShareFileMgr::QueueFileForSharing(const CShareFile& file)
{
    if (FindSharedFile(file.GetHash()) != nullptr)
        return false;
    CAutoLock lock(&m_pendingLock);
    const std::wstring path = Lower(file.GetPath());
    if (std::any_of(m_pending.begin(), m_pending.end(), [&](const std::wstring& p) { return Lower(p) == path; }))
        return false;
    m_pending.push_back(file.GetPath());
    return true;
}

void CShareFileMgr::Register(const CShareFile& file)
{
    CCmdPacket packet;
    packet.PutAttrib("filehash", PW2A(file.GetHash()));
    packet.PutAttrib("filename", PW2A(file.GetName()));
    packet.PutAttribUL("filesize", file.GetSize());
    packet.PutAttrib("filetype", PW2A(file.GetTypeClass()));
    packet.PutAttrib("filedir", WirePath(file.GetFolder()));
    m_owner.AddP2PFile(packet);
}

void CShareFileMgr::PostShared(const CShareFile& file)
{
    // The record may be gone (unshared) before the view gets to it.
    m_viewToken.Post([this, hash = file.GetHash()] {
        if (const auto shared = FindSharedFile(hash))
            m_owner.OnFileShared(*shared);
    });
}

// One piece of work a call. A later stage is reached only when the earlier ones had nothing to do,
// so a new folder is not scanned while paths of the previous one are pending.
void CShareFileMgr::ShareStep()
{
    if (!m_loaded || RegisterCachedFiles())
        return;
    std::wstring path;
    {
        CAutoLock lock(&m_pendingLock);
        if (!m_pending.empty()) {
            path = m_pending.front();
            m_pending.pop_front();
        }
    }
    if (!path.empty()) {
        // Hashed with no lock held, so that files can be queued and looked up during a long read.
        std::unique_ptr<CShareFile> file = HashFile(path);
        if (!file)
            return;
        // Unshared while it was hashed: not shared after all.
        if (!IsListed(file->GetFolder()) && file->GetFolder() != m_downloadFolder)
            return;
        std::shared_ptr<CShareFile> shared = std::move(file);
        {
            CAutoLock lock(&m_fileLock);
            // The same content may have been shared from another path since HashFile looked; the
            // first record stays and this one is neither announced nor shown.
            if (!m_files.emplace(shared->GetHash(), shared).second)
                return;
        }
        Register(*shared);
        PostShared(*shared);
        return;
    }
    ScanNextFolder();
}

// Null when the file cannot be hashed or its content is already shared. The table is keyed by
// hash, so of two identical files only one path is shared.
std::unique_ptr<CShareFile> CShareFileMgr::HashFile(const std::wstring& path)
{
    auto file = std::make_unique<CShareFile>();
    if (!file->HashFromDisk(path) || FindSharedFile(file->GetHash()) != nullptr)
        return nullptr;
    return file;
}

// Files from the saved list are shared without hashing, up to kCachedPerStep a call. Entries that
// are dropped do not count towards that limit, so false means that the cache is used up and
// ShareStep may go on to the pending paths.
bool CShareFileMgr::RegisterCachedFiles()
{
    // Held for the whole loop, while the file table's lock and both folder locks are taken inside
    // it. Code that holds one of those must therefore not ask for this one, or two threads could
    // wait for each other.
    CAutoLock lock(&m_cacheLock);
    int registered = 0;
    for (auto it = m_cache.begin(); it != m_cache.end() && registered < kCachedPerStep;) {
        std::unique_ptr<CShareFile> file = std::move(it->second);
        // The record was moved out first, so erasing removes only the empty entry; a dropped file
        // does not come back to the cache.
        it = m_cache.erase(it);
        if (FindSharedFile(file->GetHash()) != nullptr || !IsListed(file->GetFolder()))
            continue;
        std::shared_ptr<CShareFile> shared = std::move(file);
        {
            CAutoLock fileLock(&m_fileLock);
            m_files.emplace(shared->GetHash(), shared);
        }
        Register(*shared);
        PostShared(*shared);
        ++registered;
    }
    return registered > 0;
}

bool CShareFileMgr::ScanNextFolder()
{
    std::wstring folder;
    {
        CAutoLock lock(&m_toScanLock);
        if (m_toScan.empty())
            return false;
        folder = m_toScan.front();
        m_toScan.pop_front();
    }
    {
        CAutoLock lock(&m_scannedLock);
        // A folder that is already scanned is neither walked nor listed a second time.
        if (Contains(m_scanned, folder))
            return true;
        // Entered before the scan, so that IsListed finds the folder when its files come to be
        // hashed.
        m_scanned.push_back(folder);
    }
    ScanFolder(folder);
    return true;
}

// Queues the new files of this one folder; subfolders are not entered. If the folder cannot be
// opened nothing is queued, and an error on the way ends the walk with what was found so far.
void CShareFileMgr::ScanFolder(const std::wstring& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator it(WCS2FSPath(folder), error);
    std::vector<std::wstring> taken;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        // Only regular files, judged without following links: no link, pipe,
        // device or socket, whatever it points to.
        std::error_code statError;
        const auto status = it->symlink_status(statError);
        if (statError || !std::filesystem::is_regular_file(status))
            continue;
        const std::uint64_t size = it->file_size(statError);
        // Empty files are left out here, as InitFromEntry would refuse them when the list is read
        // back.
        if (statError || size == 0 || size > kMaxShareSize)
            continue;
        const std::wstring name = FSPath2WCS(it->path().filename().string());
        // Windows shortcuts and its thumbnail store are no content to share, in whatever letter
        // case they are written.
        if (Lower(ExtensionOfPath(name)) == L".lnk" || Lower(name) == L"thumbs.db")
            continue;
        const std::wstring path = folder + name;
        // Known are the paths already shared and those in the cache, which RegisterCachedFiles
        // will share with their stored hash. The file table is keyed by hash, so finding a path
        // takes a walk through its records.
        bool known = false;
        {
            CAutoLock lock(&m_fileLock);
            known = std::any_of(m_files.begin(), m_files.end(),
                                [&](const auto& entry) { return entry.second->GetPath() == path; });
        }
        if (!known) {
            CAutoLock lock(&m_cacheLock);
            known = m_cache.count(path) > 0;
        }
        if (!known)
            taken.push_back(path);
    }
    // The listing's order is the file system's; sorted, the hashing order
    // does not change from one machine to the next.
    std::sort(taken.begin(), taken.end());
    CAutoLock lock(&m_pendingLock);
    m_pending.insert(m_pending.end(), taken.begin(), taken.end());
}

bool CShareFileMgr::LoadSharedFolders()
{
    // Shared even without a saved list. The list normally names this folder too, and that second
    // call is refused because it is already listed.
    AddSharedFolder(m_downloadFolder);
    std::u16string text;
    CXmlElement root;
    if (ReadXmlFile(FolderListPath(), kMaxListBytes, text) && ParseXmlDocument(text, root) &&
        root.NameIs(L"ShareDir")) {
        for (const CXmlElement& child : root.Children()) {
            if (!child.NameIs(L"Dir"))
                continue;
            const std::wstring* path = child.Attribute(L"Path");
            // An entry without a path ends the reading; the folders before it stay shared.
            if (path == nullptr)
                break;
            AddSharedFolder(*path);
        }
        return true;
    }
    // A list that is there but cannot be read still counts as read, so the view is told all the
    // same; false is left for a list that does not exist.
    return FileExists(FolderListPath());
}

// Puts the remembered files into the cache for RegisterCachedFiles. An entry that is refused here
// is not lost: its path is not in the cache, so the scan of its folder queues it for hashing.
void CShareFileMgr::LoadFileList()
{
    const std::wstring listPath = FileListPath();
    std::u16string text;
    CXmlElement root;
    if (!ReadXmlFile(listPath, kMaxListBytes, text) || !ParseXmlDocument(text, root) || !root.NameIs(L"ShareFile"))
        return;
    const std::int64_t listWritten = ModifiedNs(listPath);
    for (const CXmlElement& child : root.Children()) {
        if (!child.NameIs(L"FileItem"))
            continue;
        const std::wstring* path = child.Attribute(L"FilePath");
        const std::wstring* hash = child.Attribute(L"FileHash");
        const std::wstring* size = child.Attribute(L"FileSize");
        // A missing size counts as 0, which InitFromEntry refuses.
        const std::uint32_t bytes = size == nullptr ? 0 : TextToU32(*size);
        auto file = std::make_unique<CShareFile>();
        if (path == nullptr || hash == nullptr || !file->InitFromEntry(*path, *hash, bytes))
            continue;
        // The stored hash holds only for the file as it was when the list was
        // written: one of another size, or changed since, is hashed again.
        RegularFileInfo info;
        if (!StatRegularFile(*path, info) || info.size != bytes || info.modifiedNs > listWritten)
            continue;
        CAutoLock lock(&m_cacheLock);
        m_cache.emplace(*path, std::move(file));
    }
}

// Folders still waiting for their scan are saved as well, so stopping early does not unshare them.
bool CShareFileMgr::SaveFolderList()
{
    CXmlElement root(L"ShareDir");
    std::list<std::wstring> folders;
    GetSharedFolders(folders);
    for (const std::wstring& folder : folders)
        if (!folder.empty())
            root.AddChild(L"Dir").SetAttribute(L"Path", folder);
    return SaveFileReplacing(FolderListPath(), Utf16LeBytes(WriteXmlDocument(root)), true);
}

bool CShareFileMgr::SaveFileList()
{
    CXmlElement root(L"ShareFile");
    {
        CAutoLock lock(&m_fileLock);
        for (const auto& [hash, file] : m_files) {
            CXmlElement& item = root.AddChild(L"FileItem");
            item.SetAttribute(L"FilePath", file->GetPath());
            item.SetAttribute(L"FileHash", file->GetHash());
            // Sizes from 2147483648 on are written as negative numbers: 3000000000 becomes
            // "-1294967296", and TextToU32 turns that back into 3000000000.
            item.SetAttribute(L"FileSize", IntToText(static_cast<std::int32_t>(file->GetSize())));
        }
    }
    return SaveFileReplacing(FileListPath(), Utf16LeBytes(WriteXmlDocument(root)), true);
}

// The request packet itself goes back to its sender, so its other attributes, such as the channel
// and the hash, travel with the answer.
void CShareFileMgr::Reply(CCmdPacket& request, const char* answer)
{
    request.PutAttribUL("subcmd", 101);
    request.PutAttrib("p2pcmd", answer);
    m_owner.SendUserData(request.GetFromUID(), request);
}

// Handles a peer's wish to fetch, stop or relay a file; other commands are ignored. A request is
// rejected when its hash is malformed, when it is busy, when the file is neither shared nor
// downloading, or when the host starts no upload. STOP_FILE and REQUEST_FROM_MCU for an unknown
// channel do nothing.
void CShareFileMgr::OnSharerCommand(CCmdPacket& packet)
{
    const std::string command = packet.GetAttrib("p2pcmd");
    const std::uint32_t channel = packet.GetAttribUL("filechannelid");
    if (command == "REQUEST_FILE") {
        const std::uint32_t user = packet.GetFromUID();
        const std::string hashText = packet.GetAttrib("filehash");
        if (!IsContentHashText(hashText)) {
            Reply(packet, "REJECT_FILE");
            return;
        }
        // Peers may send the hash in either case, while InitFromEntry stores it in capitals, so it
        // is brought to that form for the lookup.
        std::wstring hash = PA2W(hashText);
        for (wchar_t& c : hash)
            if (c >= L'a' && c <= L'f')
                c = static_cast<wchar_t>(c - 32);
        bool busy = false;
        {
            CAutoLock lock(&m_sessionLock);
            // Busy means that the channel is in use or that this user is already being sent this
            // file. The same user may fetch different files at once, each on its own channel.
            busy = m_sessions.count(channel) > 0 ||
                   std::any_of(m_sessions.begin(), m_sessions.end(), [&](const auto& entry) {
                       return entry.second->GetUserId() == user && Lower(entry.second->GetHash()) == Lower(hash);
                   });
        }
        if (busy || (FindSharedFile(hash) == nullptr && !m_owner.IsDownloading(hash))) {
            Reply(packet, "REJECT_FILE");
            return;
        }
        // Started without the session lock, so the other uploads are served meanwhile.
        std::unique_ptr<IShareUpload> session = m_owner.StartUpload(channel, user, hash);
        if (!session) {
            Reply(packet, "REJECT_FILE");
            return;
        }
        {
            CAutoLock lock(&m_sessionLock);
            m_sessions.emplace(channel, std::move(session));
        }
        // Woken after the session is in the table, so the thread finds it at once instead of
        // sleeping until its next tick.
        m_wake.Set();
        Reply(packet, "ACCEPT_FILE");
    } else if (command == "STOP_FILE") {
        std::unique_ptr<IShareUpload> session;
        {
            CAutoLock lock(&m_sessionLock);
            const auto it = m_sessions.find(channel);
            if (it == m_sessions.end())
                return;
            // Taken out under the lock and stopped after it. The thread serves sessions only while
            // holding that lock, so it cannot be inside this one any more.
            session = std::move(it->second);
            m_sessions.erase(it);
        }
        session->StopTransfer();
    } else if (command == "REQUEST_FROM_MCU") {
        CAutoLock lock(&m_sessionLock);
        const auto it = m_sessions.find(channel);
        if (it != m_sessions.end())
            it->second->SwitchToRelay();
    }
}

// The pointer is borrowed: the table owns the session, and STOP_FILE, DropUserSessions or Stop may
// end it.
IShareUpload* CShareFileMgr::FindUploadSession(std::uint32_t channelId)
{
    CAutoLock lock(&m_sessionLock);
    const auto it = m_sessions.find(channelId);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

void CShareFileMgr::DropUserSessions(std::uint32_t userId)
{
    CAutoLock lock(&m_sessionLock);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->second->GetUserId() == userId) {
            it->second->StopTransfer();
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
}

// The order matters: the thread ends first so that nothing serves a session being stopped, and the
// file table is emptied last because SaveFileList writes from it.
void CShareFileMgr::Stop()
{
    m_stop = true;
    m_wake.Set();
    WaitForStop();
    {
        CAutoLock lock(&m_pendingLock);
        // Paths not yet hashed are not saved; the next scan of their shared folder finds them
        // again.
        m_pending.clear();
    }
    {
        CAutoLock lock(&m_sessionLock);
        for (auto& [id, session] : m_sessions)
            session->StopTransfer();
        m_sessions.clear();
    }
    SaveFolderList();
    bool cacheLeft = false;
    {
        CAutoLock lock(&m_cacheLock);
        // Noted before the clearing, because it decides whether the old list may be replaced.
        cacheLeft = !m_cache.empty();
        m_cache.clear();
    }
    // While remembered files wait, the old list still holds them.
    if (!cacheLeft)
        SaveFileList();
    CAutoLock lock(&m_fileLock);
    m_files.clear();
}
