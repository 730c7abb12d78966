#include <gtest/gtest.h>

#include "ContentHash.h"
#include "FileShareTestSupport.h"
#include "ShareFile.h"

namespace {

// The part boundaries: below one part, one byte short of it, exactly one
// part (two digests, the second of nothing), several parts.
TEST(ContentHash, MatchesOpensslOverTheParts)
{
    ASSERT_TRUE(ContentHashAvailable());
    CTempFolder folder;
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{1048575}, std::size_t{1048576}, std::size_t{2500000}}) {
        SCOPED_TRACE(size);
        const std::string path = folder.N("file-" + std::to_string(size));
        WriteFile(path, Pattern(size, static_cast<std::uint32_t>(size)));
        CShareFile file;
        ASSERT_TRUE(file.HashFromDisk(FSPath2WCS(path)));
        EXPECT_EQ(file.GetSize(), size);
        EXPECT_EQ(PW2A(file.GetHash()), OpensslContentHash(path, folder.N("scratch")));
        EXPECT_EQ(file.GetName(), L"file-" + std::to_wstring(size));
        EXPECT_EQ(file.GetFolder(), folder.W());
    }
}

TEST(ContentHash, KnownDigestsAndFeedingInPieces)
{
    // RFC 1320's vectors: the empty input and "abc".
    struct Row {
        std::string input;
        std::string hash;
    } rows[] = {{"", "31D6CFE0D16AE931B73C59D7E0C089C0"}, {"abc", "A448017AAF21D8525FC10AE87AA6729D"}};
    for (const Row& row : rows) {
        CContentHasher hasher;
        FileDigest digest{};
        ASSERT_TRUE(hasher.Update(row.input.data(), row.input.size()));
        ASSERT_TRUE(hasher.Final(digest));
        EXPECT_EQ(DigestToText(digest, true), row.hash);
    }
    // Pieces that straddle a part boundary give the hash of the whole.
    const std::vector<std::uint8_t> bytes = Pattern(2 * 1048576 + 7);
    FileDigest whole{};
    FileDigest pieces{};
    CContentHasher one;
    ASSERT_TRUE(one.Update(bytes.data(), bytes.size()));
    ASSERT_TRUE(one.Final(whole));
    CContentHasher many;
    for (std::size_t at = 0; at < bytes.size(); at += 777777)
        ASSERT_TRUE(many.Update(bytes.data() + at, std::min<std::size_t>(777777, bytes.size() - at)));
    ASSERT_TRUE(many.Final(pieces));
    EXPECT_EQ(whole, pieces);
}

TEST(ContentHash, FolderHashIsMd5OfUtf16LeUnitsNulsIncluded)
{
    CTempFolder folder;
    struct Row {
        std::wstring text;
        std::string utf16le;
    } rows[] = {
        {L"", ""},
        {L"/home/a/", std::string("/\0h\0o\0m\0e\0/\0a\0/\0", 16)},
        {L"C:\\\\共享\\\\", std::string("C\0:\0\\\0\\\0\x71\x51\xab\x4e\\\0\\\0", 16)},
        {std::wstring(L"a\0b", 3), std::string("a\0\0\0b\0", 6)},
        {L"\U0001F600", std::string("\x3d\xd8\x00\xde", 4)},
    };
    for (const Row& row : rows) {
        WriteFile(folder.N("text"), row.utf16le);
        std::string expected = RunCommand("openssl dgst -md5 -r " + folder.N("text"));
        expected = expected.substr(0, 32);
        EXPECT_EQ(PW2A(HashText(row.text)), expected);
    }
}

TEST(ContentHash, HashTextsFromOutsideAreChecked)
{
    struct Row {
        const char* text;
        bool ok;
    } rows[] = {{"31D6CFE0D16AE931B73C59D7E0C089C0", true},
                {"31d6cfe0d16ae931b73c59d7e0c089c0", true},
                {"31D6CFE0D16AE931B73C59D7E0C089C", false},
                {"31D6CFE0D16AE931B73C59D7E0C089C00", false},
                {"31D6CFE0D16AE931B73C59D7E0C089CG", false},
                {"../../../../../../../../etc/pass", false},
                {"", false}};
    for (const Row& row : rows)
        EXPECT_EQ(IsContentHashText(row.text), row.ok) << row.text;
}

TEST(ContentHash, OnlyRegularFilesAreHashedAndSavedEntriesAreChecked)
{
    CTempFolder folder;
    WriteFile(folder.N("real.txt"), Pattern(100));
    std::filesystem::create_symlink(folder.N("real.txt"), folder.N("link.txt"));
    CShareFile linked;
    EXPECT_FALSE(linked.HashFromDisk(FSPath2WCS(folder.N("link.txt"))));
    CShareFile directory;
    EXPECT_FALSE(directory.HashFromDisk(folder.W()));

    const std::wstring hash = L"31D6CFE0D16AE931B73C59D7E0C089C0";
    struct Row {
        std::string name;
        std::wstring hash;
        std::uint32_t size;
        bool ok;
    } rows[] = {{"real.txt", hash, 100, true},    {"real.txt", L"", 100, false},  {"real.txt", hash, 0, false},
                {"real.txt", L"XYZ", 100, false}, {"gone.txt", hash, 100, false}, {"link.txt", hash, 100, false}};
    for (const Row& row : rows) {
        CShareFile file;
        EXPECT_EQ(file.InitFromEntry(FSPath2WCS(folder.N(row.name)), row.hash, row.size), row.ok) << row.name;
    }
}

}  // namespace
