/*
 * Checks the command packet, a set of text attributes plus an optional raw data block, and its
 * binary form. That form is a 4-byte length with the high byte first, the attributes as
 * <key=value> items with a closing NUL, and then the block up to the end. The tests cover writing
 * and parsing this form, escaping of values, number conversion, malformed input, parsing speed and
 * the independence of copies. The helpers serialise a packet, build a well-formed frame around any
 * text, and return the block as a string.
 */
#include "base/CmdPacket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Serialise(const CCmdPacket& p)
{
    char* buf = nullptr;
    const std::uint32_t len = p.GetData(&buf);
    // GetData hands over an array that the caller must free, so it is owned here before any check
    // can fail.
    std::unique_ptr<char[]> owned(buf);
    EXPECT_NE(buf, nullptr);
    return Bytes(buf, buf + len);
}

// A binary form whose text field is well formed: [N][text][NUL][data].
std::string Framed(const std::string& text, const std::string& data = "")
{
    // The length counts the closing NUL, so the text "<a=1>" of 5 characters is sent with length
    // 6.
    const std::uint32_t n = static_cast<std::uint32_t>(text.size() + 1);
    std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                    static_cast<char>(n)};
    out += text;
    out.push_back('\0');
    return out + data;
}

std::string DataOf(const CCmdPacket& p)
{
    std::uint32_t len = 0;
    const char* d = p.GetAttribDT(len);
    // A missing block and an empty one both give an empty string here. Tests that must see the
    // null pointer call GetAttribDT themselves.
    return d ? std::string(d, len) : std::string();
}

}  // namespace

TEST(CmdPacketWire, EmptyPacketIsFiveBytes)
{
    CCmdPacket empty;
    // Even without attributes the text field has its NUL, hence a length of 1 and not 0.
    EXPECT_EQ(Serialise(empty), (Bytes{0x00, 0x00, 0x00, 0x01, 0x00}));

    const char wire[] = {0, 0, 0, 1, 0};
    CCmdPacket parsed(wire, sizeof wire);
    EXPECT_EQ(parsed.GetString(), "");
    // Starts at 99 to show that the call sets the length to 0 when there is no block.
    std::uint32_t len = 99;
    EXPECT_EQ(parsed.GetAttribDT(len), nullptr);
    EXPECT_EQ(len, 0u);
}

TEST(CmdPacketWire, MessagePacketTextAndBytes)
{
    CCmdPacket p("VUD_IM", "MESSAGE", 1001, 1002);
    // The items come out sorted by key and not in the order of the constructor's arguments, so vud
    // is last although it was given first.
    const std::string text = "<cmd=MESSAGE><fromuid=1001><touid=1002><vud=VUD_IM>";
    EXPECT_EQ(p.GetString(), text);

    // 0x34 is 52: the 51 characters of the text and its NUL.
    Bytes expected{0x00, 0x00, 0x00, 0x34};
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0x00);
    EXPECT_EQ(text.size() + 1, 0x34u);
    EXPECT_EQ(Serialise(p), expected);

    // The data block follows the text field raw, without a length.
    const char block[] = {'\x01', '\x00', '\xFF'};
    p.PutAttribDT(block, sizeof block);
    expected.insert(expected.end(), {0x01, 0x00, 0xFF});
    EXPECT_EQ(Serialise(p), expected);
}

TEST(CmdPacketWire, RoundTripKeepsAttributesAndBlock)
{
    CCmdPacket p("VUD_IM", "MESSAGE", 4294967295u, 0);
    // The value holds both a plain '>' and the escape sequence for one. Once written, the two look
    // the same, so the sequence comes back as '>' below.
    p.PutAttrib("text", "a>b <i=1> /:} \xD6\xD0\xCE\xC4");
    p.PutAttribUS("port", 65535);
    // Longer than 16 bits can count and full of NUL and '>' bytes, which must pass unchanged
    // because the block is neither escaped nor scanned.
    std::string block(70000, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    p.PutAttribDT(block.data(), static_cast<std::uint32_t>(block.size()));

    const Bytes wire = Serialise(p);
    CCmdPacket q(reinterpret_cast<const char*>(wire.data()), static_cast<std::uint32_t>(wire.size()));
    EXPECT_EQ(q.GetString(), p.GetString());
    EXPECT_EQ(q.GetFromUID(), 4294967295u);
    EXPECT_EQ(q.GetToUID(), 0u);
    EXPECT_EQ(q.GetAttrib("text"), "a>b <i=1> > \xD6\xD0\xCE\xC4");
    EXPECT_EQ(DataOf(q), block);
}

TEST(CmdPacketWire, EmbeddedNulCutsTheTextField)
{
    CCmdPacket p;
    p.PutAttrib("a", std::string("x\0y", 3));
    const Bytes wire = Serialise(p);
    // "<a=x" and its NUL: the peer reads a C string and stops there.
    EXPECT_EQ(wire, (Bytes{0, 0, 0, 5, '<', 'a', '=', 'x', 0}));
}

TEST(CmdPacketAttrib, EscapingOfValues)
{
    struct Case {
        std::string value;
        std::string text;   // GetString
        std::string back;   // GetAttrib
    };
    // Only '>' is escaped, as it alone ends an item; '<', '=' and '/' stand in a value as they
    // are. An incomplete escape such as "/:" is left alone when read.
    const Case cases[] = {
        {"a>b", "<text=a/:}b>", "a>b"},
        {"x/:}y", "<text=x/:}y>", "x>y"},  // the escape itself reads back as ">"
        {">>", "<text=/:}/:}>", ">>"},
        {"<=/", "<text=<=/>", "<=/"},
        {"", "<text=>", ""},
        {"/:", "<text=/:>", "/:"},
        {">/:}", "<text=/:}/:}>", ">>"},
    };
    for (const auto& c : cases) {
        CCmdPacket p;
        p.PutAttrib("text", c.value);
        EXPECT_EQ(p.GetString(), c.text) << c.value;
        EXPECT_EQ(p.GetAttrib("text"), c.back) << c.value;
    }
}

TEST(CmdPacketAttrib, DedicatedKeysAndReplacement)
{
    CCmdPacket p;
    p.SetVud("VUD_C2N");
    p.SetCmd("CON>NECT");
    p.SetFromUID(7);
    p.SetToUID(0);
    EXPECT_EQ(p.GetVud(), "VUD_C2N");
    EXPECT_EQ(p.GetCmd(), "CON>NECT");
    // The dedicated setters and getters work on ordinary attributes, so GetAttrib sees what SetCmd
    // wrote, with the escape undone.
    EXPECT_EQ(p.GetAttrib("cmd"), "CON>NECT");
    EXPECT_EQ(p.GetFromUID(), 7u);
    EXPECT_EQ(p.GetString(), "<cmd=CON/:}NECT><fromuid=7><touid=0><vud=VUD_C2N>");

    p.SetCmd("LOGIN");
    // Replaces the value that SetFromUID stored, since both write the same key; a second fromuid
    // item must not appear.
    p.PutAttribUL("fromuid", 8);
    EXPECT_EQ(p.GetString(), "<cmd=LOGIN><fromuid=8><touid=0><vud=VUD_C2N>");

    CCmdPacket none;
    // A missing attribute reads as empty text or 0, so these getters cannot tell it from one
    // stored with that value.
    EXPECT_EQ(none.GetVud(), "");
    EXPECT_EQ(none.GetCmd(), "");
    EXPECT_EQ(none.GetAttrib("missing"), "");
    EXPECT_EQ(none.GetFromUID(), 0u);
    EXPECT_EQ(none.GetToUID(), 0u);
}

TEST(CmdPacketAttrib, KeysComeOutInUnsignedByteOrder)
{
    CCmdPacket p;
    for (const char* key : {"vud", "\xC0key", "touid", "abc", "Zeta", "ab", "fromuid", "cmd"})
        p.PutAttrib(key, "1");
    // 'Z' (0x5A) comes before 'a' (0x61), and "ab" before the longer "abc". The key starting with
    // 0xC0 is last; compared as signed chars it would be negative and come first.
    EXPECT_EQ(p.GetString(),
              "<Zeta=1><ab=1><abc=1><cmd=1><fromuid=1><touid=1><vud=1><\xC0key=1>");
}

TEST(CmdPacketAttrib, NumericWriters)
{
    CCmdPacket p;
    p.PutAttribUL("ul", 4294967295u);
    // PutAttribUN writes the 32 bits as a signed number: 4294967295 becomes "-1" and 2147483648
    // becomes "-2147483648", while values up to 2147483647 look the same as from PutAttribUL.
    p.PutAttribUN("un", 4294967295u);
    p.PutAttribUN("un2", 2147483648u);
    p.PutAttribUN("un3", 2147483647u);
    p.PutAttribUS("us", 65535);
    p.PutAttribUC("uc", 255);
    p.PutAttribBL("t", true);
    p.PutAttribBL("f", false);
    EXPECT_EQ(p.GetAttrib("ul"), "4294967295");
    EXPECT_EQ(p.GetAttrib("un"), "-1");
    EXPECT_EQ(p.GetAttrib("un2"), "-2147483648");
    EXPECT_EQ(p.GetAttrib("un3"), "2147483647");
    EXPECT_EQ(p.GetAttrib("us"), "65535");
    EXPECT_EQ(p.GetAttrib("uc"), "255");
    EXPECT_EQ(p.GetAttrib("t"), "1");
    EXPECT_EQ(p.GetAttrib("f"), "0");
    // Written negative, read back as the unsigned value the writer had.
    EXPECT_EQ(p.GetAttribUN("un"), 4294967295u);
    EXPECT_EQ(p.GetAttribUN("un2"), 2147483648u);
    EXPECT_TRUE(p.GetAttribBL("t"));
    EXPECT_FALSE(p.GetAttribBL("f"));
}

TEST(CmdPacketAttrib, NumericReaders)
{
    struct Case {
        std::string text;
        std::uint32_t ul;
        unsigned short us;
        unsigned char uc;
        bool bl;
    };
    // The text is read as a 32-bit number, and the narrower readers then keep its low bits. So
    // 1001 = 3 * 256 + 233 gives 233 as UC, and 70000 - 65536 gives 4464 as US. Too large a number
    // stops at 4294967295 before that, which makes the narrow results 65535 and 255.
    const Case cases[] = {
        {"0", 0, 0, 0, false},
        {"1001", 1001, 1001, 233, true},
        {"   42", 42, 42, 42, true},          // leading white space skipped
        {"\t\n7x", 7, 7, 7, true},            // digits up to the first non-digit
        {"12abc", 12, 12, 12, true},
        {"+5", 5, 5, 5, true},
        {"-1", 4294967295u, 65535, 255, true},  // negated modulo 2^32
        {"-0", 0, 0, 0, false},
        {"-2", 4294967294u, 65534, 254, true},
        {"4294967295", 4294967295u, 65535, 255, true},
        {"4294967296", 4294967295u, 65535, 255, true},  // saturates
        {"99999999999999999999999", 4294967295u, 65535, 255, true},
        {"-4294967296", 4294967295u, 65535, 255, true},  // saturates whatever the sign
        {"70000", 70000, 4464, 112, true},
        {"256", 256, 256, 0, false},          // BL reads the low 8 bits
        {"2", 2, 2, 2, true},
        {"", 0, 0, 0, false},                 // no digits
        {"abc", 0, 0, 0, false},
        {"- 5", 0, 0, 0, false},              // a sign must be followed by the digits
        {"+-5", 0, 0, 0, false},
        {"0x10", 0, 0, 0, false},             // decimal only
        {"007", 7, 7, 7, true},
        {" /:}1", 0, 0, 0, false},            // numbers are not unescaped
    };
    for (const auto& c : cases) {
        CCmdPacket p;
        p.PutAttrib("n", c.text);
        EXPECT_EQ(p.GetAttribUL("n"), c.ul) << '"' << c.text << '"';
        EXPECT_EQ(p.GetAttribUN("n"), c.ul) << '"' << c.text << '"';
        EXPECT_EQ(p.GetAttribUS("n"), c.us) << '"' << c.text << '"';
        EXPECT_EQ(p.GetAttribUC("n"), c.uc) << '"' << c.text << '"';
        EXPECT_EQ(p.GetAttribBL("n"), c.bl) << '"' << c.text << '"';
        // The two UID getters must follow the same number rules, so they get each text too.
        p.PutAttrib("fromuid", c.text);
        p.PutAttrib("touid", c.text);
        EXPECT_EQ(p.GetFromUID(), c.ul) << '"' << c.text << '"';
        EXPECT_EQ(p.GetToUID(), c.ul) << '"' << c.text << '"';
    }
    CCmdPacket none;
    EXPECT_EQ(none.GetAttribUL("n"), 0u);
    EXPECT_EQ(none.GetAttribUS("n"), 0);
    EXPECT_EQ(none.GetAttribUC("n"), 0);
    EXPECT_FALSE(none.GetAttribBL("n"));
}

// Every malformed input a peer may send, fed to SetData on a packet that
// already holds <x=9> and no block. Text-form faults travel in a well-formed
// text field; binary-form faults in the framing around it.
TEST(CmdPacketParse, MalformedInputs)
{
    struct Case {
        const char* note;
        std::string wire;
        std::string text;  // GetString afterwards
        std::string data;  // data block afterwards
    };
    const std::string kept = "<x=9>";
    // The text field counts only if its length is at least 1, fits the input and ends on a NUL.
    // Otherwise the attributes stay as they were and the bytes after the length word become the
    // block; input shorter than 4 bytes becomes the block whole. In a valid field, non-empty text
    // replaces the old attributes, and parsing stops at the first fault but keeps the items before
    // it. Some literals are split in two because a hex escape would otherwise swallow a following
    // 'a'.
    const Case cases[] = {
        // text form
        {"well formed", Framed("<a=1><b=2>"), "<a=1><b=2>", ""},
        {"empty text changes nothing", Framed(""), kept, ""},
        {"no '<' clears and adds none", Framed("abc"), "", ""},
        {"last item without '>'", Framed("<a=1><b=2"), "<a=1>", ""},
        {"key runs to the first '='", Framed("<a1><b=2>"), "<a1><b=2>", ""},
        {"value may hold '='", Framed("<k=v=w>"), "<k=v=w>", ""},
        {"no '=' at all", Framed("<a"), "", ""},
        {"text between items stops", Framed("<a=1>x<b=2>"), "<a=1>", ""},
        {"leading space stops", Framed(" <a=1>"), "", ""},
        {"empty key and value", Framed("<=><a=>"), "<=><a=>", ""},
        {"repeated key keeps the last", Framed("<a=1><a=2>"), "<a=2>", ""},
        {"text ends at its first NUL", Framed(std::string("<a=1>\0<b=2>", 11)), "<a=1>", ""},
        {"text field then data", Framed("<a=1>", "DATA"), "<a=1>", "DATA"},
        // binary form
        {"length promises more than follows", std::string("\0\0\0\x09<a=1>", 9), kept, "<a=1>"},
        {"length 0", std::string("\0\0\0\0xy", 6), kept, "xy"},
        {"length FFFFFFFF", std::string("\xFF\xFF\xFF\xFF" "ab", 6), kept, "ab"},
        {"text field not ending in NUL", std::string("\0\0\0\x03" "a=b", 7), kept, "a=b"},
        {"length word only", std::string("\0\0\0\x05", 4), kept, ""},
        {"fewer than 4 bytes", std::string("abc"), kept, "abc"},
        {"one byte", std::string("\x00", 1), kept, std::string("\x00", 1)},
        {"nothing", std::string(), kept, ""},
    };
    for (const auto& c : cases) {
        CCmdPacket p;
        // The old attribute shows which inputs leave the packet's text alone and which clear it.
        p.PutAttrib("x", "9");
        p.SetData(c.wire.data(), static_cast<std::uint32_t>(c.wire.size()));
        EXPECT_EQ(p.GetString(), c.text) << c.note;
        EXPECT_EQ(DataOf(p), c.data) << c.note;
    }
}

TEST(CmdPacketParse, KeyReadBackMayHoldAngleBrackets)
{
    CCmdPacket p;
    p.SetString("<a1><b=2>");
    // The key runs from the first '<' to the first '=', with no regard to a '>' between them, so
    // "a1><b" is one key.
    EXPECT_EQ(p.GetAttrib("a1><b"), "2");
    p.SetString("<k=v=w>");
    EXPECT_EQ(p.GetAttrib("k"), "v=w");
}

TEST(CmdPacketParse, LinearInInputSize)
{
    // A long run of items and one item with a huge value; quadratic scanning
    // would make either take seconds.
    std::string many;
    for (int i = 0; i < 200000; ++i)
        many += "<k" + std::to_string(i) + "=v>";
    CCmdPacket p;
    p.SetString(many);
    // The last key is looked up to show that parsing went through to the end.
    EXPECT_EQ(p.GetAttrib("k199999"), "v");

    // After the first '=' splits key from value, the other 8 MiB of '=' belong to the value and
    // must not be searched again one by one.
    const std::string big = "<k=" + std::string(8 * 1024 * 1024, '=') + ">";
    p.SetString(big);
    EXPECT_EQ(p.GetAttrib("k").size(), 8u * 1024 * 1024);
}

TEST(CmdPacketBlock, PutAndGet)
{
    CCmdPacket p;
    std::uint32_t len = 5;
    EXPECT_EQ(p.GetAttribDT(len), nullptr);
    EXPECT_EQ(len, 0u);

    p.PutAttribDT("abc", 3);
    p.PutAttribDT("zz", 0);      // a length of 0 keeps the block
    p.PutAttribDT(nullptr, 10);  // so does a null pointer
    EXPECT_EQ(DataOf(p), "abc");
    int ilen = 0;
    // The overload with an int pointer must return the same block and length as the one taking a
    // reference.
    EXPECT_EQ(std::string(p.GetAttribDT(&ilen), 3), "abc");
    EXPECT_EQ(ilen, 3);

    p.PutAttribDT("wxyz", 4);
    EXPECT_EQ(DataOf(p), "wxyz");

    // This form takes text and block separately, so no length word or NUL is needed, and both old
    // parts are replaced.
    p.SetData("<a=1>", "12", 2);
    EXPECT_EQ(p.GetString(), "<a=1>");
    EXPECT_EQ(DataOf(p), "12");
}

TEST(CmdPacketCopy, CopiesAreIndependent)
{
    auto first = std::make_unique<CCmdPacket>("VUD_IM", "MESSAGE", 1, 2);
    first->PutAttrib("text", "a>b");
    first->PutAttribDT("block", 5);

    CCmdPacket copy(*first);
    CCmdPacket assigned;
    // Filled beforehand, so that the assignment has to drop an attribute and a longer block, not
    // just add to an empty packet.
    assigned.PutAttrib("old", "x");
    assigned.PutAttribDT("old block", 9);
    assigned = *first;

    std::uint32_t l1 = 0, l2 = 0;
    // Different addresses show that each copy holds its own block. Sharing one would let a change
    // or deletion in one packet reach the other.
    EXPECT_NE(copy.GetAttribDT(l1), first->GetAttribDT(l2));
    EXPECT_NE(assigned.GetAttribDT(l1), first->GetAttribDT(l2));

    const std::string text = first->GetString();
    // The source is destroyed before the copies are read, so they cannot depend on its memory.
    first.reset();
    for (CCmdPacket* p : {&copy, &assigned}) {
        EXPECT_EQ(p->GetString(), text);
        EXPECT_EQ(p->GetAttrib("text"), "a>b");
        EXPECT_EQ(DataOf(*p), "block");
    }

    copy.PutAttrib("text", "changed");
    copy.PutAttribDT("other", 5);
    // Changing one copy must leave the other as it was, in text and in block.
    EXPECT_EQ(assigned.GetAttrib("text"), "a>b");
    EXPECT_EQ(DataOf(assigned), "block");

    CCmdPacket& self = assigned;
    // Self-assignment must keep the block; freeing the old one before copying would lose it.
    assigned = self;
    EXPECT_EQ(DataOf(assigned), "block");

    // A copy of a packet without a block has none either.
    CCmdPacket bare("V", "C", 0, 0);
    assigned = bare;
    EXPECT_EQ(DataOf(assigned), "");

    // The new packet must hold the values set on copy above. The moved-from packet is not read
    // again, so nothing is said about its state.
    CCmdPacket moved(std::move(copy));
    EXPECT_EQ(DataOf(moved), "other");
    EXPECT_EQ(moved.GetAttrib("text"), "changed");
}
