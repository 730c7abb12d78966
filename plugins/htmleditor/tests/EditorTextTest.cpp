// The editor's text functions, as tables of the texts the editor meets.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "htmleditor/EditorText.h"

namespace {

TEST(EditorText, StripOuterTag)
{
    // White space around the element is dropped and the tag name matches in either case. The first
    // opening tag and the last closing tag go without a check that they belong together, so two
    // sibling divisions leave "a</DIV><DIV>b".
    const struct {
        std::wstring html, tag, expected;
    } cases[] = {
        {L"  <DIV class=x>x</DIV>\r\n", L"Div", L"x"},
        {L"<DIV>a</DIV><DIV>b</DIV>", L"DIV", L"a</DIV><DIV>b"},
        {L"<div>lower</div>", L"DIV", L"lower"},
        {L"<DIVISION>x</DIVISION>", L"DIV", L"<DIVISION>x</DIVISION>"},  // the closing tag differs
        {L"<B>x</B>", L"DIV", L"<B>x</B>"},
        {L"\t<DIV></DIV> ", L"DIV", L""},
        {L"", L"DIV", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripOuterTag(c.html, c.tag), c.expected) << std::string(c.html.begin(), c.html.end());
}

TEST(EditorText, StripAffix)
{
    // The last argument picks the end: true strips from the back, false from the front. Case is
    // ignored, and an affix that is not there, or is longer than the text, changes nothing.
    EXPECT_EQ(StripAffix(L"a&nbsp;", L"&nbsp;", true), L"a");
    EXPECT_EQ(StripAffix(L"a&NBSP;", L"&nbsp;", true), L"a");
    EXPECT_EQ(StripAffix(L"&nbsp;b", L"&nbsp;", false), L"b");
    EXPECT_EQ(StripAffix(L"&nbsp;b", L"&nbsp;", true), L"&nbsp;b");
    EXPECT_EQ(StripAffix(L"&nbsp;&nbsp;", L"&nbsp;", true), L"&nbsp;") << "once only";
    EXPECT_EQ(StripAffix(L"ab", L"abc", true), L"ab");
    EXPECT_EQ(StripAffix(L"", L"x", false), L"");
    EXPECT_EQ(StripAffix(L"x", L"", false), L"x");
}

TEST(EditorText, DecodePercentAndValues)
{
    // %41 is "A". %4G has no second hex digit and the last % has none at all, so both stay as they
    // are.
    EXPECT_EQ(DecodePercent(L"%41%4G%"), L"A%4G%");
    // The three bytes are the UTF-8 form of one character, yet they come out as three separate
    // units.
    EXPECT_EQ(DecodePercent(L"%e4%b8%ad"), std::wstring({wchar_t(0xE4), wchar_t(0xB8), wchar_t(0xAD)}))
        << "one unit per escape, no UTF-8";
    EXPECT_EQ(DecodePercent(L"100%"), L"100%");
    EXPECT_EQ(DecodePercent(L"%4"), L"%4");
    // True is -1, as in OLE automation; an empty value gives an empty text.
    EXPECT_EQ(VariantToString(true), L"-1");
    EXPECT_EQ(VariantToString(false), L"0");
    EXPECT_EQ(VariantToString(std::int32_t{-42}), L"-42");
    EXPECT_EQ(VariantToString(std::wstring(L"txt")), L"txt");
    EXPECT_EQ(VariantToString(EditorValue{}), L"");
}

TEST(EditorText, EscapeToAscii)
{
    EXPECT_EQ(EscapeToAscii(L"x"), "x");
    EXPECT_EQ(EscapeToAscii(L"\u5de5\u4f5c\u65e5\u5fd7"), "&#x5DE5;&#x4F5C;&#x65E5;&#x5FD7;");
    // "~" is 0x7E, the last character passed through; from 0x7F on, each is written with four hex
    // digits.
    EXPECT_EQ(EscapeToAscii(L"a~\u007f\u00a0"), "a~&#x007F;&#x00A0;");
    // The length of 5 is needed to get the NUL into the string; a bare literal would end before
    // it.
    EXPECT_EQ(EscapeToAscii(std::wstring(L"ab\0cd", 5)), "ab") << "ends at a NUL";
}

TEST(EditorText, CssLengthToPx)
{
    // 3cm is 113.4 pixels and is expected as 114, so rounding to the nearest pixel would fail
    // here. 4000000000 fits in 32 bits but not after multiplying by 96, so the result stops at the
    // largest value and does not wrap.
    const struct {
        std::wstring text;
        std::uint32_t px;
    } cases[] = {
        {L"12pt", 16},
        {L"10mm", 38},
        {L"1in", 96},
        {L"2pc", 32},
        {L"3cm", 114},
        {L"16px", 16},
        {L"16", 16},
        {L"abc", 0},
        {L"", 0},
        {L"0pt", 0},
        {L"2", 2},
        {L"99999999999999999999px", 0xFFFFFFFFu},
        {L"4000000000in", 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CssLengthToPx(c.text), c.px) << std::string(c.text.begin(), c.text.end());
}

TEST(EditorText, JsonStringLiteralCannotLeaveItsScript)
{
    EXPECT_EQ(JsonStringLiteral("plain"), "\"plain\"");
    EXPECT_EQ(JsonStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // With both angle brackets written as escapes, the literal cannot hold a closing script tag
    // for the HTML parser to find.
    EXPECT_EQ(JsonStringLiteral("</script><script>x()</script>"),
              "\"\\u003C/script\\u003E\\u003Cscript\\u003Ex()\\u003C/script\\u003E\"");
    EXPECT_EQ(JsonStringLiteral("l1\nl2\r\t\x01"), "\"l1\\nl2\\r\\t\\u0001\"");
    // U+2028 and U+2029 are line separators to JavaScript. The source literal is broken before "b"
    // because that is a hex digit and would be read as part of \xA8.
    EXPECT_EQ(JsonStringLiteral("a\xE2\x80\xA8"
                                "b\xE2\x80\xA9"),
              "\"a\\u2028b\\u2029\"");
    EXPECT_EQ(JsonStringLiteral("\xE4\xB8\xAD"), "\"\xE4\xB8\xAD\"") << "other UTF-8 passes";
}

TEST(EditorText, Utf8BothWaysWithoutACodePage)
{
    // Characters that GBK has no code for survive: the text never passes
    // through the ANSI code page.
    const std::wstring text = L"a\u00e9\u5de5\ud55c\U0001F600\u00a0z";
    const std::string utf8 = "a\xC3\xA9\xE5\xB7\xA5\xED\x95\x9C\xF0\x9F\x98\x80\xC2\xA0z";
    EXPECT_EQ(WideToUtf8(text), utf8);
    EXPECT_EQ(Utf8ToWide(utf8), text);
    // Each byte of a bad sequence gives its own U+FFFD, so the surrogate yields three and the
    // value above the range four. Reading goes on afterwards: the "x" survives.
    const struct {
        std::string bytes;
        std::wstring wide;
    } malformed[] = {
        {"\x80x", L"\ufffdx"},                              // a lone continuation byte
        {"\xC3", L"\ufffd"},                                // cut short
        {"\xC0\xAF", L"\ufffd\ufffd"},                      // an overlong "/"
        {"\xED\xA0\x80", L"\ufffd\ufffd\ufffd"},            // a surrogate
        {"\xF4\x90\x80\x80", L"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
    };
    for (const auto& m : malformed)
        EXPECT_EQ(Utf8ToWide(m.bytes), m.wide);
    // A surrogate on its own has no UTF-8 form; U+FFFD is written for it.
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
