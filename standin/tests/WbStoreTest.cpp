// The relay's whiteboard store: what it keeps of each block, who hears
// what, and what a late joiner gets. Participants A, B and C are 1, 2, 3.
#include <gtest/gtest.h>

#include <initializer_list>

#include "WbStore.h"

namespace {

constexpr std::uint32_t A = 1, B = 2, C = 3;

// Packs each value as four bytes, lowest first, so 1 becomes 01 00 00 00 and -3 becomes FD FF FF
// FF. The 64-bit parameter lets signed offsets and unsigned ids share one list without narrowing.
std::string Le(std::initializer_list<std::int64_t> values)
{
    std::string out;
    for (std::int64_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return out;
}

// A block is a 12-byte header of command, object id and page, followed by the payload.
std::string Block(std::uint32_t command, std::uint32_t id, std::uint32_t page, const std::string& payload = "")
{
    return Le({command, id, page}) + payload;
}

// Shape records (kind, length, id, then the kind's fields).
std::string Polyline(std::uint32_t id, std::initializer_list<std::int64_t> points)
{
    // The points come as x, y pairs, so four values make n = 2. The length field leaves out the
    // kind and itself: 32 + 8 * 2 = 48 for a record of 56 bytes.
    const std::int64_t n = static_cast<std::int64_t>(points.size() / 2);
    return Le({1, 32 + 8 * n, id, 0xFF, 2, 10, 20, 30, 40, n}) + Le(points);
}
// Colour lies at offset 12, pen width at 16 and the rectangle at 20. The edit test counts on these
// offsets.
std::string Ellipse(std::uint32_t id)
{
    return Le({6, 28, id, 0xFF, 2, 10, 20, 30, 40});
}
// There is no pen width here, so the rectangle starts at 16. The 92-byte block follows at 32, the
// text size at 124 and the text at 128.
std::string Text(std::uint32_t id, const std::string& text)
{
    return Le({8, 120 + static_cast<std::int64_t>(text.size()), id, 0xFF, 10, 20, 30, 40}) + std::string(92, 'f') +
           Le({static_cast<std::int64_t>(text.size())}) + text;
}
// Has neither colour nor width, which puts the rectangle at 12, where other kinds keep their
// colour.
std::string Picture(std::uint32_t id)
{
    return Le({9, 28, id, 10, 20, 30, 40, 0, 0});
}
std::string DocPage(std::uint32_t id)
{
    return Le({10, 40, id, 10, 20, 30, 40, 0, 0, 0, 0, 0});
}

class WbStoreTest : public ::testing::Test {
protected:
    WbStoreTest()
    {
        for (std::uint32_t p : {A, B, C})
            store.Join(p);
        // Drops whatever the three joins sent, so a test sees only its own traffic.
        sent.clear();
    }

    // What each participant received since the last call.
    std::vector<std::pair<std::uint32_t, std::string>> Take()
    {
        auto out = sent;
        sent.clear();
        return out;
    }

    // Puts a record in as content from A and throws away the announcements. It clears sent, so
    // call Take() first if earlier messages matter.
    void Store(std::uint32_t id, std::uint32_t page, const std::string& record)
    {
        store.OnBlock(A, Block(3, id, page, record).data(), Block(3, id, page, record).size());
        sent.clear();
    }

    void From(std::uint32_t participant, const std::string& block)
    {
        store.OnBlock(participant, block.data(), block.size());
    }

    CRelayMemory memory{1u << 30};
    CWbStoreLimits limits;
    std::vector<std::pair<std::uint32_t, std::string>> sent;
    std::vector<std::string> caps;
    // Declared last because members are built in order: the store is given memory and limits, and
    // its callbacks write to sent and caps.
    CWbStore store{memory, limits, [this](std::uint32_t to, const std::string& b) { sent.emplace_back(to, b); },
                   [this](const char* which) { caps.emplace_back(which); }};
};

using Sent = std::vector<std::pair<std::uint32_t, std::string>>;

TEST_F(WbStoreTest, AnnouncementsRequestsAndContents)
{
    From(A, Block(1, 7, 0).substr(0, 11));
    EXPECT_TRUE(Take().empty()) << "a block under 12 bytes is ignored";
    From(A, Block(1, 7, 0));
    EXPECT_EQ(Take(), (Sent{{A, Block(2, 7, 0)}})) << "an unknown object is asked for, not relayed";
    From(A, Block(3, 7, 0, Ellipse(7)));
    EXPECT_EQ(Take(), (Sent{{B, Block(1, 7, 0)}, {C, Block(1, 7, 0)}}));
    From(A, Block(1, 7, 0));
    // B offers other content under the same id 7. The later request from C shows that the copy
    // from A was kept.
    From(B, Block(3, 7, 0, Ellipse(99)));
    EXPECT_TRUE(Take().empty()) << "known: nothing asked, the first copy wins";
    From(C, Block(2, 7, 0));
    EXPECT_EQ(Take(), (Sent{{C, Block(3, 7, 0, Ellipse(7))}}));
    From(C, Block(2, 8, 0));
    EXPECT_TRUE(Take().empty());
    Store(5, 0, Ellipse(5));
    // The list names objects 4 and 5. Object 5 was just stored, so B is asked for 4 alone.
    From(B, Block(18, 0, 0, Le({4, 5})));
    EXPECT_EQ(Take(), (Sent{{B, Block(2, 4, 0)}})) << "only what the store lacks";
    From(B, Block(12, 0, 0, "\x01\x00\x00\x00\x00\x00\x00\x00\x00"));
    EXPECT_EQ(Take().size(), 2u) << "an unknown command reaches all but its sender";
}

TEST_F(WbStoreTest, LateJoinerGetsIdsThenLockThenBackground)
{
    // Stored out of order on purpose: the joiner's list must come sorted, as 3, 9, 12.
    for (std::uint32_t id : {12u, 3u, 9u})
        Store(id, 0, Ellipse(id));
    From(A, Block(19, 0, 0, "\x01"));
    From(A, Block(17, 0, 0, Le({0x00FF00})));
    Take();
    store.Join(4);
    EXPECT_EQ(Take(), (Sent{{4, Block(18, 0, 0, Le({3, 9, 12}))},
                            {4, Block(19, 0, 0, "\x01")},
                            {4, Block(17, 0, 0, Le({0x00FF00}))}}));
    From(A, Block(19, 0, 0));
    EXPECT_TRUE(Take().empty()) << "a lock block without payload is not relayed";
    store.Join(6);
    EXPECT_EQ(Take().size(), 3u) << "and changes nothing";
    // The length is given because a "\0" literal would convert to an empty string, and a lock
    // block without payload changes nothing.
    From(A, Block(19, 0, 0, std::string(1, '\0')));
    Take();
    store.Join(5);
    EXPECT_EQ(Take().size(), 2u) << "unlocked: no 19";
}

TEST_F(WbStoreTest, EditsReachTheStoredRecordWhereTheFieldLies)
{
    Store(1, 0, Polyline(1, {1, 2, 3, 4}));
    Store(8, 0, Text(8, "hi"));
    Store(9, 0, Picture(9));
    Store(10, 0, DocPage(10));
    Store(12, 0, Le({12, 28, 12, 0, 0, 0, 0, 0, 0}));
    Store(13, 0, Le({1, 32, 13, 0xFF, 2, 10, 20, 30, 40, 5}));  // claims 5 points, holds none

    // A move carries dx = 5 and dy = -3, then the ids. The rectangle 10, 20, 30, 40 becomes 15,
    // 17, 35, 37, and the points (1,2) and (3,4) become (6,-1) and (8,1).
    From(A, Block(7, 0, 0, Le({5, -3, 1, 8, 10, 12, 13})));
    EXPECT_EQ(Take().size(), 2u) << "relayed to B and C";
    EXPECT_EQ(store.Object(1), Polyline(1, {6, -1, 8, 1}).replace(20, 16, Le({15, 17, 35, 37})));
    EXPECT_EQ(store.Object(8).substr(16, 16), Le({15, 17, 35, 37}));
    EXPECT_EQ(store.Object(10).substr(12, 16), Le({15, 17, 35, 37}));
    // A record of kind 12 is not shifted, even though its id was in the list.
    EXPECT_EQ(store.Object(12), Le({12, 28, 12, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(store.Object(13), Le({1, 32, 13, 0xFF, 2, 10, 20, 30, 40, 5})) << "too short: left alone";

    // This edit names its object in the block header and sets the whole rectangle, unlike the
    // move, which lists ids in the payload.
    From(A, Block(6, 9, 0, Le({1, 2, 3, 4})));
    EXPECT_EQ(store.Object(9).substr(12, 16), Le({1, 2, 3, 4}));
    From(A, Block(8, 0, 0, Le({0x123456, 1, 8, 9})));
    EXPECT_EQ(store.Object(1).substr(12, 4), Le({0x123456}));
    EXPECT_EQ(store.Object(8).substr(12, 4), Le({0x123456}));
    EXPECT_EQ(store.Object(9), Picture(9).replace(12, 16, Le({1, 2, 3, 4}))) << "a picture has no colour";
    // Offset 16 of a text holds its left edge, 15 since the move. Writing a width there would
    // shift the text, so the kind must be checked first.
    From(A, Block(10, 0, 0, Le({7, 1, 8})));
    EXPECT_EQ(store.Object(1).substr(16, 4), Le({7}));
    EXPECT_EQ(store.Object(8).substr(16, 4), Le({15})) << "a text has no pen width";
    From(A, Block(9, 0, 0, std::string(92, 'g') + Le({8, 1})));
    EXPECT_EQ(store.Object(8).substr(32, 92), std::string(92, 'g'));
    // New text changes the record's size, so both counts must follow: 5 for the text itself and
    // 120 + 5 = 125 for the record length.
    From(A, Block(11, 8, 0, "hello"));
    EXPECT_EQ(store.Object(8).substr(124), Le({5}) + "hello");
    EXPECT_EQ(store.Object(8).substr(4, 4), Le({125}));
}

TEST_F(WbStoreTest, PageClearRemovesItsPageButDocumentPagesAndABoardLoadReplacesAll)
{
    Store(1, 0, Ellipse(1));
    Store(2, 1, Ellipse(2));
    Store(3, 0, DocPage(3));
    // Clearing page 0 removes object 1. Object 2 stays because it is on page 1, and object 3
    // because it is a document page.
    From(B, Block(5, 0, 0));
    EXPECT_EQ(Take(), (Sent{{A, Block(5, 0, 0)}, {C, Block(5, 0, 0)}}));
    EXPECT_EQ(store.ObjectCount(), 2u);
    EXPECT_FALSE(store.Object(2).empty());
    EXPECT_FALSE(store.Object(3).empty());
    // Object 77 is not stored, yet the block is still relayed to B and C, which makes two of the
    // four messages counted below.
    From(A, Block(4, 0, 1, Le({2, 77})));
    EXPECT_TRUE(store.Object(2).empty());
    // The load drops all earlier objects and keeps its payload under id 0, hence a count of 1.
    From(A, Block(15, 0, 8193, "board file"));
    EXPECT_EQ(store.ObjectCount(), 1u);
    EXPECT_EQ(store.Object(0), "board file");
    EXPECT_EQ(Take().size(), 4u) << "deletion and load both relayed";
}

TEST(WbStoreCaps, ContentOverACapIsNeitherStoredNorAnnounced)
{
    CRelayMemory memory{1u << 20};
    CWbStoreLimits limits;
    limits.maxObjects = 2;
    limits.maxBytes = 1000;
    std::vector<std::string> caps;
    int announced = 0;
    // The command's lowest byte comes first, so b[0] == 1 picks out announcements. A is the sender
    // and B the only listener, so each stored object counts once.
    CWbStore store(
        memory, limits, [&](std::uint32_t, const std::string& b) { announced += b[0] == 1; },
        [&](const char* which) { caps.emplace_back(which); });
    store.Join(A);
    store.Join(B);
    for (std::uint32_t id = 1; id <= 3; ++id) {
        const std::string b = Block(3, id, 0, Ellipse(id));
        store.OnBlock(A, b.data(), b.size());
    }
    EXPECT_EQ(store.ObjectCount(), 2u);
    EXPECT_EQ(announced, 2);
    // Exceeds the byte cap too, but two objects are already held, so the object cap is what gets
    // reported.
    const std::string big = Block(3, 9, 0, std::string(2000, 'x'));
    store.OnBlock(A, big.data(), big.size());
    EXPECT_EQ(caps, (std::vector<std::string>{"objects", "objects"}));
    // The shared memory count must equal what is stored, so refused content may not leave a charge
    // behind.
    EXPECT_EQ(memory.Held(), store.StoredBytes());
}

}  // namespace
