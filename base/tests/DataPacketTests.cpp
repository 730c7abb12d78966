/*
 * Pins down the bytes that CDataOutPacket produces and how CDataInPacket takes them back,
 * including input that is cut short or malformed. A string travels as a four-byte length, high
 * byte first, that counts the closing NUL, then the text and the NUL. The stream operators put
 * numbers high byte first while the WriteNN and ReadNN calls use host order, so both ends must use
 * the same family in the same sequence. Numbers that cannot be read come back as 0 and bad strings
 * as empty, without an exception.
 */
#include "base/DataPacket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Copies just the bytes written so far, so spare capacity does not enter a comparison and the
// result outlives a later Reset or growth.
Bytes Written(const CDataOutPacket& out)
{
    return Bytes(out.GetData(), out.GetData() + out.GetLength());
}

// ReadData reports what remains without moving the cursor, so this can be called between reads.
int Left(const CDataInPacket& in)
{
    int len = -1;
    in.ReadData(len);
    return len;
}

}  // namespace

TEST(DataOutPacket, StringEncoding)
{
    CDataOutPacket out;
    out << std::string("ab");
    EXPECT_EQ(Written(out), (Bytes{0, 0, 0, 3, 'a', 'b', 0}));

    out.Reset();
    out << "";
    EXPECT_EQ(Written(out), (Bytes{0, 0, 0, 1, 0}));

    out.Reset();
    // A null pointer is written like an empty string: length 1 and the NUL.
    out << static_cast<const char*>(nullptr);
    out << std::string("x\0y", 3);  // up to the first NUL
    out.WriteString("hello", 2);
    EXPECT_EQ(Written(out), (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 2, 'x', 0, 0, 0, 0, 3, 'h', 'e', 0}));
}

TEST(DataOutPacket, NumbersAndRawBytes)
{
    CDataOutPacket out;
    out << static_cast<unsigned char>(0xAB) << true << false << static_cast<unsigned short>(0x1234)
        << static_cast<std::uint32_t>(0x89ABCDEF);
    const unsigned char raw[] = {1, 2, 3};
    out.WriteData(raw, 3);
    out.WriteData("xy", 2);
    // A null source adds nothing, whatever its length says; the expected bytes end with the y
    // before it.
    out.WriteData(static_cast<const unsigned char*>(nullptr), 5);
    EXPECT_EQ(Written(out), (Bytes{0xAB, 1, 0, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 1, 2, 3, 'x', 'y'}));

    // The WriteNN forms keep host order.
    out.Reset();
    out.Write8(7);
    out.Write16(0x1234);
    out.Write32(0x89ABCDEF);
    out.Write64(0x01020304);
    // Write64 adds four bytes, not eight: 1 + 2 + 4 + 4 = 11.
    ASSERT_EQ(out.GetLength(), 11);
    unsigned short s = 0;
    std::uint32_t l = 0, l2 = 0;
    // The values sit at the odd offsets 1, 3 and 7, so they are copied out rather than read
    // through a cast pointer. Comparing them as numbers holds for either byte order.
    std::memcpy(&s, out.GetData() + 1, 2);
    std::memcpy(&l, out.GetData() + 3, 4);
    std::memcpy(&l2, out.GetData() + 7, 4);
    EXPECT_EQ(out.GetData()[0], 7);
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(l, 0x89ABCDEFu);
    EXPECT_EQ(l2, 0x01020304u);
}

TEST(DataOutPacket, GrowsToTwiceWhatIsNeeded)
{
    CDataOutPacket out(true, 1024);
    EXPECT_EQ(out.GetCapacity(), 1024);
    for (int i = 0; i < 1025; ++i)
        out << static_cast<unsigned char>(i);
    // The byte that no longer fits needs 1025 in total, and the new capacity is twice that, 2050.
    EXPECT_EQ(out.GetCapacity(), 2050);
    EXPECT_EQ(out.GetLength(), 1025);
    for (int i = 0; i < 1025; ++i)
        ASSERT_EQ(out.GetData()[i], static_cast<unsigned char>(i));

    CDataOutPacket tiny(true, 0);
    tiny << std::string("abc");
    EXPECT_EQ(Written(tiny), (Bytes{0, 0, 0, 4, 'a', 'b', 'c', 0}));
    // The string needs 4 + 4 = 8 bytes and gets 16, so its room is made in one step. Making room
    // for the length word first would give 8, which the text then fills without growing.
    EXPECT_EQ(tiny.GetCapacity(), 16);
}

TEST(DataOutPacket, SkipAndComeBack)
{
    CDataOutPacket out(true, 4);
    unsigned char* lengthField = out.Skip(4);
    EXPECT_EQ(lengthField, out.GetData());
    out << std::string("payload");  // grows past the first block
    const int end = out.GetLength();
    // Growing may have moved the block, so the start is asked for again instead of using
    // lengthField. SetCursor returns the previous position, here the end at 16; once the length 12
    // is filled in, going back there keeps the payload inside the packet.
    unsigned char* saved = out.SetCursor(out.GetData());
    out << static_cast<std::uint32_t>(end - 4);
    out.SetCursor(saved);
    EXPECT_EQ(out.GetLength(), end);
    EXPECT_EQ(Written(out), (Bytes{0, 0, 0, 12, 0, 0, 0, 8, 'p', 'a', 'y', 'l', 'o', 'a', 'd', 0}));

    // A skip never leaves the buffer: the room is made and zeroed.
    CDataOutPacket small(true, 2);
    small.Skip(10);
    EXPECT_GE(small.GetCapacity(), 10);
    EXPECT_EQ(Written(small), Bytes(10, 0));

    // A cursor outside the buffer is refused.
    unsigned char elsewhere[4];
    // Even a refused call returns the current cursor, so the result alone does not tell whether
    // the move took place.
    unsigned char* before = small.SetCursor(elsewhere);
    EXPECT_EQ(before, small.GetData() + 10);
    EXPECT_EQ(small.GetLength(), 10);
}

TEST(DataOutPacket, NonOwningHandsTheBufferOver)
{
    unsigned char* taken = nullptr;
    {
        // With false the packet does not free its block; the caller takes it over and releases it
        // with std::free. The pointer is fetched after the last write because growing from 8 bytes
        // may move the data.
        CDataOutPacket out(false, 8);
        out << std::string("handed over");
        taken = out.GetData();
    }
    // Skips the length word and compares 12 bytes: 11 characters and the NUL.
    EXPECT_EQ(std::memcmp(taken + 4, "handed over", 12), 0);
    std::free(taken);
}

TEST(DataInPacket, StringReads)
{
    struct Case {
        const char* note;
        Bytes wire;
        std::string text;
        int left;
    };
    // left is the number of unread bytes. A complete length word is used up even when its text is
    // refused, so length 9 with one byte behind it leaves 1; an incomplete word stays, leaving 3.
    // FFFFFFFF would be -1 as a signed number and slip past a check for lengths that are merely
    // too large.
    const Case cases[] = {
        {"valid", {0, 0, 0, 3, 'a', 'b', 0}, "ab", 0},
        {"empty text", {0, 0, 0, 1, 0}, "", 0},
        {"valid, more follows", {0, 0, 0, 2, 'a', 0, 9, 9}, "a", 2},
        {"text up to its first NUL", {0, 0, 0, 4, 'a', 0, 'b', 0}, "a", 0},
        {"not ending in NUL", {0, 0, 0, 3, 'a', 'b', 'c'}, "", 3},
        {"length 0", {0, 0, 0, 0}, "", 0},
        {"length beyond the bytes", {0, 0, 0, 9, 'a'}, "", 1},
        {"length FFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, "", 2},
        {"short length word", {0, 0, 1}, "", 3},
        {"nothing", {}, "", 0},
    };
    for (const auto& c : cases) {
        CDataInPacket in(c.wire.data(), static_cast<int>(c.wire.size()));
        // The old content shows that a failed read clears its target instead of leaving it alone.
        std::string s = "junk";
        in >> s;
        EXPECT_EQ(s, c.text) << c.note;
        EXPECT_EQ(Left(in), c.left) << c.note;

        CDataInPacket in2(c.wire.data(), static_cast<int>(c.wire.size()));
        const char* p = nullptr;
        in2 >> p;
        ASSERT_NE(p, nullptr) << c.note;
        EXPECT_EQ(std::string(p), c.text) << c.note;
        EXPECT_EQ(Left(in2), c.left) << c.note;

        CDataInPacket in3(c.wire.data(), static_cast<int>(c.wire.size()));
        char dest[16] = "junk";
        in3 >> dest;
        EXPECT_EQ(std::string(dest), c.text) << c.note;
        EXPECT_EQ(Left(in3), c.left) << c.note;
    }
}

TEST(DataInPacket, CharArrayReadNeverOverruns)
{
    const Bytes wire{0, 0, 0, 6, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 2, 'x', 0};
    CDataInPacket in(wire.data(), static_cast<int>(wire.size()));
    char small[5] = "????";
    // "hello" and its NUL need 6 bytes: refused whole and left for another read.
    EXPECT_FALSE(in.ReadString(small, sizeof small));
    // The refused read still empties the target, and unlike a bad length in the stream it leaves
    // the length word unread too: all 16 bytes remain.
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(Left(in), 16);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "hello");
    char fits[2];
    EXPECT_TRUE(in.ReadString(fits, sizeof fits));
    EXPECT_EQ(std::string(fits), "x");
    EXPECT_EQ(Left(in), 0);
    // With size 0 there is no room even for the NUL.
    EXPECT_FALSE(in.ReadString(fits, 0));
}

TEST(DataInPacket, NumbersNeedTheirBytes)
{
    const Bytes wire{0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x00, 0x07};
    CDataInPacket in(wire.data(), static_cast<int>(wire.size()));
    EXPECT_EQ(in.GetLength(), 8);
    unsigned short s = 0;
    std::uint32_t l = 0;
    // Each flag starts as the opposite of what it should read; 0x07 shows that any nonzero byte
    // counts as true.
    bool b = true, b2 = false;
    in >> s >> l >> b >> b2;
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(l, 0x89ABCDEFu);
    EXPECT_FALSE(b);
    EXPECT_TRUE(b2);
    EXPECT_EQ(Left(in), 0);

    // The packet is used up while s and l still hold values, so the zeros below must come from the
    // failed reads.
    unsigned char c = 9;
    in >> c >> s >> l >> b2;
    EXPECT_EQ(c, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(l, 0u);
    EXPECT_FALSE(b2);
    EXPECT_EQ(in.Read8(), 0);
    EXPECT_EQ(in.Read16(), 0);
    EXPECT_EQ(in.Read32(), 0u);
    EXPECT_EQ(in.Read64(), 0u);

    // One byte left: an unsigned short reads 0 and leaves it.
    const Bytes one{0x42};
    CDataInPacket last(one.data(), 1);
    last >> s;
    EXPECT_EQ(s, 0);
    EXPECT_EQ(Left(last), 1);
    l = 5;
    last >> l;
    EXPECT_EQ(l, 0u);
    EXPECT_EQ(last.Read8(), 0x42);
}

TEST(DataInPacket, HostOrderReadsMirrorTheWriter)
{
    CDataOutPacket out;
    out.Write8(1);
    out.Write16(0xBEEF);
    out.Write32(0xDEADBEEF);
    out.Write64(42);
    CDataInPacket in(out.GetData(), out.GetLength());
    EXPECT_EQ(in.Read8(), 1);
    EXPECT_EQ(in.Read16(), 0xBEEF);
    EXPECT_EQ(in.Read32(), 0xDEADBEEFu);
    // The reader takes four bytes here as the writer did, which leaves nothing for the Read16
    // after it.
    EXPECT_EQ(in.Read64(), 42u);
    EXPECT_EQ(in.Read16(), 0);
}

TEST(DataInPacket, RestAndForward)
{
    const Bytes wire{1, 2, 3, 4, 5, 6};
    CDataInPacket in(wire.data(), 6);
    int len = 0;
    // The result points into the caller's buffer and is no copy, so wire has to outlive the
    // packet.
    EXPECT_EQ(in.ReadData(len), wire.data());
    EXPECT_EQ(len, 6);
    in.Read32();
    EXPECT_EQ(in.ReadData(len), wire.data() + 4);
    EXPECT_EQ(len, 2);
    // Forward moves the cursor back towards the start and returns how far it went. From offset 4 a
    // request for 10 stops at the start and gives 4, so 6 bytes are left again; a negative count
    // moves nothing.
    EXPECT_EQ(in.Forward(10), 4);
    EXPECT_EQ(Left(in), 6);
    EXPECT_EQ(in.Forward(-3), 0);
    in.Read32();
    in.Read16();
    EXPECT_EQ(in.ReadData(len), nullptr);
    EXPECT_EQ(len, 0);
    // One step back from the end at 6 lands on offset 5, so the last byte is read again.
    EXPECT_EQ(in.Forward(1), 1);
    EXPECT_EQ(in.Read8(), 6);

    CDataInPacket none(static_cast<const char*>(nullptr), 10);
    EXPECT_EQ(none.GetLength(), 0);
    EXPECT_EQ(none.ReadData(len), nullptr);
    CDataInPacket negative(wire.data(), -1);
    EXPECT_EQ(negative.Read8(), 0);
}

TEST(DataInPacket, RecordRoundTrip)
{
    CDataOutPacket out;
    out << static_cast<std::uint32_t>(100) << std::string("name") << static_cast<unsigned short>(8080)
        << true << "";
    // The tail has no length word of its own: the reader takes whatever remains after the fields,
    // so it has to come last.
    out.WriteData("tail", 4);
    CDataInPacket in(out.GetData(), out.GetLength());
    std::uint32_t type = 0;
    std::string name, empty = "x";
    unsigned short port = 0;
    bool flag = false;
    in >> type >> name >> port >> flag >> empty;
    EXPECT_EQ(type, 100u);
    EXPECT_EQ(name, "name");
    EXPECT_EQ(port, 8080);
    EXPECT_TRUE(flag);
    EXPECT_EQ(empty, "");
    int len = 0;
    const unsigned char* rest = in.ReadData(len);
    ASSERT_EQ(len, 4);
    EXPECT_EQ(std::memcmp(rest, "tail", 4), 0);
}
