#include <gtest/gtest.h>

#include <string>

#include "TextTestHelpers.h"
#include "base/MD5.h"
#include "base/TextConv.h"

namespace {

std::wstring W(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// md5sum's digest of a file, or of a byte range of it.
std::string Md5sum(const std::string& cmd)
{
    const std::string out = kvtest::RunCommand(cmd + " | md5sum");
    return out.substr(0, 32);
}

TEST(MD5, Rfc1321Vectors)
{
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMD5(c.text), W(c.digest)) << c.text;
    EXPECT_EQ(GetMD5(nullptr), W("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(MD5, GbkTextMatchesMd5sum)
{
    kvtest::ScratchDir dir;
    // Passwords and names are digested as the narrow text of the packets.
    const std::string gbk = PW2A(L"密码：视频会议2024");
    const std::string f = dir.File("gbk.txt");
    kvtest::WriteFile(f, gbk);
    EXPECT_EQ(GetMD5(gbk.c_str()), W(Md5sum("cat " + kvtest::Quote(f))));
    // Bytes after a NUL are not part of the text.
    EXPECT_EQ(GetMD5(std::string("abc\0def", 7).c_str()), GetMD5("abc"));
}

std::string Pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// The fingerprint covers up to 512 bytes from the middle of the file.
TEST(MD5, FileFingerprintIsTheMiddleOfTheFile)
{
    kvtest::ScratchDir dir;
    struct Case {
        std::size_t length;
        std::size_t from;
        std::size_t count;
    };
    const Case cases[] = {
        {1000, 500, 500}, {10, 5, 5}, {1, 0, 1}, {5000, 2500, 512}, {1025, 512, 512}, {1024, 512, 512},
    };
    for (const Case& c : cases) {
        const std::string f = dir.File("f" + std::to_string(c.length));
        kvtest::WriteFile(f, Pattern(c.length));
        const std::string expected = Md5sum("tail -c +" + std::to_string(c.from + 1) + " " + kvtest::Quote(f) +
                                            " | head -c " + std::to_string(c.count));
        EXPECT_EQ(GetFileMD5(W(f)), W(expected)) << "length " << c.length;
    }
}

TEST(MD5, FileFingerprintEdgeCases)
{
    kvtest::ScratchDir dir;
    const std::string empty = dir.File("empty");
    kvtest::WriteFile(empty, "");
    EXPECT_EQ(GetFileMD5(W(empty)), W("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(GetFileMD5(W(dir.File("missing"))), L"");

    // Files that differ only outside the window share the fingerprint.
    std::string a = Pattern(4000), b = a;
    b[0] ^= 0x55;
    b[3999] ^= 0x55;
    kvtest::WriteFile(dir.File("a"), a);
    kvtest::WriteFile(dir.File("b"), b);
    EXPECT_EQ(GetFileMD5(W(dir.File("a"))), GetFileMD5(W(dir.File("b"))));
    b[2000] ^= 0x55;
    kvtest::WriteFile(dir.File("b"), b);
    EXPECT_NE(GetFileMD5(W(dir.File("a"))), GetFileMD5(W(dir.File("b"))));

    // A wide path with Chinese characters reaches the file system as UTF-8.
    kvtest::WriteFile(dir.File("会议.txt"), "0123456789");
    const std::wstring wide = FSPath2WCS(dir.Path()) + L"/会议.txt";
    EXPECT_EQ(GetFileMD5(wide), W(Md5sum("printf 56789")));
}

}  // namespace
