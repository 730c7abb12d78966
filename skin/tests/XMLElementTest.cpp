/*
 * Pins down the dialect the skin XML reader accepts, which is looser than standard XML in some
 * places and stricter in others. A table feeds byte strings to CXMLElement::FromBytes and compares
 * the root's attribute and text, or expects null. Separate tests cover child lookup, error texts,
 * deep nesting and reading through FromFile, for which a ScratchFolder supplies the files.
 */
#include <gtest/gtest.h>

#include "SkinTestEnv.h"
#include "skin/XMLElement.h"

namespace {

// Puts the byte order mark in front and splits each unit into two bytes: U+4F60 becomes 4F 60 in
// big endian and 60 4F in little endian.
std::string Utf16(const std::u16string& s, bool bigEndian)
{
    std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (char16_t c : s) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

struct ReadCase {
    const char* note;
    // A std::string because UTF-16 text contains zero bytes, which would end a plain C string
    // early.
    std::string bytes;
    bool ok;
    const wchar_t* attr;       // attribute "a" of the root, when ok
    const wchar_t* text;       // text of the root, when ok
};

class XmlReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(XmlReadTable, ReadsOrRejects)
{
    const ReadCase& c = GetParam();
    std::wstring error;
    auto root = CXMLElement::FromBytes(c.bytes, &error);
    // The reader's own message is printed when the outcome is not the expected one. Rejected input
    // ends the test at the return below, so the empty attr and text of those rows are never
    // compared.
    ASSERT_EQ(root != nullptr, c.ok) << c.note << ": " << wxString(error).utf8_string();
    if (!root)
        return;
    EXPECT_EQ(root->GetAttributeValue(L"a"), std::wstring(c.attr)) << c.note;
    EXPECT_EQ(root->GetValue(), std::wstring(c.text)) << c.note;
}

// An absent attribute reads as empty, which is why rows without "a" expect L"". Blank runs shrink
// to one space but only the leading run vanishes, so a trailing space stays in "x y ". Decimal
// 20320 is 0x4F60, the same character as in the UTF-16 rows. End tags must match in case, although
// attribute names need not.
INSTANTIATE_TEST_SUITE_P(
    Rules, XmlReadTable,
    ::testing::Values(
        ReadCase{"plain utf-8", "<r a=\"x\">t</r>", true, L"x", L"t"},
        ReadCase{"utf-8 mark dropped", "\xEF\xBB\xBF<r a=\"\xE4\xBD\xA0\"/>", true, L"你", L""},
        ReadCase{"utf-16 little endian", Utf16(u"<r a=\"\u4F60\">ok</r>", false), true, L"你", L"ok"},
        ReadCase{"utf-16 big endian", Utf16(u"<r a=\"\u4F60\">ok</r>", true), true, L"你", L"ok"},
        ReadCase{"declaration in double quotes skipped", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"1\"/>", true, L"1", L""},
        ReadCase{"declaration in single quotes is unreadable", "<?xml version='1.0'?><r a=\"1\"/>", false, L"", L""},
        ReadCase{"comments and doctype before the root", "<!-- c --><!DOCTYPE skin>\n<!-- d --><r a=\"1\"/>", true, L"1", L""},
        ReadCase{"single-quoted attribute", "<r a='v \"q\"'/>", true, L"v \"q\"", L""},
        ReadCase{"attribute name case ignored", "<r A=\"up\"/>", true, L"up", L""},
        ReadCase{"repeated attribute replaces", "<r a=\"1\" a=\"2\"/>", true, L"2", L""},
        ReadCase{"entities, case ignored", "<r a=\"&AMP;&lt;&gt;&quot;&apos;x&nbsp;y\"/>", true, L"&<>\"'x y", L""},
        ReadCase{"decimal reference", "<r a=\"&#20320;&#65;\"/>", true, L"你A", L""},
        ReadCase{"hexadecimal reference is a syntax error", "<r a=\"&#x41;\"/>", false, L"", L""},
        ReadCase{"unknown entity kept", "<r a=\"a&b;c\"/>", true, L"a&b;c", L""},
        ReadCase{"trailing ampersand dropped", "<r a=\"ab&\"/>", true, L"ab", L""},
        ReadCase{"blank runs: start dropped, others one space", "<r a=\"  x \t\n y  \"/>", true, L"x y ", L""},
        ReadCase{"text pieces joined by one space", "<r>one<c/>two <c/>three</r>", true, L"", L"one two three"},
        ReadCase{"cdata kept as written", "<r>a<![CDATA[<b>&amp;]]></r>", true, L"", L"a <b>&amp;"},
        ReadCase{"comment inside content", "<r>a<!-- x -->b</r>", true, L"", L"a b"},
        ReadCase{"anything after the root ignored", "<r a=\"1\"/> <<<garbage", true, L"1", L""},
        ReadCase{"unterminated comment", "<r><!-- x</r>", false, L"", L""},
        ReadCase{"unterminated quote", "<r a=\"x/>", false, L"", L""},
        ReadCase{"unterminated tag", "<r a=\"x\"", false, L"", L""},
        ReadCase{"unterminated cdata", "<r><![CDATA[x</r>", false, L"", L""},
        ReadCase{"wrong end tag", "<r><c></C></r>", false, L"", L""},
        ReadCase{"missing end tag", "<r><c/>", false, L"", L""},
        ReadCase{"no root", "   ", false, L"", L""}));

TEST(XmlElement, ChildrenInOrderAndNamesWithoutCase)
{
    auto root = CXMLElement::FromBytes("<skin><Menus/><menus x=\"2\"/><strings/></skin>");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->GetElementCount(), 3u);
    EXPECT_EQ(root->GetElement(0)->GetName(), L"Menus");
    EXPECT_TRUE(root->GetElement(1)->IsNamed(L"MENUS"));
    // Both "Menus" and "menus" match; the first in document order is returned. GetName keeps the
    // spelling of the file.
    EXPECT_EQ(root->GetElementByName(L"menus"), root->GetElement(0));
    // An index past the end gives null, so callers can probe without checking the count.
    EXPECT_EQ(root->GetElement(3), nullptr);
}

TEST(XmlElement, SyntaxErrorNamesTheElementAndLine)
{
    std::wstring error;
    EXPECT_FALSE(CXMLElement::FromBytes("<skin>\n<menus>\n<menu name=\"x></menus></skin>", &error));
    EXPECT_NE(error.find(L"line 3"), std::wstring::npos) << wxString(error).utf8_string();
    EXPECT_NE(error.find(L"<menu>"), std::wstring::npos) << wxString(error).utf8_string();
}

// None of the 5000 tags is closed, so the text is malformed as well as deep; the reader has to
// come back with null without running out of stack.
TEST(XmlElement, DeepNestingIsRefused)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    EXPECT_FALSE(CXMLElement::FromBytes(deep));
}

TEST(XmlElement, FourMebibyteLimit)
{
    ScratchFolder dir;
    // Padding inside a comment after the root keeps the file well formed.
    const std::string head = "<r a=\"1\"/><!--";
    const std::string tail = "-->";
    // The padding fills what head (14 bytes) and tail (3) leave, 4194287 characters, so the file
    // is exactly at the limit. That size is still accepted; the one space added for over.xml is
    // refused.
    std::string exact = head + std::string(CXMLElement::kMaxFileSize - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(exact.size(), 4194304u);
    dir.Write("exact.xml", exact);
    dir.Write("over.xml", exact + " ");
    EXPECT_TRUE(CXMLElement::FromFile(dir.Path() + L"exact.xml"));
    std::wstring error;
    EXPECT_FALSE(CXMLElement::FromFile(dir.Path() + L"over.xml", &error));
    EXPECT_NE(error.find(L"4 MiB"), std::wstring::npos);
    // A file that cannot be found gives null too, and the error argument may be left out.
    EXPECT_FALSE(CXMLElement::FromFile(dir.Path() + L"missing.xml"));
}

TEST(XmlElement, BackslashPathsAreRead)
{
    ScratchFolder dir;
    dir.Write("sub/f.xml", "<r a=\"1\"/>");
    // The file was written with a forward slash, so the reader has to turn the backslash into a
    // separator to find it.
    EXPECT_TRUE(CXMLElement::FromFile(dir.Path() + L"sub\\f.xml"));
}

}  // namespace
