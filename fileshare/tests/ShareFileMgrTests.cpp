/*
 * Runs the share database against real files in a temporary folder, with a fake owner that records
 * registrations, withdrawals and answers. StartThread registers the download folder and has the
 * saved lists read; after that ShareStep advances the work in small pieces, taking over remembered
 * files, walking a folder or hashing a file, so tests can count progress exactly. Notices about
 * shown files and loaded folders come through the headless loop and appear once it is pumped by
 * WaitUntil or RunPending. Stop comes before reading or changing the list files on disk, and a new
 * Start then shows what was remembered.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "ContentHash.h"
#include "FileShareTestSupport.h"
#include "ShareFileMgr.h"
#include "SharedFolderWalk.h"
#include "XmlDocument.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"

namespace {

// Carries the user and the hash and transfers nothing. That is enough for the manager to find a
// session, to spot a second request for the same file and to drop the sessions of one user.
class CFakeUpload : public IShareUpload {
public:
    CFakeUpload(std::uint32_t user, std::wstring hash) : m_user(user), m_hash(std::move(hash)) {}
    std::uint32_t GetUserId() const override { return m_user; }
    const std::wstring& GetHash() const override { return m_hash; }
    void Tick() override {}
    bool Serve() override { return false; }
    void SwitchToRelay() override {}
    void StopTransfer() override {}

private:
    std::uint32_t m_user;
    std::wstring m_hash;
};

// Stands in for the program around the share database. Registrations and withdrawals are recorded
// under the mutex because the manager runs a thread of its own. The other records have no lock;
// tests read them after a direct call or after pumping the loop.
class CFakeShareOwner : public IShareFileOwner {
public:
    CFakeShareOwner(std::wstring download, std::wstring lists)
        : downloadFolder(std::move(download)), listFolder(std::move(lists))
    {
    }
    std::wstring GetShareFileFolder() override { return downloadFolder; }
    std::wstring GetListFolder() override { return listFolder; }
    void AddP2PFile(CCmdPacket& packet) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        added.push_back(packet);
    }
    void DelP2PFile(CCmdPacket& packet) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        deleted.push_back(packet.GetAttrib("filehash"));
    }
    void SendUserData(std::uint32_t user, CCmdPacket& packet) override
    {
        answers.emplace_back(user, packet.GetAttrib("p2pcmd"));
        // Checked for each answer, accepted or refused. The requests themselves carry 100.
        EXPECT_EQ(packet.GetAttribUL("subcmd"), 101u);
    }
    // A test puts a hash in here to have it count as a running download without creating one.
    bool IsDownloading(const std::wstring& hash) override { return downloading.count(hash) > 0; }
    // The channel number is ignored, since the manager keeps its own link from channel to session,
    // which FindUploadSession looks up.
    std::unique_ptr<IShareUpload> StartUpload(std::uint32_t, std::uint32_t user, const std::wstring& hash) override
    {
        return std::make_unique<CFakeUpload>(user, hash);
    }
    void OnFileShared(const CShareFile& file) override { shown.push_back(file.GetName()); }
    void OnFoldersLoaded() override { ++foldersLoaded; }

    std::size_t Added()
    {
        // Locked so that WaitUntil can poll the count while the manager's thread adds to it.
        std::lock_guard<std::mutex> lock(mutex);
        return added.size();
    }
    // The files registered, by name.
    std::map<std::string, CCmdPacket> Files()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The first packet of a name wins, because emplace does not overwrite. A test that
        // restarts the database has to clear added first, or it would see the hashes of the
        // earlier run.
        std::map<std::string, CCmdPacket> files;
        for (const CCmdPacket& packet : added)
            if (packet.GetAttrib("filetype") != "dir")
                files.emplace(packet.GetAttrib("filename"), packet);
        return files;
    }

    std::mutex mutex;
    std::wstring downloadFolder;
    std::wstring listFolder;
    std::vector<CCmdPacket> added;
    std::vector<std::string> deleted;
    std::vector<std::pair<std::uint32_t, std::string>> answers;
    std::set<std::wstring> downloading;
    std::vector<std::wstring> shown;
    int foldersLoaded = 0;
};

// Gives the bytes expected in a list file, little-endian UTF-16 without a byte order mark. It
// holds for ASCII, so the temporary path must not contain other characters.
std::string Utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Extending an empty file fills it with zeros and on common file systems takes up hardly any disk
// space. That makes a file of about a gigabyte affordable in a test.
void MakeSparse(const std::string& path, std::uint64_t size)
{
    WriteFile(path, std::string());
    std::filesystem::resize_file(path, size);
}

// A download folder of every kind of entry, a list folder, and a share
// database started on the test clock.
class ShareDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root.N("dl/sub"));
        std::filesystem::create_directories(root.N("app"));
        std::filesystem::create_directories(root.N("outside/folder"));
        // Of the entries below, .hidden, a.txt, limit and song.mp3 may be shared. The others are
        // to be passed over by name, by size, for being empty or for not being regular files. The
        // seeds differ so that the small files have different hashes.
        WriteFile(root.N("dl/thumbs.db"), Pattern(10));
        WriteFile(root.N("dl/X.LNK"), Pattern(11));
        WriteFile(root.N("dl/empty"), std::string());
        // One byte over the limit, beside a file exactly at it, so that an off-by-one in the
        // comparison shows on either side.
        MakeSparse(root.N("dl/over"), kMaxShare + 1);
        MakeSparse(root.N("dl/limit"), kMaxShare);
        WriteFile(root.N("dl/.hidden"), Pattern(12, 12));
        WriteFile(root.N("dl/a.txt"), Pattern(13, 13));
        WriteFile(root.N("dl/song.mp3"), Pattern(14, 14));
        WriteFile(root.N("dl/sub/deep.txt"), Pattern(15, 15));
        WriteFile(root.N("outside/file.txt"), Pattern(16, 16));
        std::filesystem::create_symlink(root.N("outside/file.txt"), root.N("dl/link.txt"));
        std::filesystem::create_directory_symlink(root.N("outside/folder"), root.N("dl/linked"));
        // Opening a pipe for reading waits until someone writes to it. If the walk let it through,
        // the test would hang at hashing instead of failing.
        ASSERT_EQ(::mkfifo(root.N("dl/pipe").c_str(), 0600), 0);
    }
    void TearDown() override
    {
        // Some tests end with the manager already stopped and released, so there may be nothing
        // left to do.
        if (shares) {
            shares->Stop();
            shares.reset();
        }
    }

    void Start()
    {
        shares = std::make_unique<CShareFileMgr>(owner, loop);
        // A failed ASSERT leaves this function but not the test that called it.
        ASSERT_TRUE(shares->StartThread());
        // The download folder is registered first thing; the lists are read
        // before the pipeline steps.
        ASSERT_TRUE(WaitUntil(loop, [&] { return owner.Added() >= 1 && shares->IsLoaded(); }));
    }
    void Restart()
    {
        shares->Stop();
        shares.reset();
        owner.added.clear();
        owner.deleted.clear();
        owner.foldersLoaded = 0;
        Start();
        ASSERT_TRUE(WaitUntil(loop, [&] { return owner.foldersLoaded == 1; }));
    }
    // What a step can change: registrations, the queue, the table, the
    // folders still to walk.
    std::tuple<std::size_t, std::size_t, std::size_t, std::size_t> State()
    {
        std::list<std::wstring> folders;
        shares->GetSharedFolders(folders);
        // Walking a folder without files to share changes neither the queue nor the table. This
        // count is what reveals such a step as progress.
        const auto toScan = std::count_if(folders.begin(), folders.end(),
                                          [&](const std::wstring& f) { return shares->IsFolderToScan(f); });
        return {owner.Added(), shares->CountPending(), shares->CountSharedFiles(), static_cast<std::size_t>(toScan)};
    }
    // Steps, a second apart, until a step changes nothing.
    void StepUntilIdle()
    {
        // The limit keeps a database that never comes to rest from looping for good. The state is
        // compared after each step, and the first step without effect ends the loop.
        for (int steps = 0; steps < 100; ++steps) {
            const auto before = State();
            shares->ShareStep();
            clock.Advance(1000);
            if (State() == before)
                break;
        }
        // Delivers the notices that the steps have queued, so that callers can look at the owner's
        // records straight away.
        loop.RunPending();
    }
    // A folder is identified by the hash of its path text and not of its contents. The trailing
    // slash belongs to that text, so callers have to pass it.
    std::string FolderHash(const std::string& folder) { return PW2A(HashText(FSPath2WCS(folder))); }

    // The largest size that is still shared; one byte more is left out.
    static constexpr std::uint64_t kMaxShare = 1072512000;
    CTempFolder root;
    CTestClock clock;
    CHeadlessLoop loop;
    // Makes loop the loop of this thread. It stands after loop, so it is destroyed before the
    // object it points to.
    CScopedThreadLoop scope{&loop};
    CFakeShareOwner owner{root.W() + L"dl", root.W() + L"app/"};
    std::unique_ptr<CShareFileMgr> shares;
};

TEST_F(ShareDatabase, OnlyAllowedRegularFilesAreSharedOneStepAtATime)
{
    Start();
    // The download folder is registered as a folder at once.
    ASSERT_TRUE(WaitUntil(loop, [&] { return owner.Added() == 1; }));
    const CCmdPacket folder = owner.added[0];
    EXPECT_EQ(folder.GetAttrib("filetype"), "dir");
    EXPECT_EQ(folder.GetAttrib("filename"), root.N("dl/"));
    EXPECT_EQ(folder.GetAttrib("filehash"), FolderHash(root.N("dl/")));
    // First step: the walk. Then one file hashed a step.
    shares->ShareStep();
    // The four allowed files are queued by the walk, but none is registered until it has been
    // hashed.
    EXPECT_EQ(shares->CountPending(), 4u);
    EXPECT_EQ(owner.Added(), 1u);
    for (std::size_t i = 1; i <= 4; ++i) {
        shares->ShareStep();
        // The folder accounts for the one, so after step i there are 1 + i registrations and 4 - i
        // files still waiting.
        EXPECT_EQ(owner.Added(), 1 + i);
        EXPECT_EQ(shares->CountPending(), 4 - i);
    }
    const auto files = owner.Files();
    std::set<std::string> names;
    for (const auto& [name, packet] : files)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{".hidden", "a.txt", "limit", "song.mp3"}));
    const CCmdPacket& song = files.at("song.mp3");
    // Computed by a separate route through OpenSSL, so an error in the content hasher could not
    // confirm itself.
    EXPECT_EQ(song.GetAttrib("filehash"), OpensslContentHash(root.N("dl/song.mp3"), root.N("scratch")));
    EXPECT_EQ(song.GetAttribUL("filesize"), Pattern(14).size());
    EXPECT_EQ(song.GetAttrib("filetype"), "Audio");
    EXPECT_EQ(song.GetAttrib("filedir"), root.N("dl/"));
    EXPECT_EQ(files.at("limit").GetAttribUL("filesize"), kMaxShare);
    // A name without an extension gives no type, and the attribute stays empty.
    EXPECT_EQ(files.at("limit").GetAttrib("filetype"), "");
    // Nothing more to do: the subfolder is not walked.
    shares->ShareStep();
    // One folder and four files. The file in dl/sub stays out even after a further step.
    EXPECT_EQ(owner.Added(), 5u);
    loop.RunPending();
    // The owner is told about files alone, so the folder is not among the four.
    EXPECT_EQ(owner.shown.size(), 4u);
}

TEST_F(ShareDatabase, ListsComeBackAndRememberedFilesAreNotReadAgain)
{
    // With these ten there are fourteen files to remember, more than a single step takes over from
    // the list.
    for (int i = 0; i < 10; ++i)
        WriteFile(root.N("dl/more" + std::to_string(i) + ".doc"), Pattern(100 + i, 100 + i));
    // Shortened from about a gigabyte, since its contents do not matter here and hashing it would
    // take long.
    MakeSparse(root.N("dl/limit"), 5000);
    Start();
    StepUntilIdle();
    ASSERT_EQ(owner.Files().size(), 14u);
    shares->Stop();
    shares.reset();
    EXPECT_EQ(ReadFile(root.N("app/VODOZAD_share_dir.xml")),
              Utf16("<?xml version=\"1.0\"?><ShareDir><Dir Path=\"" + root.N("dl/") + "\"/></ShareDir>"));
    const std::string fileList = ReadFile(root.N("app/VODOZAD_share_file.xml"));
    ASSERT_FALSE(fileList.empty());

    // A file rewritten with other bytes of the same size and its old time is
    // taken from the list as it was: the list is trusted, the file unread.
    struct stat before {};
    ::stat(root.N("dl/a.txt").c_str(), &before);
    const std::string oldHash = owner.Files().at("a.txt").GetAttrib("filehash");
    WriteFile(root.N("dl/a.txt"), Pattern(13, 999));
    // Keeps the access and modification times from before the rewrite. Size and time then match
    // the saved entry, and nothing but the contents has changed.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, root.N("dl/a.txt").c_str(), times, 0);
    // One that changed size is hashed again.
    WriteFile(root.N("dl/song.mp3"), Pattern(20, 20));

    owner.added.clear();
    Start();
    ASSERT_TRUE(WaitUntil(loop, [&] { return owner.foldersLoaded == 1 && owner.Added() == 1; }));
    shares->ShareStep();
    // Thirteen of the fourteen remembered files still match the disk. The first step takes over
    // eleven of them and the second the remaining two, each added to the one registration of the
    // folder.
    EXPECT_EQ(owner.Added(), 1u + 11u);
    shares->ShareStep();
    EXPECT_EQ(owner.Added(), 1u + 13u);
    // The old hash no longer fits the new contents, which proves that the file was not read.
    EXPECT_EQ(owner.Files().at("a.txt").GetAttrib("filehash"), oldHash);
    // The size changed, so the saved entry is not used and the file has to wait for the walk and
    // its own hashing step.
    EXPECT_EQ(owner.Files().count("song.mp3"), 0u);
    shares->ShareStep();  // the walk finds the changed file
    shares->ShareStep();
    EXPECT_EQ(owner.Files().at("song.mp3").GetAttrib("filehash"),
              OpensslContentHash(root.N("dl/song.mp3"), root.N("scratch")));

    // Stopped while remembered files still wait: the file list stays.
    shares->Stop();
    shares.reset();
    const std::string saved = ReadFile(root.N("app/VODOZAD_share_file.xml"));
    Start();
    ASSERT_TRUE(WaitUntil(loop, [&] { return owner.foldersLoaded >= 1; }));
    shares->Stop();
    shares.reset();
    // No step ran in between, so none of the remembered files had been taken over yet. Saving just
    // the files registered so far would have lost the whole list.
    EXPECT_EQ(ReadFile(root.N("app/VODOZAD_share_file.xml")), saved);
}

TEST_F(ShareDatabase, RequestsAreAnsweredByWhatIsShared)
{
    Start();
    StepUntilIdle();
    const std::string shared = owner.Files().at("a.txt").GetAttrib("filehash");
    const std::string downloading = "0123456789ABCDEF0123456789ABCDEF";
    owner.downloading.insert(PA2W(downloading));
    // The order matters, as sessions opened by earlier rows stay open. On channel 4 user 7 asks
    // again for a file already being sent to them and is refused, while user 8 gets the same file
    // on channel 5. A running download is accepted although it is not shared. The last two hashes
    // are malformed: one is a path, the other has the right length but begins with an x.
    struct Row {
        std::uint32_t user;
        std::string hash;
        std::uint32_t channel;
        const char* answer;
    } rows[] = {
        {7, shared, 1, "ACCEPT_FILE"},
        {7, downloading, 2, "ACCEPT_FILE"},
        {7, "FEDCBA9876543210FEDCBA9876543210", 3, "REJECT_FILE"},
        {7, shared, 4, "REJECT_FILE"},
        {8, shared, 5, "ACCEPT_FILE"},
        {9, "../../etc/passwd", 6, "REJECT_FILE"},
        {9, std::string(shared).replace(0, 1, "x"), 7, "REJECT_FILE"},
    };
    for (const Row& row : rows) {
        CCmdPacket request("VUD_IM", "USER_DATA", row.user, 1);
        request.PutAttribUL("subcmd", 100);
        request.PutAttrib("p2pcmd", "REQUEST_FILE");
        request.PutAttrib("filehash", row.hash);
        request.PutAttribUL("filechannelid", row.channel);
        shares->OnSharerCommand(request);
        ASSERT_FALSE(owner.answers.empty());
        EXPECT_EQ(owner.answers.back(), std::make_pair(row.user, std::string(row.answer))) << row.channel;
    }
    EXPECT_NE(shares->FindUploadSession(1), nullptr);
    // Drops the sessions of user 7 and must leave the one of user 8 on channel 5 alone.
    shares->DropUserSessions(7);
    EXPECT_EQ(shares->FindUploadSession(1), nullptr);
    EXPECT_NE(shares->FindUploadSession(5), nullptr);
}

TEST_F(ShareDatabase, UnsharedFoldersAndTheirFilesAreWithdrawn)
{
    std::filesystem::create_directories(root.N("docs/b"));
    // The path of this folder begins with that of docs/b without lying inside it. A plain
    // comparison of prefixes would withdraw it together with docs/b.
    std::filesystem::create_directories(root.N("docs/bc"));
    WriteFile(root.N("docs/b/one.txt"), Pattern(50, 50));
    WriteFile(root.N("docs/b/two.txt"), Pattern(51, 51));
    WriteFile(root.N("docs/bc/three.txt"), Pattern(52, 52));
    // A symlinked folder below is not followed.
    std::filesystem::create_directory_symlink(root.N("outside"), root.N("docs/b/out"));
    Start();
    ShareFolder(*shares, FSPath2WCS(root.N("docs")), true);
    std::list<std::wstring> folders;
    shares->GetSharedFolders(folders);
    // The download folder, docs, docs/b and docs/bc. Reached through the symlink, docs/b/out would
    // be a fifth.
    EXPECT_EQ(folders.size(), 4u);
    EXPECT_FALSE(IsShared(folders, FSPath2WCS(root.N("docs/b/out"))));
    EXPECT_TRUE(IsShared(folders, FSPath2WCS(root.N("docs/bc"))));
    EXPECT_TRUE(HasSharedBelow(folders, FSPath2WCS(root.N("docs"))));
    // Below docs/b there is nothing but the symlink, which was not shared.
    EXPECT_FALSE(HasSharedBelow(folders, FSPath2WCS(root.N("docs/b"))));
    EXPECT_TRUE(HasSubfolders(FSPath2WCS(root.N("docs"))));
    EXPECT_FALSE(HasSubfolders(FSPath2WCS(root.N("docs/bc"))));
    StepUntilIdle();
    ASSERT_EQ(owner.Files().count("one.txt"), 1u);
    const std::string one = owner.Files().at("one.txt").GetAttrib("filehash");
    const std::string two = owner.Files().at("two.txt").GetAttrib("filehash");

    // /docs/b with its subfolders takes neither /docs nor /docs/bc.
    UnshareFolder(*shares, FSPath2WCS(root.N("docs/b")), true);
    folders.clear();
    shares->GetSharedFolders(folders);
    EXPECT_FALSE(IsShared(folders, FSPath2WCS(root.N("docs/b"))));
    EXPECT_TRUE(IsShared(folders, FSPath2WCS(root.N("docs/bc"))));
    EXPECT_TRUE(IsShared(folders, FSPath2WCS(root.N("docs"))));
    // Compared as sets, so the order of withdrawal is left open. The folder is named by the hash
    // of its path and the two files by the hash of their contents.
    EXPECT_EQ(std::set<std::string>(owner.deleted.begin(), owner.deleted.end()),
              (std::set<std::string>{FolderHash(root.N("docs/b/")), one, two}));
    EXPECT_EQ(shares->FindSharedFile(PA2W(one)), nullptr);
    EXPECT_NE(shares->FindSharedFile(PA2W(owner.Files().at("three.txt").GetAttrib("filehash"))), nullptr);
    CCmdPacket request("VUD_IM", "USER_DATA", 7, 1);
    request.PutAttrib("p2pcmd", "REQUEST_FILE");
    request.PutAttrib("filehash", one);
    request.PutAttribUL("filechannelid", 9);
    // A withdrawn file has to be refused from now on, although it still exists on disk.
    shares->OnSharerCommand(request);
    EXPECT_EQ(owner.answers.back().second, "REJECT_FILE");

    // The download folder stays shared.
    owner.deleted.clear();
    shares->RemoveSharedFolder(FSPath2WCS(root.N("dl")));
    EXPECT_TRUE(shares->IsFolderScanned(FSPath2WCS(root.N("dl"))));
    EXPECT_TRUE(owner.deleted.empty());
    // Folders that are none, or shared already, are not registered again.
    const std::size_t registered = owner.Added();
    // Three different reasons: the folder does not exist, it is shared already, or the path is
    // that of a regular file.
    EXPECT_FALSE(shares->AddSharedFolder(FSPath2WCS(root.N("nothing"))));
    EXPECT_FALSE(shares->AddSharedFolder(FSPath2WCS(root.N("docs"))));
    EXPECT_FALSE(shares->AddSharedFolder(FSPath2WCS(root.N("dl/a.txt"))));
    EXPECT_EQ(owner.Added(), registered);
}

// The last folder of the path is taken off whether or not a slash follows it, and the result ends
// in a slash. For a cache folder directly below the root, the root itself remains.
TEST(ShareLists, LiveBesideTheCacheFolder)
{
    struct Row {
        const wchar_t* cache;
        const wchar_t* lists;
    } rows[] = {{L"/home/u/.vodozad/cache/", L"/home/u/.vodozad/"},
                {L"/home/u/.vodozad/cache", L"/home/u/.vodozad/"},
                {L"/cache/", L"/"}};
    for (const Row& row : rows)
        EXPECT_EQ(CShareFileMgr::ListFolderOf(row.cache), row.lists) << row.cache;
}

TEST_F(ShareDatabase, AFolderWithABackslashIsRegisteredDoubled)
{
    // The C++ literal stands for a name with a single backslash, which is an ordinary character in
    // a Linux file name.
    ASSERT_EQ(::mkdir(root.N("a\\b").c_str(), 0700), 0);
    Start();
    // Waits for the download folder to be registered first, so that the last entry below is the
    // folder added here.
    ASSERT_TRUE(WaitUntil(loop, [&] { return owner.Added() == 1; }));
    ASSERT_TRUE(shares->AddSharedFolder(FSPath2WCS(root.N("a\\b"))));
    const CCmdPacket& packet = owner.added.back();
    EXPECT_EQ(packet.GetAttrib("filename"), root.N("a\\\\b/"));
    // The hash is taken over the doubled form with its trailing slash, the same text that is sent
    // as the name, and not over the path on disk.
    EXPECT_EQ(packet.GetAttrib("filehash"), FolderHash(root.N("a\\\\b/")));
}

}  // namespace
