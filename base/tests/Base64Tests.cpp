/*
 * Checks Base64 coding in both directions, first with fixed texts and then against the coreutils
 * command on random bytes. The two helpers adapt the byte-based functions to strings, so that
 * expected and actual values compare directly. Malformed text must yield no bytes at all, not the
 * part before the fault.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TextTestHelpers.h"
#include "base/Base64.h"

namespace {

std::string Encode(const std::string& s)
{
    return EncodeBase64(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

std::string Decode(const std::string& text, std::uint32_t* n = nullptr)
{
    std::vector<unsigned char> out;
    const std::uint32_t len = DecodeBase64(text, out);
    if (n)
        *n = len;
    // Checked on each call, so that the returned length and the vector's size cannot disagree
    // unnoticed in any test here.
    EXPECT_EQ(len, out.size());
    return std::string(out.begin(), out.end());
}

TEST(Base64, KnownTexts)
{
    // The fields are std::string because one plain text ends in a NUL, which needs an explicit
    // length.
    struct Case {
        std::string plain, coded;
    } cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.plain), c.coded) << c.plain;
        EXPECT_EQ(Decode(c.coded), c.plain) << c.coded;
    }
}

TEST(Base64, WhiteSpaceIsSkippedAndMalformedTextDecodesNothing)
{
    EXPECT_EQ(Decode("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_EQ(Decode(" Zm8= "), "fo");
    struct Bad {
        const char* text;
        const char* why;
    } bad[] = {
        {"Zm9", "not a whole group"},
        {"Zm9v!A==", "character outside the alphabet"},
        {"Z===", "too much padding"},
        {"Zg==Zm8=", "text after the padding"},
        {"Zm=v", "padding inside a group"},
        {"Zm9v-_==", "URL alphabet"},
    };
    for (const Bad& b : bad) {
        // Starts non-zero, so that the 0 checked below must come from the decoder's result.
        std::uint32_t n = 99;
        EXPECT_EQ(Decode(b.text, &n), "") << b.why;
        EXPECT_EQ(n, 0u) << b.why;
    }
}

// Both directions against coreutils' base64 on the same random bytes, for
// every length remainder.
TEST(Base64, AgreesWithCoreutils)
{
    kvtest::ScratchDir dir;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Divided by 3, the lengths 100, 4097 and 65538 leave 1, 2 and 0, so two, one and no padding
    // characters each occur with longer input too.
    for (const std::size_t len : {1u, 2u, 3u, 100u, 4097u, 65538u}) {
        std::string bytes(len, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng());
        const std::string plain = dir.File("plain");
        kvtest::WriteFile(plain, bytes);
        int code = -1;
        // With -w0 the output has no line breaks and can be compared whole.
        const std::string theirs = kvtest::RunCommand("base64 -w0 " + kvtest::Quote(plain), &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(Encode(bytes), theirs) << len;

        // coreutils wraps at 76 columns by default: the line breaks are skipped.
        const std::string wrapped = kvtest::RunCommand("base64 " + kvtest::Quote(plain), &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(Decode(wrapped), bytes) << len;

        const std::string coded = dir.File("coded");
        kvtest::WriteFile(coded, Encode(bytes));
        EXPECT_EQ(kvtest::RunCommand("base64 -d " + kvtest::Quote(coded), &code), bytes) << len;
        EXPECT_EQ(code, 0);
    }
}

}  // namespace
