// The whiteboard object store with participants A, B, C and the owner's 1:
// what each command stores and who receives what, the late joiner's fetch,
// the edits on stored shape records and their bounds, the caps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "media/MediaDrops.h"
#include "media/WBChannel.h"
#include "WBBlocks.h"

namespace {

using kvmedia::CWBDataTransCenter;
using wbrecord::GetLe32;
using wbrecord::PutLe32;

// SetUp adds them in this ascending order. The tests compare deliveries by position, so the
// receivers are expected as owner, A, B, C, less the sender.
constexpr std::uint32_t kOwner = 1, A = 10, B = 11, C = 12;

// A shape record of a kind and size, every byte after kind and length 0.
std::string Shape(std::uint32_t kind, std::size_t size)
{
    std::string s(size, '\0');
    if (size >= 4)
        PutLe32(&s[0], kind);
    if (size >= 8)
        PutLe32(&s[4], static_cast<std::uint32_t>(size));
    return s;
}

std::int32_t At(const std::string& s, std::size_t at)
{
    return static_cast<std::int32_t>(GetLe32(&s[at]));
}

// One block as one receiver got it. The accessors rely on the 12-byte head, command at 0, id at 4,
// page at 8, payload from 12 on, and do not check for it; Payload is empty for a bare head.
struct CDelivery {
    std::uint32_t to;
    std::string block;
    std::uint32_t Command() const { return GetLe32(block.data()); }
    std::uint32_t Id() const { return GetLe32(block.data() + 4); }
    std::string Payload() const { return block.substr(12); }
};

// The store itself is the real one; only the sending is replaced, so a test sees what would go
// out, to whom and in what order.
class CRecordingStore : public CWBDataTransCenter {
public:
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        sent.push_back({sessionId, std::string(data, static_cast<std::size_t>(len))});
    }
    using CWBDataTransCenter::SendWBCommand;

    void Feed(std::uint32_t from, const std::string& block)
    {
        OnWBData(from, block.data(), static_cast<int>(block.size()));
    }
    // Gives a text in place of the content for an unknown id, so that a deleted object differs
    // from one stored with an empty payload.
    std::string Stored(std::uint32_t id)
    {
        kvmedia::WB_COMMAND c;
        return GetWBCommand(id, c) ? c.payload : std::string("<none>");
    }
    // Stores content from the owner and forgets what that sent.
    void Put(std::uint32_t id, std::uint32_t page, const std::string& record)
    {
        // Clears all that was recorded so far, not only the announcement of this object. Whether
        // the store took the content is not checked; over a cap it does not.
        Feed(kOwner, Block(kWBObject, id, page, record));
        sent.clear();
    }

    std::vector<CDelivery> sent;
};

class WBStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (std::uint32_t p : {kOwner, A, B, C})
            store.AddSession(p);
        store.sent.clear();
    }
    CRecordingStore store;
};

// Who receives what when A sends each command (object 7 is stored).
TEST_F(WBStore, EveryCommandFromAReachesWhomItShould)
{
    struct Row {
        const char* what;
        std::string block;
        // Expected (receiver, command, id); relayed rows list the block's own.
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> expected;
    };
    // The commands 1, 2 and 3 announce, request and carry an object's content, and 20, 21 and 22
    // do the same for documents. A announces 8, which is unknown, so A gets the request 2; A sends
    // the content as 3, so the others get the announcement 1. Edits and the like pass on to
    // everyone but A.
    const std::vector<Row> rows = {
        {"1 for a stored object: nothing", Block(1, 7, 0), {}},
        {"1 for a new object: asked of A", Block(1, 8, 0), {{A, 2, 8}}},
        {"2 for a stored object: answered", Block(2, 7, 0), {{A, 3, 7}}},
        {"2 for an unknown object: unanswered", Block(2, 99, 0), {}},
        {"3 new content: announced to the others",
         Block(3, 8, 0, Shape(4, 40)),
         {{kOwner, 1, 8}, {B, 1, 8}, {C, 1, 8}}},
        {"3 for a stored object: dropped", Block(3, 7, 0, Shape(4, 40)), {}},
        {"4 deleted", Block(4, 0, 0, Le(7)), {{kOwner, 4, 0}, {B, 4, 0}, {C, 4, 0}}},
        {"5 page clear", Block(5, 0, 0), {{kOwner, 5, 0}, {B, 5, 0}, {C, 5, 0}}},
        {"6 rectangle", Block(6, 7, 0, std::string(16, '\0')), {{kOwner, 6, 7}, {B, 6, 7}, {C, 6, 7}}},
        {"7 move", Block(7, 0, 0, Le(1) + Le(1) + Le(7)), {{kOwner, 7, 0}, {B, 7, 0}, {C, 7, 0}}},
        {"8 colour", Block(8, 0, 0, Le(255) + Le(7)), {{kOwner, 8, 0}, {B, 8, 0}, {C, 8, 0}}},
        {"9 font", Block(9, 0, 0, std::string(92, 'f') + Le(7)), {{kOwner, 9, 0}, {B, 9, 0}, {C, 9, 0}}},
        {"10 width", Block(10, 0, 0, Le(3) + Le(7)), {{kOwner, 10, 0}, {B, 10, 0}, {C, 10, 0}}},
        {"11 text", Block(11, 7, 0, "hi"), {{kOwner, 11, 7}, {B, 11, 7}, {C, 11, 7}}},
        {"12 pointer", Block(12, 0, 0, "p"), {{kOwner, 12, 0}, {B, 12, 0}, {C, 12, 0}}},
        {"13 scroll", Block(13, 0, 0, Le(0) + Le(5)), {{kOwner, 13, 0}, {B, 13, 0}, {C, 13, 0}}},
        {"14 page", Block(14, 0, 0, "p"), {{kOwner, 14, 0}, {B, 14, 0}, {C, 14, 0}}},
        {"15 board load", Block(15, 40, kWBBoardPage, "FILE"), {{kOwner, 15, 40}, {B, 15, 40}, {C, 15, 40}}},
        {"16 background picture", Block(16, 0, 0, "PIC"), {{kOwner, 16, 0}, {B, 16, 0}, {C, 16, 0}}},
        {"17 background colour", Block(17, 0, 0, Le(1)), {{kOwner, 17, 0}, {B, 17, 0}, {C, 17, 0}}},
        {"18 listing 7 and 8: 8 asked of A", Block(18, 0, 0, Le(7) + Le(8)), {{A, 2, 8}}},
        {"19 lock", Block(19, 0, 0, "\1"), {{kOwner, 19, 0}, {B, 19, 0}, {C, 19, 0}}},
        {"19 without payload: nothing", Block(19, 0, 0), {}},
        {"20 new document object: asked with 21", Block(20, 30, 0), {{A, 21, 30}}},
        {"21 for a stored object: answered with 22", Block(21, 7, 0), {{A, 22, 7}}},
        {"22 new document content: announced with 20",
         Block(22, 31, kWBDocPage, "DOC"),
         {{kOwner, 20, 31}, {B, 20, 31}, {C, 20, 31}}},
        {"an unknown command 99", Block(99, 0, 0, "x"), {{kOwner, 99, 0}, {B, 99, 0}, {C, 99, 0}}},
        {"an 11-byte block: ignored", Block(4, 0, 0).substr(0, 11), {}},
    };
    for (const Row& row : rows) {
        // Each row gets its own store, as a row may delete object 7 or clear its page. The object
        // lies on page 0, the page that the row for command 5 clears.
        CRecordingStore s;
        for (std::uint32_t p : {kOwner, A, B, C})
            s.AddSession(p);
        s.Put(7, 0, Shape(4, 40));
        s.Feed(A, row.block);
        ASSERT_EQ(s.sent.size(), row.expected.size()) << row.what;
        for (std::size_t i = 0; i < row.expected.size(); ++i) {
            const auto& [to, command, id] = row.expected[i];
            EXPECT_EQ(s.sent[i].to, to) << row.what;
            EXPECT_EQ(s.sent[i].Command(), command) << row.what;
            EXPECT_EQ(s.sent[i].Id(), id) << row.what;
            // A delivery with the command A sent is a relay and must match byte for byte. Where
            // the store answers for itself, as with 1 for a received 3, the command differs and
            // only receiver, command and id are compared.
            if (command == GetLe32(row.block.data())) {
                EXPECT_EQ(s.sent[i].block, row.block) << row.what << ": relayed unchanged";
            }
        }
    }
}

TEST_F(WBStore, ContentAnnouncementsAndRequests)
{
    store.Feed(A, Block(1, 7, 3));
    ASSERT_EQ(store.sent.size(), 1u);
    EXPECT_EQ(store.sent[0].block, Block(2, 7, 3)) << "the request carries the head's second value";
    store.sent.clear();
    store.Feed(A, Block(3, 7, 3, Shape(4, 40)));
    EXPECT_EQ(store.Stored(7), Shape(4, 40));
    store.sent.clear();
    store.Feed(A, Block(1, 7, 3));
    EXPECT_TRUE(store.sent.empty()) << "the second announcement changes nothing";

    // B asks with page 0 but the answer says page 3: an object is found by its id alone and sent
    // with the page it was stored under.
    store.Feed(B, Block(2, 7, 0));
    ASSERT_EQ(store.sent.size(), 1u);
    EXPECT_EQ(store.sent[0].block, Block(3, 7, 3, Shape(4, 40))) << "answered with the stored head";
}

TEST_F(WBStore, LateJoinerGetsIdsInOrderThenLockThenBackground)
{
    for (std::uint32_t id : {12u, 3u, 9u})
        store.Put(id, 0, Shape(4, 40));
    // Colour and picture share one place as the background, so the picture, coming later, replaces
    // the colour for joiners.
    store.Feed(A, Block(17, 0, 0, Le(0x00ff00)));
    store.Feed(A, Block(16, 0, 0, "PICTURE"));
    store.Feed(A, Block(19, 0, 0, "\1"));
    store.sent.clear();

    // Joining is what triggers the fetch: the three blocks are sent during AddSession, to the
    // joiner alone, and adding the same participant again sends nothing.
    store.AddSession(42);
    ASSERT_EQ(store.sent.size(), 3u);
    EXPECT_EQ(store.sent[0].block, Block(18, 0, 0, Le(3) + Le(9) + Le(12)));
    EXPECT_EQ(store.sent[1].block, Block(19, 0, 0, "\1"));
    EXPECT_EQ(store.sent[2].block, Block(16, 0, 0, "PICTURE")) << "only the last background block";
    for (const CDelivery& d : store.sent)
        EXPECT_EQ(d.to, 42u);

    store.sent.clear();
    store.AddSession(42);
    EXPECT_TRUE(store.sent.empty()) << "a participant joins once";

    CRecordingStore empty;
    empty.AddSession(A);
    EXPECT_TRUE(empty.sent.empty()) << "an empty, unlocked store sends a joiner nothing";
}

TEST_F(WBStore, PageClearRemovesOnlyItsPageAndKeepsDocumentPages)
{
    // Objects 1 and 2 share page 0 and differ in kind, 10 being a document page; object 3 is of
    // kind 4 like 1 but on page 1. Page and kind together decide what goes.
    store.Put(1, 0, Shape(4, 40));
    store.Put(2, 0, Shape(10, 40));
    store.Put(3, 1, Shape(4, 40));
    const std::string clear = Block(5, 0, 0);
    ASSERT_EQ(clear.size(), 12u);
    store.Feed(A, clear);
    EXPECT_EQ(store.Stored(1), "<none>");
    EXPECT_EQ(store.Stored(2), Shape(10, 40)) << "the page's document page stays";
    EXPECT_EQ(store.Stored(3), Shape(4, 40)) << "page 1 untouched";
    EXPECT_EQ(store.sent.size(), 3u);
}

TEST_F(WBStore, MovesShiftExactlyWhatLiesInsideTheRecord)
{
    // Type 1 with two points.
    std::string pen = Shape(1, 56);
    // Kind 1 has four rectangle values from 20, the point count at 36 and 8 bytes per point from
    // 40: 40 + 2 * 8 = 56, exactly the record's size.
    PutLe32(&pen[20], 10);
    PutLe32(&pen[24], 20);
    PutLe32(&pen[28], 30);
    PutLe32(&pen[32], 40);
    PutLe32(&pen[36], 2);
    PutLe32(&pen[40], 100);
    PutLe32(&pen[44], 200);
    PutLe32(&pen[48], 101);
    PutLe32(&pen[52], 201);
    std::string text = Shape(8, 140);
    PutLe32(&text[16], 1);
    std::string doc = Shape(10, 40);
    PutLe32(&doc[12], 1);
    const std::string other = Shape(12, 60);
    // Too short: the rectangle ends beyond the record; a count beyond it.
    const std::string shortRect = Shape(4, 30);
    std::string manyPoints = Shape(1, 56);
    // 8 * 0x20000000 is 0x100000000, which becomes 0 in 32 bits; 40 + 0 would then look as if it
    // fitted into 56 bytes.
    PutLe32(&manyPoints[36], 0x20000000);  // 40 + 8 x count overflows 32 bits
    std::string threePoints = Shape(1, 56);
    // Three points need 40 + 3 * 8 = 64 bytes, 8 more than there are. The rectangle alone would
    // fit, yet the record must stay wholly unchanged.
    PutLe32(&threePoints[36], 3);

    store.Put(1, 0, pen);
    store.Put(2, 0, text);
    store.Put(3, 0, doc);
    store.Put(4, 0, other);
    store.Put(5, 0, shortRect);
    store.Put(6, 0, manyPoints);
    store.Put(7, 0, threePoints);
    std::string ids;
    for (std::uint32_t id = 1; id <= 7; ++id)
        ids += Le(id);
    // The payload is x, y and the ids. -3 travels as 0xfffffffd and is added as a signed value, so
    // y goes from 20 to 17.
    const std::string move = Block(7, 0, 0, Le(5) + Le(static_cast<std::uint32_t>(-3)) + ids);
    store.Feed(A, move);

    const std::string p = store.Stored(1);
    EXPECT_EQ(At(p, 20), 15);
    EXPECT_EQ(At(p, 24), 17);
    EXPECT_EQ(At(p, 28), 35);
    EXPECT_EQ(At(p, 32), 37);
    EXPECT_EQ(At(p, 40), 105);
    EXPECT_EQ(At(p, 44), 197);
    EXPECT_EQ(At(p, 48), 106);
    EXPECT_EQ(At(p, 52), 198);
    const std::string t = store.Stored(2);
    EXPECT_EQ(At(t, 16), 6) << "type 8: the rectangle at 16";
    EXPECT_EQ(At(t, 20), -3);
    EXPECT_EQ(At(t, 12), 0);
    const std::string d = store.Stored(3);
    EXPECT_EQ(At(d, 12), 6) << "a document page moves with its rectangle at 12";
    EXPECT_EQ(store.Stored(4), other) << "type 12 unchanged";
    EXPECT_EQ(store.Stored(5), shortRect);
    EXPECT_EQ(store.Stored(6), manyPoints);
    EXPECT_EQ(store.Stored(7), threePoints) << "the points move with the rectangle, or neither does";
    ASSERT_EQ(store.sent.size(), 3u);
    EXPECT_EQ(store.sent[1].block, move);
}

TEST_F(WBStore, EditsChangeExactlyTheirField)
{
    const std::string rect = Shape(4, 40);
    const std::string text = Shape(8, 130);
    const std::string picture = Shape(9, 40);
    // The text record's 130 bytes reach past the text offset 128; the short one's 100 end inside
    // the font, which runs from 32 to 124.
    const std::string shortText = Shape(8, 100);
    store.Put(1, 0, rect);
    store.Put(2, 0, text);
    store.Put(3, 0, picture);
    store.Put(4, 0, shortText);
    std::string all;
    for (std::uint32_t id = 1; id <= 4; ++id)
        all += Le(id);

    // Command 6 names its object by the id in the head, while 8, 9 and 10 carry a list of ids
    // after their value.
    store.Feed(A, Block(6, 3, 0, Le(1) + Le(2) + Le(3) + Le(4)));
    std::string want = picture;
    PutLe32(&want[12], 1);
    PutLe32(&want[16], 2);
    PutLe32(&want[20], 3);
    PutLe32(&want[24], 4);
    EXPECT_EQ(store.Stored(3), want) << "6: a picture's rectangle at 12";
    const std::string movedPicture = want;

    store.Feed(A, Block(8, 0, 0, Le(0x123456) + all));
    want = rect;
    PutLe32(&want[12], 0x123456);
    std::string wantText = text;
    PutLe32(&wantText[12], 0x123456);
    EXPECT_EQ(store.Stored(1), want) << "8: colour at 12";
    EXPECT_EQ(store.Stored(2), wantText);
    EXPECT_EQ(store.Stored(3), movedPicture) << "8: a picture has no colour";
    std::string wantShort = shortText;
    PutLe32(&wantShort[12], 0x123456);
    EXPECT_EQ(store.Stored(4), wantShort);

    store.Feed(A, Block(10, 0, 0, Le(7) + all));
    PutLe32(&want[16], 7);
    EXPECT_EQ(store.Stored(1), want) << "10: width at 16";
    EXPECT_EQ(store.Stored(2), wantText) << "10: a text has no pen width";

    const std::string font(92, 'F');
    store.Feed(A, Block(9, 0, 0, font + all));
    wantText.replace(32, 92, font);
    EXPECT_EQ(store.Stored(2), wantText) << "9: the font at 32";
    EXPECT_EQ(store.Stored(4), wantShort) << "9: a record too short for the font";
    EXPECT_EQ(store.Stored(1), want) << "9: a rectangle has no font";

    // A text edit resizes the record: the text starts at 128, so 128 + 5 = 133 bytes take the
    // place of 130, with 5 in the count at 124. The length field at 4 becomes 120 + 5 = 125, which
    // is not the record's size.
    store.Feed(A, Block(11, 2, 0, "hello"));
    const std::string edited = store.Stored(2);
    ASSERT_EQ(edited.size(), 133u);
    EXPECT_EQ(edited.substr(128), "hello");
    EXPECT_EQ(GetLe32(&edited[124]), 5u);
    EXPECT_EQ(GetLe32(&edited[4]), 125u) << "11: length = 120 + n";
    store.Feed(A, Block(11, 4, 0, "hello"));
    EXPECT_EQ(store.Stored(4), wantShort) << "11: a text record without its text offset";
    store.Feed(A, Block(11, 1, 0, "hello"));
    EXPECT_EQ(store.Stored(1), want) << "11: a rectangle has no text";
}

TEST_F(WBStore, ListsCountWholeUnitsAndBadBlocksAreCounted)
{
    store.Put(1, 0, Shape(4, 40));
    store.Put(2, 0, Shape(4, 40));
    const std::uint64_t before = GetMediaDropCount(EMediaDrop::WBBadField);
    // 7 bytes of payload hold one whole id. The rest, 2 0 0, would be id 2 if a missing byte were
    // read as 0, so object 2 shows whether the store reads beyond the payload.
    store.Feed(A, Block(4, 0, 0, Le(1) + std::string("\2\0\0", 3)));
    EXPECT_EQ(store.Stored(1), "<none>");
    EXPECT_EQ(store.Stored(2), Shape(4, 40)) << "three trailing bytes are no id";
    EXPECT_GT(GetMediaDropCount(EMediaDrop::WBBadField), before);

    const std::uint64_t shortBefore = GetMediaDropCount(EMediaDrop::WBShortBlock);
    store.sent.clear();
    store.Feed(A, std::string(11, '\0'));
    // A null pointer is refused whatever the length says, and is counted like a block shorter than
    // the 12-byte head, hence the two.
    store.OnWBData(A, nullptr, 40);
    EXPECT_TRUE(store.sent.empty());
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::WBShortBlock), shortBefore + 2);
}

TEST_F(WBStore, BoardLoadClearsAndStoresTheBoardAsOneObject)
{
    // Both must go, also object 2, a document page on another page, which a page clear would have
    // kept.
    store.Put(1, 0, Shape(4, 40));
    store.Put(2, 3, Shape(10, 40));
    const std::string load = Block(15, 50, kWBBoardPage, "BOARD FILE");
    store.Feed(A, load);
    EXPECT_EQ(store.GetAllObjID(), std::vector<std::uint32_t>{50});
    EXPECT_EQ(store.Stored(50), "BOARD FILE");
    store.sent.clear();
    store.Feed(C, Block(2, 50, 0));
    ASSERT_EQ(store.sent.size(), 1u);
    EXPECT_EQ(store.sent[0].block, Block(3, 50, kWBBoardPage, "BOARD FILE"));
}

TEST_F(WBStore, CapsStopStoringAndAnnouncingButNotRelaying)
{
    // The first limit is the number of objects, the second the stored bytes; here the objects run
    // out first, with 2 of 40 bytes.
    store.SetLimits({2, 1000});
    store.Put(1, 0, Shape(4, 40));
    store.Put(2, 0, Shape(4, 40));
    store.Feed(A, Block(3, 3, 0, Shape(4, 40)));
    EXPECT_EQ(store.GetObjectCount(), 2u);
    EXPECT_TRUE(store.sent.empty()) << "content over the cap is not announced";
    store.Feed(A, Block(18, 0, 0, Le(1) + Le(5) + Le(6)));
    EXPECT_TRUE(store.sent.empty()) << "a full store asks for nothing more";
    store.Feed(A, Block(13, 0, 0, Le(1)));
    EXPECT_EQ(store.sent.size(), 3u) << "relaying goes on";

    CRecordingStore bytes;
    bytes.SetLimits({100, 100});
    bytes.AddSession(A);
    // Each content is 60 bytes: the first fits into 100, the second would make 120 and is refused.
    // Only payloads count, not the 12-byte heads.
    bytes.Feed(A, Block(3, 1, 0, std::string(60, 'a')));
    bytes.Feed(A, Block(3, 2, 0, std::string(60, 'b')));
    EXPECT_EQ(bytes.GetObjectCount(), 1u);
    EXPECT_EQ(bytes.GetStoredBytes(), 60u);
    bytes.Feed(A, Block(18, 0, 0, Le(7) + Le(8) + Le(9)));

    CRecordingStore room;
    room.SetLimits({3, 1000});
    room.AddSession(A);
    room.Put(1, 0, Shape(4, 40));
    // One of three places is taken, so two are left: 1 is already held, 7 and 8 are asked for, and
    // 9 is left out.
    room.Feed(A, Block(18, 0, 0, Le(1) + Le(7) + Le(8) + Le(9)));
    ASSERT_EQ(room.sent.size(), 2u) << "asks for no more than two";
    EXPECT_EQ(room.sent[0].Id(), 7u);
    EXPECT_EQ(room.sent[1].Id(), 8u);
}

TEST_F(WBStore, ACopyHoldsTheContentWithoutParticipants)
{
    store.Put(4, 0, Shape(4, 40));
    store.Feed(A, Block(19, 0, 0, "\1"));
    CWBChannel channel(77);
    // A channel stores content without being connected. 52 is the 12-byte head plus a record of
    // 40.
    channel.OnWBData(kOwner, Block(3, 5, 0, Shape(4, 40)).data(), 52);
    CWBChannel copy(channel);
    EXPECT_EQ(copy.GetWBChannelID(), 77u);
    EXPECT_EQ(copy.GetAllObjID(), std::vector<std::uint32_t>{5});
    EXPECT_EQ(copy.GetSessionCount(), 0);
    CWBChannel assigned(5);
    // Assignment takes over the id as well as the content, so the 5 given above is gone.
    assigned = channel;
    EXPECT_EQ(assigned.GetWBChannelID(), 77u);
    EXPECT_EQ(assigned.GetAllObjID(), std::vector<std::uint32_t>{5});
    CWBChannel drawn;
    EXPECT_NE(drawn.GetWBChannelID(), 0u);
    EXPECT_NE(drawn.GetWBChannelID(), 1u);
}

}  // namespace
