// Alice's share database registers her folders and files through her real
// server client with the stand-in servers in this process; bob's real client
// searches and browses them, sees them go when alice unshares a folder, and
// finds nothing once she has signed out.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>

#include "FileShareTestSupport.h"
#include "ShareFileMgr.h"
#include "SharedFolderWalk.h"
#include "StandinFixture.h"
#include "e2e/ClientShareOwner.h"

namespace {

// Bob's side: the directory's replies, as the server client hands them over
// on its thread.
class CDirectoryNotify : public RecordingNotify {
public:
    void OnSearchP2PFile(CCmdPacket& packet) override
    {
        Keep(hits, packet);
        RecordingNotify::OnSearchP2PFile(packet);
    }
    void OnP2PDir(CCmdPacket& packet) override
    {
        Keep(folders, packet);
        RecordingNotify::OnP2PDir(packet);
    }
    bool OnP2PFileList(std::list<tagP2P_FILE_ITEM>& list) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const tagP2P_FILE_ITEM& item : list)
                files.insert(item.filename + " " + item.filehash);
        }
        wantNextPage = !list.empty();
        return RecordingNotify::OnP2PFileList(list);
    }
    std::set<std::string> HitNames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::set<std::string> names;
        for (const CCmdPacket& hit : hits)
            names.insert(hit.GetAttrib("filename") + " " + hit.GetAttrib("filehash"));
        return names;
    }
    std::set<std::string> FolderNames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::set<std::string> names;
        for (const CCmdPacket& folder : folders)
            names.insert(folder.GetAttrib("filename"));
        return names;
    }
    std::set<std::string> Files()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return files;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        hits.clear();
        folders.clear();
        files.clear();
    }

private:
    void Keep(std::vector<CCmdPacket>& list, const CCmdPacket& packet)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(packet);
    }
    std::mutex mutex;
    std::vector<CCmdPacket> hits;
    std::vector<CCmdPacket> folders;
    std::set<std::string> files;
};

class ShareStandin : public StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        std::filesystem::create_directories(root.N("dl"));
        std::filesystem::create_directories(root.N("docs"));
        std::filesystem::create_directories(root.N("app"));
        WriteFile(root.N("dl/a.txt"), Pattern(1000, 1));
        WriteFile(root.N("dl/song.mp3"), Pattern(3 * 1048576 + 5, 2));
        WriteFile(root.N("dl/thumbs.db"), Pattern(10, 3));
        WriteFile(root.N("dl/empty.txt"), std::string());
        WriteFile(root.N("docs/report.doc"), Pattern(5000, 4));
        std::filesystem::create_symlink(root.N("docs/report.doc"), root.N("dl/link.doc"));
    }
    // Bob's search, answered hit by hit.
    std::set<std::string> Search(const std::string& express)
    {
        bobNotify.Clear();
        CCmdPacket search;
        search.PutAttribUL("searchid", 5);
        search.PutAttrib("express", express);
        search.PutAttrib("filetype", "");
        bob->SearchP2PFile(search);
        // The end of the answers shows as a folder listing asked after it.
        bob->GetP2PDir(alice);
        const std::size_t ends = bobNotify.Count("OnP2PDirEnd");
        EXPECT_TRUE(Await([&] { return bobNotify.Count("OnP2PDirEnd") > ends; }));
        return bobNotify.HitNames();
    }
    std::string Hash(const std::string& name) { return OpensslContentHash(root.N(name), root.N("scratch")); }

    CTempFolder root;
    CDirectoryNotify bobNotify;
    IKVMTC2S* bob = nullptr;
    std::uint32_t alice = CStandinHarness::Demo("alice").uid;
};

TEST_F(ShareStandin, BobFindsExactlyWhatAliceShares)
{
    StandinSession& aliceSession = NewSession();
    ASSERT_TRUE(SignIn(aliceSession, "alice"));
    bob = CreateKVClient(bobNotify);
    ASSERT_TRUE(SignIn(*bob, bobNotify, "bob"));

    CClientShareOwner owner(*aliceSession.client, FSPath2WCS(root.N("dl")), FSPath2WCS(root.N("app/")));
    auto shares = std::make_unique<CShareFileMgr>(owner, loop);
    ASSERT_TRUE(shares->StartThread());
    ASSERT_TRUE(Await([&] { return shares->IsLoaded(); }));
    ShareFolder(*shares, FSPath2WCS(root.N("docs")), false);
    for (int step = 0; step < 8; ++step)
        shares->ShareStep();
    ASSERT_EQ(shares->CountSharedFiles(), 3u);

    const std::set<std::string> all{"a.txt " + Hash("dl/a.txt"), "song.mp3 " + Hash("dl/song.mp3"),
                                    "report.doc " + Hash("docs/report.doc")};
    // What alice sent may still be on its way: searched until it is there.
    ASSERT_TRUE(Await([&] { return Search("") == all; }, 10000));
    EXPECT_EQ(Search("SONG"), (std::set<std::string>{"song.mp3 " + Hash("dl/song.mp3")}));
    EXPECT_EQ(bobNotify.FolderNames(), (std::set<std::string>{root.N("dl/"), root.N("docs/")}));
    bob->GetP2PFile(alice, 0);
    ASSERT_TRUE(Await([&] { return bobNotify.Files().size() == 3; }));
    EXPECT_EQ(bobNotify.Files(), all);

    // Unshared: the folder and its file leave the directory.
    UnshareFolder(*shares, FSPath2WCS(root.N("docs")), false);
    ASSERT_TRUE(Await([&] { return Search("report").empty(); }, 10000));
    EXPECT_EQ(bobNotify.FolderNames(), (std::set<std::string>{root.N("dl/")}));

    // Signed out: nothing of hers is found.
    shares->Stop();
    shares.reset();
    aliceSession.client->Release();
    aliceSession.client = nullptr;
    ASSERT_TRUE(Await([&] { return Search("").empty(); }, 10000));
    EXPECT_TRUE(bobNotify.FolderNames().empty());
    bob->Release();
}

}  // namespace
