#include "paths/UserFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

TEST(UserFolders, Utf8RoundTripAndInvalidBytes)
{
    const std::wstring text = L"日志文件 abc \U0001F600";
    EXPECT_EQ(kvpath::WideFromUtf8(kvpath::Utf8FromWide(text)), text);
    // A stray continuation byte, a truncated sequence and an overlong '/'
    // each become one U+FFFD and the neighbours survive.
    EXPECT_EQ(kvpath::WideFromUtf8("a\x80" "b"), L"a\uFFFDb");
    EXPECT_EQ(kvpath::WideFromUtf8("a\xE6\x97"), L"a\uFFFD\uFFFD");
    EXPECT_EQ(kvpath::WideFromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");
}

TEST(UserFolders, XdgVariablesAndFallbacks)
{
    {
        CScopedEnv data("XDG_DATA_HOME", "/x/data/");
        CScopedEnv config("XDG_CONFIG_HOME", "/x/config");
        EXPECT_EQ(kvpath::UserDataFolder(), L"/x/data/kvsuite/");
        EXPECT_EQ(kvpath::UserConfigFolder(), L"/x/config/kvsuite/");
    }
    CScopedEnv home("HOME", "/home/someone");
    CScopedEnv data("XDG_DATA_HOME", "relative/not/allowed");
    CScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(kvpath::UserDataFolder(), L"/home/someone/.local/share/kvsuite/");
    EXPECT_EQ(kvpath::UserConfigFolder(), L"/home/someone/.config/kvsuite/");
}

TEST(UserFolders, RuntimeFolderIsPrivate)
{
    CTempFolder tmp;
    CScopedEnv run("XDG_RUNTIME_DIR", tmp.Path().c_str());
    const std::wstring folder = kvpath::UserRuntimeFolder();
    ASSERT_EQ(folder, kvpath::WideFromUtf8(tmp / "kvsuite/"));
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "kvsuite").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(UserFolders, RuntimeFolderOpenToOthersIsRefused)
{
    CTempFolder tmp;
    ASSERT_EQ(::mkdir((tmp / "kvsuite").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((tmp / "kvsuite").c_str(), 0755), 0);
    CScopedEnv run("XDG_RUNTIME_DIR", tmp.Path().c_str());
    EXPECT_EQ(kvpath::UserRuntimeFolder(), L"");
}

TEST(UserFolders, RuntimeFolderThatIsALinkIsRefused)
{
    CTempFolder tmp;
    ASSERT_EQ(::mkdir((tmp / "elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((tmp / "elsewhere").c_str(), (tmp / "kvsuite").c_str()), 0);
    CScopedEnv run("XDG_RUNTIME_DIR", tmp.Path().c_str());
    EXPECT_EQ(kvpath::UserRuntimeFolder(), L"");
}

TEST(UserFolders, RuntimeFallbackWithoutXdgRuntimeDir)
{
    CScopedEnv run("XDG_RUNTIME_DIR", nullptr);
    const std::wstring folder = kvpath::UserRuntimeFolder();
    EXPECT_EQ(folder, L"/tmp/kvsuite-" + std::to_wstring(::geteuid()) + L"/");
    struct stat st {};
    ASSERT_EQ(::lstat(kvpath::Utf8FromWide(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(UserFolders, MakeFoldersCreatesParents)
{
    CTempFolder tmp;
    EXPECT_TRUE(kvpath::MakeFolders(kvpath::WideFromUtf8(tmp / "a/b/日志文件/")));
    EXPECT_TRUE(kvpath::PathExists(kvpath::WideFromUtf8(tmp / "a/b/日志文件")));
    // A file in the way is not a folder.
    ASSERT_EQ(::close(::creat((tmp / "f").c_str(), 0644)), 0);
    EXPECT_FALSE(kvpath::MakeFolders(kvpath::WideFromUtf8(tmp / "f/sub")));
}

}  // namespace
