#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TextTestHelpers.h"
#include "base/TextConv.h"

namespace {

// Chat text as users type it: simplified Chinese, full-width punctuation,
// ASCII and digits.
const char kChatUtf8[] = "你好，世界！今天开会讨论视频会议系统的发展。ABC 123";
const wchar_t kChatWide[] = L"你好，世界！今天开会讨论视频会议系统的发展。ABC 123";

// Restores the process's code page whatever a test sets.
class TextConv : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetAnsiCodePage(936)); }
    void TearDown() override { SetAnsiCodePage(936); }

    // What Debian's iconv makes of a UTF-8 text.
    std::string Iconv(const std::string& utf8, const std::string& to, const std::string& from = "UTF-8")
    {
        const std::string in = dir.File("in.txt");
        kvtest::WriteFile(in, utf8);
        int rc = -1;
        std::string out = kvtest::RunCommand("iconv -f " + from + " -t " + to + " " + kvtest::Quote(in), &rc);
        EXPECT_EQ(rc, 0) << "iconv refused the fixture";
        return out;
    }

    kvtest::ScratchDir dir;
};

TEST_F(TextConv, StartsWithGbk)
{
    EXPECT_EQ(GetAnsiCodePage(), 936u);
}

TEST_F(TextConv, GbkMatchesIconvBothWays)
{
    const std::string gbk = Iconv(kChatUtf8, "GBK");
    ASSERT_FALSE(gbk.empty());

    EXPECT_EQ(PW2A(kChatWide), gbk);
    EXPECT_EQ(PA2W(gbk), kChatWide);
    EXPECT_EQ(ANSI2UTF8(gbk), kChatUtf8);
    EXPECT_EQ(UTF82ANSI(kChatUtf8), gbk);
    EXPECT_EQ(WCS2UTF8(kChatWide), kChatUtf8);
    EXPECT_EQ(UTF82WCS(kChatUtf8), kChatWide);
}

TEST_F(TextConv, Utf16MatchesIconv)
{
    const std::string le = Iconv(kChatUtf8, "UTF-16LE");
    std::u16string expected;
    for (std::size_t i = 0; i + 1 < le.size(); i += 2)
        expected.push_back(static_cast<char16_t>(static_cast<unsigned char>(le[i]) |
                                                 (static_cast<unsigned char>(le[i + 1]) << 8)));
    EXPECT_EQ(WCS2UTF16(kChatWide), expected);
    EXPECT_EQ(UTF162WCS(expected), kChatWide);
}

TEST_F(TextConv, Utf16SurrogatePairsAndLoneHalves)
{
    const std::wstring face = L"a\U0001F600b";
    const std::u16string pair = WCS2UTF16(face);
    EXPECT_EQ(pair, (std::u16string{u'a', 0xD83D, 0xDE00, u'b'}));
    EXPECT_EQ(UTF162WCS(pair), face);

    EXPECT_EQ(UTF162WCS(std::u16string{u'x', 0xD83D, u'y'}), L"x?y");
    EXPECT_EQ(UTF162WCS(std::u16string{0xDE00}), L"?");
    EXPECT_EQ(WCS2UTF16(std::wstring(1, static_cast<wchar_t>(0xD800))), u"?");
}

// Text passing through GBK loses what GBK cannot hold, as peers on the wire
// see it.
TEST_F(TextConv, CharactersOutsideGbkBecomeQuestionMarks)
{
    struct Case {
        const wchar_t* wide;
        const char* utf8;
        const char* narrow;
    };
    const Case cases[] = {
        {L"a\U0001F600b", "a\xF0\x9F\x98\x80" "b", "a?b"},
        {L"한국", "\xED\x95\x9C\xEA\xB5\xAD", "??"},
        {L"中\u0E01文", "\xE4\xB8\xAD\xE0\xB8\x81\xE6\x96\x87", "\xD6\xD0?\xCE\xC4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PW2A(c.wide), c.narrow) << c.utf8;
        EXPECT_EQ(UTF82ANSI(c.utf8), c.narrow) << c.utf8;
        EXPECT_EQ(UTF82WCS(c.utf8), PA2W(c.narrow)) << c.utf8;
        EXPECT_EQ(WCS2UTF8(c.wide), ANSI2UTF8(c.narrow)) << c.utf8;
    }
}

TEST_F(TextConv, MalformedInputKeepsTheRest)
{
    struct Case {
        std::string in;
        std::wstring fromGbk;
    };
    const Case cases[] = {
        {"ab\xD6", L"ab?"},                 // cut inside a two-byte character
        {"\xFF" "ab", L"?ab"},              // 0xFF leads nothing
        {"\xD6\xD0\xFF\xCE\xC4", L"中?文"},
        {"\xD6 x", L"? x"},                // a lead byte without its trail byte
        {"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PA2W(c.in), c.fromGbk) << ::testing::PrintToString(c.in);

    EXPECT_EQ(UTF82WCS("x\xC3"), L"x?");
    EXPECT_EQ(UTF82WCS("\x80y"), L"?y");
}

TEST_F(TextConv, StopsAtTheFirstNul)
{
    EXPECT_EQ(PA2W(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(PW2A(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(ANSI2UTF8(std::string("\xD6\xD0\0x", 4)), "中");
    EXPECT_EQ(UTF82ANSI(std::string("中\0x", 5)), "\xD6\xD0");
    EXPECT_EQ(WCS2UTF8(std::wstring(L"中\0x", 3)), "中");
    EXPECT_EQ(UTF82WCS(std::string("中\0x", 5)), L"中");
}

TEST_F(TextConv, CodePageSettingRefusesWhatItCannotConvert)
{
    EXPECT_FALSE(SetAnsiCodePage(4242424));
    EXPECT_EQ(GetAnsiCodePage(), 936u);
    EXPECT_TRUE(SetAnsiCodePage(1252));
    EXPECT_EQ(GetAnsiCodePage(), 1252u);
}

// On a Western system every character of its code page survives the round trip.
TEST_F(TextConv, OtherCodePageRoundTrips)
{
    ASSERT_TRUE(SetAnsiCodePage(1252));
    const std::wstring text = L"Caf\u00E9 na\u00EFve \u00C5ngstr\u00F6m \u20AC5";
    const std::string narrow = PW2A(text);
    EXPECT_EQ(narrow, Iconv("Café naïve Ångström €5", "CP1252"));
    EXPECT_EQ(PA2W(narrow), text);
    EXPECT_EQ(UTF82WCS(WCS2UTF8(text)), text);
    EXPECT_EQ(PW2A(L"中"), "?");
}

TEST_F(TextConv, Utf8DecodeBetweenCodePages)
{
    std::vector<char> dst(8192, 'x');
    const std::string gbk = Iconv(kChatUtf8, "GBK");

    int n = UTF8Decode(65001, 936, kChatUtf8, dst.data());
    EXPECT_EQ(n, static_cast<int>(gbk.size() + 1));
    EXPECT_EQ(std::string(dst.data()), gbk);

    n = UTF8Decode(936, 65001, gbk.c_str(), dst.data());
    EXPECT_EQ(n, static_cast<int>(std::strlen(kChatUtf8) + 1));
    EXPECT_STREQ(dst.data(), kChatUtf8);

    // 0 is the process's own code page.
    UTF8Decode(0, 65001, gbk.c_str(), dst.data());
    EXPECT_STREQ(dst.data(), kChatUtf8);
}

TEST_F(TextConv, Utf8DecodeStaysInsideItsBuffers)
{
    // At most 4095 UTF-16 units of text pass, the NUL taking the 4096th.
    const std::string longText(5000, 'a');
    std::vector<char> dst(8192, 'x');
    EXPECT_EQ(UTF8Decode(65001, 936, longText.c_str(), dst.data()), 4096);
    EXPECT_EQ(std::strlen(dst.data()), 4095u);

    // A smaller buffer is cut at a character boundary, never inside "中".
    std::vector<char> small(6, 'x');
    EXPECT_EQ(UTF8Decode(65001, 936, "中文字", small.data(), small.size()), 5);
    EXPECT_STREQ(small.data(), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(small[5], 'x');

    EXPECT_EQ(UTF8Decode(65001, 936, "abc", nullptr), 0);
    EXPECT_EQ(UTF8Decode(65001, 936, nullptr, dst.data()), 1);
    EXPECT_STREQ(dst.data(), "");
}

// Network threads and the user-interface thread convert at the same time.
TEST_F(TextConv, ThreadsConvertAtOnce)
{
    const std::string gbk = PW2A(kChatWide);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                if (PA2W(gbk) != kChatWide || WCS2UTF8(kChatWide) != kChatUtf8 || PW2A(kChatWide) != gbk)
                    ++mismatches[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// A traditional-Chinese system: GBK on the wire, traditional characters in
// the windows. The character table is opencc's; we compare with what the
// opencc tool makes of each character on its own, not with any particular
// Windows table.
class TraditionalSystem : public TextConv {
protected:
    void SetUp() override
    {
        TextConv::SetUp();
        ASSERT_TRUE(SetAnsiCodePage(950));
    }

    // opencc's traditional form of each character, one per line so that no
    // phrase rule applies.
    std::string OpenccCharByChar(const std::string& utf8Chars)
    {
        std::string lines;
        const std::wstring wide = Wide(utf8Chars);
        for (wchar_t c : wide)
            lines += Utf8(std::wstring(1, c)) + "\n";
        kvtest::WriteFile(dir.File("chars.txt"), lines);
        int rc = -1;
        std::string out = kvtest::RunCommand("opencc -c s2t.json -i " + kvtest::Quote(dir.File("chars.txt")), &rc);
        EXPECT_EQ(rc, 0);
        std::string joined;
        for (char c : out) {
            if (c != '\n')
                joined += c;
        }
        return joined;
    }

    // Conversions independent of the setting under test.
    static std::string Utf8(const std::wstring& w)
    {
        const unsigned saved = GetAnsiCodePage();
        SetAnsiCodePage(65001);
        std::string s = PW2A(w);
        SetAnsiCodePage(saved);
        return s;
    }
    static std::wstring Wide(const std::string& u)
    {
        const unsigned saved = GetAnsiCodePage();
        SetAnsiCodePage(65001);
        std::wstring w = PA2W(u);
        SetAnsiCodePage(saved);
        return w;
    }
};

TEST_F(TraditionalSystem, IncomingGbkIsShownTraditional)
{
    const char simplified[] = "简体中文发展国家这里";
    const std::string traditional = OpenccCharByChar(simplified);
    ASSERT_FALSE(traditional.empty());
    ASSERT_NE(traditional, simplified);

    const std::string gbk = Iconv(simplified, "GBK");
    EXPECT_EQ(Utf8(PA2W(gbk)), traditional);
    // The same characters arrive in Big5 form as the narrow ANSI text.
    EXPECT_EQ(UTF82ANSI(simplified), Iconv(traditional, "CP950"));
}

TEST_F(TraditionalSystem, OutgoingTextIsGbk)
{
    const char simplified[] = "简体中文发展";
    const std::string traditional = OpenccCharByChar(simplified);
    const std::wstring typed = Wide(simplified);

    // Peers on simplified systems get GBK (of the traditional forms).
    EXPECT_EQ(PW2A(typed), Iconv(traditional, "GBK"));
    EXPECT_EQ(WCS2UTF8(typed), traditional);
    // Big5 ANSI text to UTF-8 and back.
    const std::string big5 = UTF82ANSI(traditional);
    EXPECT_EQ(big5, Iconv(traditional, "CP950"));
    EXPECT_EQ(ANSI2UTF8(big5), traditional);
    EXPECT_EQ(Utf8(UTF82WCS(traditional)), traditional);
}

TEST_F(TraditionalSystem, CharactersBig5LacksBecomeQuestionMarks)
{
    // Pinyin with tone marks is in GBK but not in Big5.
    const std::string gbk = Iconv("pīnyīn 中", "GBK");
    EXPECT_EQ(PA2W(gbk), L"p?ny?n 中");
}

}  // namespace
