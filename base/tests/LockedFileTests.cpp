#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "TextTestHelpers.h"
#include "base/LockedFile.h"
#include "base/TextConv.h"

namespace {

std::wstring W(const std::string& path)
{
    return FSPath2WCS(path);
}

TEST(LockedFile, WriteSeekReadTellLength)
{
    kvtest::ScratchDir dir;
    const std::string path = dir.File("data.bin");
    CLockedFile f;
    EXPECT_FALSE(f.IsOpen());
    ASSERT_TRUE(f.Open(W(path), L"w+b"));
    EXPECT_TRUE(f.IsOpen());

    EXPECT_EQ(f.Write("0123456789", 10), 10);
    // Written bytes are on disk at once, before any close.
    EXPECT_EQ(kvtest::ReadFile(path), "0123456789");
    EXPECT_EQ(f.Tell(), 10u);
    EXPECT_EQ(f.GetPosition(), 10u);

    EXPECT_EQ(f.Seek(4, SEEK_SET), 0);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_EQ(f.Seek(-2, SEEK_END), 0);
    EXPECT_EQ(f.Read(buf, 16), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(f.Read(buf, 16), 0);  // at the end

    EXPECT_EQ(f.Seek(2, SEEK_SET), 0);
    EXPECT_EQ(f.Write("ab", 2), 2);
    EXPECT_EQ(kvtest::ReadFile(path), "01ab456789");

    // The length leaves the position at the start.
    EXPECT_EQ(f.GetLength(), 10u);
    EXPECT_EQ(f.Tell(), 0u);
    EXPECT_EQ(f.Seek(-1, SEEK_SET), -1);
    EXPECT_EQ(f.Seek(0, 99), -1);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
}

// A repair cuts a recording back to its last whole record and writes the
// trailer there: nothing of the old tail may survive, whether it was still
// buffered or already read ahead.
TEST(LockedFile, SetLengthCutsAndExtends)
{
    kvtest::ScratchDir dir;
    const std::string path = dir.File("cut.bin");
    CLockedFile f;
    ASSERT_TRUE(f.Open(W(path), L"w+b"));
    ASSERT_EQ(f.Write("0123456789", 10), 10);

    ASSERT_EQ(f.Seek(0, SEEK_SET), 0);
    char buf[16] = {};
    ASSERT_EQ(f.Read(buf, 2), 2);  // the stream has read ahead past 6
    ASSERT_TRUE(f.SetLength(6));
    EXPECT_EQ(kvtest::ReadFile(path), "012345");
    EXPECT_EQ(f.Tell(), 2u);  // the position stays
    EXPECT_EQ(f.Read(buf, 16), 4);
    EXPECT_EQ(std::string(buf, 4), "2345");

    ASSERT_EQ(f.Seek(6, SEEK_SET), 0);
    ASSERT_EQ(f.Write("ab", 2), 2);
    EXPECT_EQ(kvtest::ReadFile(path), "012345ab");

    ASSERT_TRUE(f.SetLength(10));
    EXPECT_EQ(kvtest::ReadFile(path), std::string("012345ab\0\0", 10));
    EXPECT_FALSE(f.SetLength(-1));
    EXPECT_EQ(f.GetLength(), 10u);
    f.Close();
    EXPECT_FALSE(f.SetLength(0));

    // A read-only stream cannot be cut.
    ASSERT_TRUE(f.Open(W(path), L"rb"));
    EXPECT_FALSE(f.SetLength(0));
    EXPECT_EQ(f.GetLength(), 10u);
}

TEST(LockedFile, NothingHappensWhileClosed)
{
    CLockedFile f;
    char buf[4];
    EXPECT_EQ(f.Read(buf, 4), 0);
    EXPECT_EQ(f.Write("abcd", 4), 0);
    EXPECT_EQ(f.Seek(0, SEEK_SET), -1);
    EXPECT_EQ(f.Tell(), 0u);
    EXPECT_EQ(f.GetLength(), 0u);
    f.Close();
}

TEST(LockedFile, OpensOnlyOnce)
{
    kvtest::ScratchDir dir;
    CLockedFile f;
    ASSERT_TRUE(f.Open(W(dir.File("a")), L"wb"));
    EXPECT_FALSE(f.Open(W(dir.File("b")), L"wb"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("b")));
    f.Close();
    EXPECT_TRUE(f.Open(W(dir.File("b")), L"wb"));
}

TEST(LockedFile, OpenFailures)
{
    kvtest::ScratchDir dir;
    CLockedFile f;
    EXPECT_FALSE(f.Open(W(dir.File("missing")), L"rb"));
    EXPECT_FALSE(f.Open(W(dir.File("no/such/dir/file")), L"wb"));
    EXPECT_FALSE(f.Open(L"", L"wb"));
    EXPECT_FALSE(f.Open(W(dir.File("x")), L""));
    EXPECT_FALSE(f.Open(W(dir.File("missing")), "rb"));
    EXPECT_FALSE(f.Open(W(dir.File("x")), static_cast<const char*>(nullptr)));
    EXPECT_FALSE(f.IsOpen());
}

// Settings and packets give paths in the ANSI code page (GBK); the file gets
// its name in the file system's UTF-8.
TEST(LockedFile, AnsiPathIsConverted)
{
    kvtest::ScratchDir dir;
    const std::string gbkPath = PW2A(W(dir.Path()) + L"/视频.kvc");
    CLockedFile f;
    ASSERT_TRUE(f.Open(gbkPath, std::string("wb")));
    EXPECT_EQ(f.Write("x", 1), 1);
    f.Close();
    EXPECT_EQ(kvtest::ReadFile(dir.File("视频.kvc")), "x");
}

TEST(LockedFile, RefusedWriteIsNotCounted)
{
    CLockedFile f;
    ASSERT_TRUE(f.Open(L"/dev/full", L"wb"));
    EXPECT_EQ(f.Write("abc", 3), 0);
}

// Threads of one transfer share the file: each write lands whole.
TEST(LockedFile, WritesFromSeveralThreadsDoNotInterleave)
{
    kvtest::ScratchDir dir;
    const std::string path = dir.File("shared.bin");
    CLockedFile f;
    ASSERT_TRUE(f.Open(W(path), L"ab"));
    constexpr int kThreads = 4, kRecords = 200, kSize = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&f, t] {
            const std::string rec(kSize, static_cast<char>('A' + t));
            for (int i = 0; i < kRecords; ++i)
                f.Write(rec.data(), kSize);
        });
    }
    for (auto& th : threads)
        th.join();
    f.Close();
    const std::string all = kvtest::ReadFile(path);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kRecords * kSize));
    for (std::size_t i = 0; i < all.size(); i += kSize)
        EXPECT_EQ(all.substr(i, kSize), std::string(kSize, all[i])) << "record at " << i;
}

}  // namespace
