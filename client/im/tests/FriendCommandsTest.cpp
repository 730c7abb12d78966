// The friends tree fed by the stand-in servers, two or three real clients:
// presence, themes, locations, scoped renames, group moves and deletions
// reach the other's tree and open window; pictures travel through the
// server into the picture cache, and hostile blocks pushed at a client write
// nothing and keep the cached picture.
#include <filesystem>

#include "ImSessions.h"
#include "base/DataPacket.h"
#include "base/MD5.h"
#include "base/Zip.h"
#include "im/UserPictureCache.h"

namespace {

namespace fs = std::filesystem;

// Picture content for the tests, made by a small generator whose unsigned arithmetic wraps by
// definition. The same n and seed give the same bytes on each run, so a file can be compared byte
// for byte after its journey. The bytes form no real image; the tests only follow them as data.
std::string Bytes(std::size_t n, unsigned seed)
{
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 of the state are taken, since the low bits of such a generator repeat
        // after a few steps: the lowest one merely alternates.
        out[i] = static_cast<char>(seed >> 16);
    }
    return out;
}

// Builds a picture block by hand: the type, then the size the block claims for the unpacked
// picture, then the data. The claimed size comes from the caller and is not checked against the
// data, which is what lets a test state a wrong one.
std::string Block(const std::string& type, std::uint32_t stated, const std::string& data)
{
    CDataOutPacket out;
    out << type;
    out << stated;
    out.WriteData(data.data(), static_cast<unsigned int>(data.size()));
    return std::string(reinterpret_cast<const char*>(out.GetData()), static_cast<std::size_t>(out.GetLength()));
}

// The packed form of raw, as the data of a block whose type is sent compressed. ZipCompress hands
// back a new[] buffer through out, so the bytes are copied into the string before the buffer is
// deleted here.
std::string Packed(const std::string& raw)
{
    unsigned char* out = nullptr;
    const std::uint32_t n =
        ZipCompress(reinterpret_cast<const unsigned char*>(raw.data()), static_cast<std::uint32_t>(raw.size()), &out);
    std::string packed(reinterpret_cast<const char*>(out), n);
    delete[] out;
    return packed;
}

class FriendCommands : public ImSessions {
protected:
    // The user's own record of a contact, or null when the tree has none. Tests look it up afresh
    // in each poll instead of keeping the pointer, because the tree changes while the loop is
    // pumped.
    const FRIEND_RECORD* Record(CImUser& u, std::uint32_t uid) { return u.imc.GetFriendTree().FindFriendRecord(uid); }
    // 255 stands for "no such contact". It differs from the statuses 0 to 3 the tests wait for, so
    // a poll before the friend list has arrived just goes on waiting and reads no null record.
    std::uint8_t StatusIn(CImUser& u, std::uint32_t uid)
    {
        const FRIEND_RECORD* r = Record(u, uid);
        return r ? r->status : 255;
    }
    // Ends a session by taking its owner out of users. The caller's reference must not be used
    // afterwards; a test that signs the user in again takes a new one. A user not in the list is
    // left alone.
    void SignOut(CImUser& u)
    {
        for (auto it = users.begin(); it != users.end(); ++it)
            if (it->get() == &u) {
                users.erase(it);
                // The erase has invalidated the iterator, so the loop must not take another step.
                return;
            }
    }
    // A new friend group of the user's, once the server has named it; 0
    // when it does not come.
    std::uint32_t NewGroup(CImUser& u, const std::wstring& name)
    {
        // The new id is learnt by searching the tree for the name, so the name must not be in use
        // already, or the older group's id could be returned. The result of Pump is not looked at:
        // on a timeout id is still 0, and callers assert on that.
        u.imc.AddFriendGroup(name);
        std::uint32_t id = 0;
        Pump([&] {
            for (const auto& g : u.imc.GetFriendTree().Groups())
                if (g.record.groupname == PW2A(name))
                    id = g.record.groupid;
            return id != 0;
        });
        return id;
    }
    // Ends in a slash, so that a file name can be appended directly.
    static std::string Cache(CImUser& u) { return u.dir.Path() + "/tqa_user_image/"; }
    // A file of the user's folder with these bytes.
    static std::wstring Picture(CImUser& u, const std::string& name, const std::string& bytes)
    {
        // The file must be on disk before its path is handed on, since the client under test reads
        // it from there.
        kvtest::WriteFile(u.dir.File(name), bytes);
        return FSPath2WCS(u.dir.File(name));
    }
    // Everything below dir as sorted relative paths, subfolders included. A folder that does not
    // exist gives an empty list, because the error goes into ec instead of being thrown.
    static std::vector<std::string> Files(const std::string& dir)
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec))
            out.push_back(fs::relative(e.path(), dir).string());
        // Directory iteration has no fixed order; sorted lists can be compared with ==.
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(FriendCommands, PresenceReachesTheOthersTreeAndOpenWindow)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    ASSERT_TRUE(Pump([&] { return StatusIn(bob, alice.Uid()) == 1; }));
    ASSERT_TRUE(bob.imc.OpenSessionWindow(alice.Uid(), false));
    const CWindowRecord* window = bob.windows.For(alice.Uid());
    ASSERT_NE(window, nullptr);

    // One status change: what alice chooses, what bob's tree then shows, and the exact events his
    // open window gets. Each row differs from the status before it, starting from 1 at sign-in, so
    // there is always a change to wait for. Status 0 gives two events, the others one.
    struct Row {
        std::uint8_t chosen;
        std::uint8_t seen;
        std::vector<std::string> events;
    };
    // Invisible is offline for the friends.
    for (const Row& row : {Row{3, 3, {"status 3"}}, Row{2, 2, {"status 2"}}, Row{0, 0, {"status 0", "offline"}},
                           Row{1, 1, {"status 1"}}}) {
        // The window's events pile up over all rows; this index marks where the row's own begin.
        const std::size_t before = window->events.size();
        const int titles = alice.host.titleRefreshes;
        SetStatus(alice, row.chosen);
        ASSERT_TRUE(Pump([&] { return StatusIn(bob, alice.Uid()) == row.seen; })) << int(row.chosen);
        // The tree and the window are waited for separately, as the tree may show the status
        // before the window has its last event. Waiting with >= and then comparing exactly lets a
        // surplus event fail the row.
        ASSERT_TRUE(Pump([&] { return window->events.size() >= before + row.events.size(); }));
        EXPECT_EQ(std::vector<std::string>(window->events.begin() + static_cast<std::ptrdiff_t>(before),
                                           window->events.end()),
                  row.events);
        // The own change: the title only, never the own tree.
        EXPECT_EQ(alice.host.self.status, row.chosen);
        // Only a rise is asked for, not an exact number of refreshes.
        EXPECT_GT(alice.host.titleRefreshes, titles);
        EXPECT_FALSE(alice.imc.GetFriendTree().IsFriend(alice.Uid()));
    }
    // The bob tree's caption of alice's group counts her as she is.
    const CFriendTree::CGroup* group = bob.imc.GetFriendTree().FindFriendGroup(alice.Uid());
    ASSERT_NE(group, nullptr);
    // The number before the slash counts the members on line. Alice ended the table with status 1,
    // so it must be 1.
    EXPECT_NE(group->caption.find(L"(1/"), std::wstring::npos);

    SignOut(alice);
    // Alice's id is written out here, since her session object went with SignOut.
    ASSERT_TRUE(Pump([&] { return StatusIn(bob, 1001) == 0; }));
    ASSERT_TRUE(Pump([&] { return !window->events.empty() && window->events.back() == "offline"; }));
}

TEST_F(FriendCommands, ThemesAndLocationsReachTheTreeAndTheOwnRecord)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    // Locations at sign-in: the own one, and bob's to alice, who was on line.
    ASSERT_TRUE(Pump([&] { return alice.host.self.ipinfo == PW2A(L"本机"); }));
    ASSERT_TRUE(Pump([&] { return bob.host.self.ipinfo == PW2A(L"本机"); }));
    // Bob signed in second, so alice can learn his location only from a notice sent to her session
    // while it runs.
    ASSERT_TRUE(Pump([&] { return alice.imc.GetFriendTree().GetUserLocation(bob.Uid()) == L"本机"; }));

    // The line break is part of the test: the theme keeps its "\r\n" in the records, while the
    // caption, being one line in the tree, shows a single space in its place.
    alice.imc.SetTheme(L"今天在家办公\r\n有事打电话");
    ASSERT_TRUE(
        Pump([&] { return bob.imc.GetFriendTree().GetUserTheme(alice.Uid()) == L"今天在家办公\r\n有事打电话"; }));
    EXPECT_EQ(alice.host.self.theme, PW2A(L"今天在家办公\r\n有事打电话"));
    EXPECT_EQ(CFriendTree::FriendCaption(*Record(bob, alice.Uid())), L"艾丽丝 - 今天在家办公 有事打电话");
    EXPECT_FALSE(alice.imc.GetFriendTree().IsFriend(alice.Uid()));
}

TEST_F(FriendCommands, ARenameIsSeenByItsAuthorAlone)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    CImUser& carol = SignedIn("carol");
    // Carol's record of bob has to be there before the rename; otherwise her name for him could be
    // right simply because it was loaded later.
    ASSERT_TRUE(Pump([&] { return Record(carol, bob.Uid()) != nullptr; }));
    alice.imc.UpdateNickName(bob.Uid(), L"小鲍");
    ASSERT_TRUE(Pump([&] { return alice.imc.GetFriendTree().GetUserDisplayName(bob.Uid()) == L"小鲍"; }));
    // That something does not reach carol cannot be waited for directly. The marker, sent from
    // alice after the rename, gives a rename passed on by mistake its time to arrive before
    // carol's tree is read.
    Marker(alice, carol, "marker after the rename");
    EXPECT_EQ(carol.imc.GetFriendTree().GetUserDisplayName(bob.Uid()), L"鲍勃");
    EXPECT_EQ(bob.host.self.nickname, PW2A(L"鲍勃"));
    // The next sign-in keeps it for alice only.
    SignOut(alice);
    // A new session with a new tree, so the name it shows must have come back from the server.
    CImUser& again = SignedIn("alice");
    EXPECT_EQ(again.imc.GetFriendTree().GetUserDisplayName(bob.Uid()), L"小鲍");
    // An empty name gives the contact's own back.
    again.imc.UpdateNickName(bob.Uid(), L"");
    ASSERT_TRUE(Pump([&] { return again.imc.GetFriendTree().GetUserDisplayName(bob.Uid()) == L"鲍勃"; }));
    // Records from the server never carry a password.
    EXPECT_TRUE(Record(again, bob.Uid())->password.empty());
}

TEST_F(FriendCommands, GroupMovesFollowTheServerAndGroupZeroRefetches)
{
    CImUser& alice = SignedIn("alice");
    const std::uint32_t bob = Uid("bob");
    ASSERT_NE(Record(alice, bob), nullptr);
    ASSERT_EQ(Record(alice, bob)->groupid, 0u);
    const std::uint32_t project = NewGroup(alice, L"项目(一)");
    const std::uint32_t clients = NewGroup(alice, L"客户");
    ASSERT_NE(project, 0u);
    ASSERT_NE(clients, 0u);
    // New groups come after the built-in ones.
    EXPECT_FALSE(CFriendTree::IsBuiltInGroup(project));

    // A move from or to group 0 makes the client fetch its friend list again; one between two made
    // groups does not. Bob goes from 0 to project (one fetch), project to clients (none), clients
    // to 0 (one), so the order of the rows matters.
    struct Row {
        std::uint32_t to;
        int refetches;
    };
    for (const Row& row : {Row{project, 1}, Row{clients, 0}, Row{0, 1}}) {
        // Both counters are read before the move, since a fetch may start as soon as the server
        // answers.
        const int ends = alice.friendEnds;
        const int cleared = alice.host.friendListsCleared;
        alice.imc.UpdateFriendGroup(bob, row.to);
        // The null check is needed because a refetch clears the list first, and bob may have no
        // record for a moment.
        ASSERT_TRUE(Pump([&] { return Record(alice, bob) && Record(alice, bob)->groupid == row.to; })) << row.to;
        if (row.refetches)
            ASSERT_TRUE(Pump([&] { return alice.friendEnds == ends + 1; })) << row.to;
        else
            EXPECT_TRUE(StaysTrue([&] { return alice.friendEnds == ends; })) << row.to;
        EXPECT_EQ(alice.host.friendListsCleared, cleared + row.refetches);
        // Bob is alone in either made group; back in group 0 he is one of three.
        EXPECT_EQ(alice.imc.GetFriendTree().GetGroupMemberCount(row.to), row.to == 0 ? 3 : 1);
    }
    // The group's name keeps its parenthesis through every recount.
    EXPECT_EQ(alice.imc.GetFriendTree().FindGroup(project)->caption, L"项目(一)(0/0)");
    // Group 0 is never deleted; an emptied group is.
    alice.imc.OnDeleteFriendGroup(0);
    // OnDeleteFriendGroup is the handler for the server's notice, called directly here, so the
    // result can be checked without pumping.
    EXPECT_NE(alice.imc.GetFriendTree().FindGroup(0), nullptr);
    alice.imc.DeleteFriendGroup(project);
    ASSERT_TRUE(Pump([&] { return alice.imc.GetFriendTree().FindGroup(project) == nullptr; }));
}

TEST_F(FriendCommands, DeletingAFriendClosesBothWindows)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    ASSERT_TRUE(alice.imc.OpenSessionWindow(bob.Uid(), false));
    ASSERT_TRUE(bob.imc.OpenSessionWindow(alice.Uid(), false));
    alice.imc.DeleteFriend(bob.Uid());
    ASSERT_TRUE(Pump([&] { return alice.imc.FindSessionWindow(bob.Uid()) == nullptr; }));
    ASSERT_TRUE(Pump([&] { return bob.imc.FindSessionWindow(alice.Uid()) == nullptr; }));
    // The window records kept by the test outlive the windows, so they can still be asked after
    // FindSessionWindow has returned null.
    EXPECT_TRUE(alice.windows.For(bob.Uid())->released);
    EXPECT_TRUE(bob.windows.For(alice.Uid())->released);
    EXPECT_FALSE(alice.imc.IsContact(bob.Uid()));
    EXPECT_FALSE(bob.imc.IsContact(alice.Uid()));
    // Exactly one entry: the removal is reported once to alice's host.
    EXPECT_EQ(alice.host.removedFriends, std::vector<std::uint32_t>{bob.Uid()});
}

TEST_F(FriendCommands, BadListItemsChangeNothingAndCrashNothing)
{
    CImUser& alice = SignedIn("alice");
    const std::size_t friends = alice.imc.GetFriendTree().GetFriendCount();
    tagUSER_ITEM stray;
    stray.userid = 4242;
    stray.username = std::string(5000, 'x');
    stray.groupid = 777;
    alice.imc.OnUserItem(stray);
    alice.imc.OnUpdateFriendGroup(Uid("bob"), 778);
    alice.imc.OnUserStatus(Uid("bob"), 9);
    tagUSER_ITEM self;
    self.userid = alice.Uid();
    self.username = "alice";
    alice.imc.OnUserItem(self);
    CCmdPacket empty;
    alice.imc.OnPicture(0, empty);
    alice.imc.OnPicture(Uid("bob"), empty);
    // Runs whatever the handlers have queued, so that the checks see its effect as well.
    loop.RunPending();
    EXPECT_FALSE(alice.imc.IsContact(4242));
    EXPECT_EQ(Record(alice, Uid("bob"))->groupid, 0u);
    EXPECT_EQ(alice.imc.GetUserStatus(Uid("bob")), 9);
    // The own record in group 0 is listed as the server sent it.
    EXPECT_EQ(alice.imc.GetFriendTree().GetFriendCount(), friends + 1);
    // Compares addresses: although the tree now has a record with alice's id, her own lookups must
    // still go to the host's record.
    EXPECT_EQ(alice.imc.GetUserInfo(alice.Uid()), &alice.host.self);
}

TEST_F(FriendCommands, APictureTravelsIntoTheOthersCacheOnceAndByteForByte)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    const std::string jpeg = Bytes(30000, 7);
    alice.imc.SetOwnPicture(Picture(alice, "me.jpg", jpeg));
    ASSERT_FALSE(alice.host.ownPictures.empty());
    EXPECT_EQ(alice.host.ownPictures.back(), FSPath2WCS(alice.dir.File("me.jpg")));
    // Alice's copy of her own file is looked for as "1001.jpg", while one that came through the
    // server is "1001.JPG". On a case-sensitive file system these are two names.
    EXPECT_EQ(kvtest::ReadFile(Cache(alice) + "1001.jpg"), jpeg);
    // The upload reaches the server before bob asks.
    Marker(alice, bob, "marker after the upload");

    ASSERT_TRUE(bob.imc.OpenSessionWindow(alice.Uid(), false));
    // The empty path means nothing is cached yet. The request goes on in the background and the
    // picture turns up later through GetUserImage, the window and the host.
    EXPECT_EQ(bob.imc.RequestUserImage(alice.Uid()), L"");
    ASSERT_TRUE(Pump([&] { return !bob.imc.GetUserImage(alice.Uid()).empty(); }));
    EXPECT_EQ(bob.imc.GetUserImage(alice.Uid()), FSPath2WCS(Cache(bob) + "1001.JPG"));
    EXPECT_EQ(kvtest::ReadFile(Cache(bob) + "1001.JPG"), jpeg);
    EXPECT_EQ(bob.windows.For(alice.Uid())->pictures.back(), FSPath2WCS(Cache(bob) + "1001.JPG"));
    EXPECT_EQ(bob.host.memberPictures.back().second, FSPath2WCS(Cache(bob) + "1001.JPG"));
    // The cached block's fingerprint is the server's: no block again.
    const int answers = bob.pictureAnswers;
    // Now the cached path comes back at once, while the server is still asked whether it is
    // current.
    EXPECT_EQ(bob.imc.RequestUserImage(alice.Uid()), FSPath2WCS(Cache(bob) + "1001.JPG"));
    Marker(alice, bob, "marker after the second request");
    // Marker first, then a while of watching: a second block would have raised the counter.
    EXPECT_TRUE(StaysTrue([&] { return bob.pictureAnswers == answers; }));

    // After alice's next sign-in her picture comes back onto her title.
    SignOut(alice);
    CImUser& again = SignedIn("alice");
    // The own id takes the same route as a contact's, and the new session starts with no cached
    // picture, so this result is empty too.
    EXPECT_EQ(again.imc.RequestUserImage(again.Uid()), L"");
    ASSERT_TRUE(Pump([&] { return !again.host.ownPictures.empty(); }));
    EXPECT_EQ(again.host.ownPictures.back(), FSPath2WCS(Cache(again) + "1001.JPG"));
    EXPECT_EQ(kvtest::ReadFile(Cache(again) + "1001.JPG"), jpeg);
}

TEST_F(FriendCommands, PictureTypesByExtension)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    struct Row {
        const char* file;
        bool taken;
        const char* cached;  // at bob, empty when refused
        bool packed;
    };
    for (const Row& row : {Row{"a.gif", true, "1001.GIF", false}, Row{"a.JPEG", true, "1001.JPG", true},
                           Row{"a.bmp", true, "1001.BMP", true}, Row{"a.Ico", true, "1001.ICO", true},
                           Row{"a.png", false, "", false}, Row{"noextension", false, "", false}}) {
        // Text that packs well, so that a packed block does not hold it as
        // it stands; each row's own, since the fingerprint reads only the
        // middle of the block.
        std::string bytes;
        // Whole phrases are added until the text reaches 5000 bytes, so the file name recurs
        // throughout, the middle included.
        while (bytes.size() < 5000)
            bytes += std::string("a picture of alice as ") + row.file + ", ";
        const int before = bob.pictureAnswers;
        // The return value tells whether the file was accepted. For a refused type nothing was
        // sent, so the rest of the row is skipped and its empty cached name is never used.
        EXPECT_EQ(alice.imc.UploadOwnPicture(Picture(alice, row.file, bytes)), row.taken) << row.file;
        if (!row.taken)
            continue;
        Marker(alice, bob, std::string("marker ") + row.file);
        bob.imc.RequestUserImage(alice.Uid());
        ASSERT_TRUE(Pump([&] { return bob.pictureAnswers > before; })) << row.file;
        EXPECT_EQ(kvtest::ReadFile(Cache(bob) + row.cached), bytes) << row.file;
        // Only the new type's file is cached.
        EXPECT_EQ(Files(Cache(bob)), (std::vector<std::string>{row.cached, "1001_pic"})) << row.file;
        // "1001_pic" holds the block as received. Finding the text in it unchanged means the type
        // travels unpacked, as GIF does.
        const std::string block = kvtest::ReadFile(Cache(bob) + "1001_pic");
        EXPECT_EQ(block.find(bytes) != std::string::npos, !row.packed) << row.file;
    }
    // Above the server's cap: refused, nothing sent, the cache unchanged.
    const std::string cached = kvtest::ReadFile(Cache(alice) + "1001_pic");
    // 1,048,577 bytes, one above 2^20. A GIF is used because it is not packed; a run of one letter
    // in a packed type would shrink far below the limit.
    EXPECT_FALSE(alice.imc.UploadOwnPicture(Picture(alice, "big.gif", std::string((1 << 20) + 1, 'g'))));
    EXPECT_EQ(kvtest::ReadFile(Cache(alice) + "1001_pic"), cached);
}

TEST_F(FriendCommands, AnOwnPictureOfAnotherTypeIsRefusedAndTheOldOneStays)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    const std::string jpeg = Bytes(3000, 3);
    ASSERT_TRUE(alice.imc.SetOwnPicture(Picture(alice, "me.jpg", jpeg)));
    const std::size_t shown = alice.host.ownPictures.size();
    const std::vector<std::string> cached = Files(Cache(alice));
    // Three ways to be refused: a type that is not accepted, no extension at all, and an accepted
    // type with no content. Each must leave the shown picture, the list of cached files and the
    // old file's bytes as they were.
    for (const char* file : {"me.png", "me", "empty.gif"}) {
        const std::string bytes = std::string(file) == "empty.gif" ? std::string() : Bytes(2000, 9);
        EXPECT_FALSE(alice.imc.SetOwnPicture(Picture(alice, file, bytes))) << file;
        EXPECT_EQ(alice.host.ownPictures.size(), shown) << file;
        EXPECT_EQ(Files(Cache(alice)), cached) << file;
        EXPECT_EQ(kvtest::ReadFile(Cache(alice) + "1001.jpg"), jpeg) << file;
    }
    // This file was never written, so the refusal comes from the failed read and not from the
    // type.
    EXPECT_FALSE(alice.imc.SetOwnPicture(FSPath2WCS(alice.dir.File("missing.bmp"))));
    // Bob still gets the picture alice had.
    Marker(alice, bob, "marker after the refused pictures");
    bob.imc.RequestUserImage(alice.Uid());
    ASSERT_TRUE(Pump([&] { return !bob.imc.GetUserImage(alice.Uid()).empty(); }));
    EXPECT_EQ(kvtest::ReadFile(Cache(bob) + "1001.JPG"), jpeg);
}

TEST_F(FriendCommands, HostileBlocksWriteNothingAndKeepTheCachedPicture)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    const std::string jpeg = Bytes(4000, 11);
    alice.imc.SetOwnPicture(Picture(alice, "me.jpg", jpeg));
    Marker(alice, bob, "marker after the upload");
    bob.imc.RequestUserImage(alice.Uid());
    ASSERT_TRUE(Pump([&] { return !bob.imc.GetUserImage(alice.Uid()).empty(); }));
    // The listing covers bob's whole folder and not just the cache, so a file written beside the
    // cache through a path in the type would show up too.
    const std::vector<std::string> files = Files(bob.dir.Path());
    const std::string block = kvtest::ReadFile(Cache(bob) + "1001_pic");

    // With 3000 raw bytes, 3000 is the honest stated size; 2999 and 3001 are each wrong by one.
    const std::string raw = Bytes(3000, 5);
    struct Row {
        const char* note;
        std::string block;
    };
    // GIF data is unpacked, so 2999 or 3001 bytes against a stated 3000 is a plain length
    // mismatch. The last two rows are cut short by hand: eight bytes hold a length of 4 and "JPG"
    // with its zero but no size, and two bytes do not even fill the length. Their sizes are given
    // explicitly because the literals contain zeros, which would otherwise end the string.
    const std::vector<Row> rows = {
        {"path in the type", Block("../x", 3000, Packed(raw))},
        {"absolute type", Block("/tmp/x", 3000, Packed(raw))},
        {"PNG", Block("PNG", 3000, Packed(raw))},
        {"stated above the data", Block("JPG", 3001, Packed(raw))},
        {"stated below the data", Block("JPG", 2999, Packed(raw))},
        {"stated 2^31", Block("JPG", 0x80000000u, Packed(raw))},
        {"stated above the cap", Block("JPG", (4u << 20) + 1, Packed(raw))},
        {"stated 0", Block("JPG", 0, Packed(raw))},
        {"corrupt packed data", Block("JPG", 3000, Bytes(600, 9))},
        {"short GIF", Block("GIF", 3000, raw.substr(0, 2999))},
        {"long GIF", Block("GIF", 3000, raw + "x")},
        {"no data", Block("BMP", 3000, "")},
        {"type only", std::string("\0\0\0\4JPG\0", 8)},
        {"truncated", std::string("\0\0", 2)},
    };
    for (const Row& row : rows) {
        CCmdPacket answer("VUD_IM", "GET_PICTURE", bob.Uid(), bob.Uid());
        // The block claims to be alice's picture, for which bob has a good copy that could be
        // overwritten.
        answer.PutAttribUL("userid", alice.Uid());
        answer.PutAttribDT(row.block.data(), static_cast<std::uint32_t>(row.block.size()));
        // Read before the push, so the answer cannot slip in uncounted. The counter rises for
        // refused blocks too, which shows that the block was handled before the files are
        // compared.
        const int before = bob.pictureAnswers;
        ASSERT_TRUE(harness.Server().PushPacket(bob.Uid(), answer)) << row.note;
        ASSERT_TRUE(Pump([&] { return bob.pictureAnswers > before; })) << row.note;
        EXPECT_EQ(Files(bob.dir.Path()), files) << row.note;
        EXPECT_EQ(kvtest::ReadFile(Cache(bob) + "1001.JPG"), jpeg) << row.note;
        EXPECT_EQ(kvtest::ReadFile(Cache(bob) + "1001_pic"), block) << row.note;
    }
    EXPECT_FALSE(fs::exists(bob.dir.Path() + "/x"));
    // One line for the user, not one per block.
    EXPECT_EQ(bob.host.LogCount(L"the picture block of user 1001 is refused"), 1);
}
