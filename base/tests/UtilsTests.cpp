/*
 * Checks the path helpers against what the system itself reports, and GenerateSSRC for distinct
 * values. The temporary folder test changes TMPDIR for the whole process, so it does so through a
 * scoped object that restores the variable at the end of each block.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/Paths.h"
#include "base/Ssrc.h"
#include "base/TextConv.h"

namespace {

TEST(AplicationPath, IsTheExecutablesFolderWithTrailingSlash)
{
    const std::wstring dir = GetAplicationPath();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), L'/');
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(WCS2FSPath(dir), exe.parent_path().string() + "/");
    // Relative names are appended directly.
    EXPECT_TRUE(std::filesystem::exists(WCS2FSPath(dir + exe.filename().wstring())));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Keeps the name pointer without copying, so the name must outlive the object; setenv copies
    // the value, so a temporary string will do there.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = ::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        // An empty optional means the variable was unset, which differs from set but empty: the
        // first is removed again, the second restored as empty.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(TempDirectoryPath, DropsOneTrailingSlash)
{
    const std::string base = std::filesystem::temp_directory_path().string();
    {
        ScopedEnv env("TMPDIR", (base + "/").c_str());
        const std::wstring dir = GetTempDirectoryPath();
        ASSERT_FALSE(dir.empty());
        EXPECT_NE(dir.back(), L'/');
        EXPECT_TRUE(std::filesystem::is_directory(WCS2FSPath(dir)));
    }
    {
        // For the root the slash is the whole path, so dropping it would leave nothing.
        ScopedEnv env("TMPDIR", "/");
        EXPECT_EQ(GetTempDirectoryPath(), L"/");
    }
}

TEST(AfxGetFilePathName, EitherSeparator)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    // The rows with a leading separator only show that the text comes back whole, with a backslash
    // turned into a slash; a text of nothing but separators gives an empty name.
    const Case cases[] = {
        {L"/home/user/docs/report.doc", L"report.doc"},
        {L"C:\\Users\\user\\report.doc", L"report.doc"},
        {L"C:/Users\\user/report.doc", L"report.doc"},
        {L"/home/user/docs/", L"docs"},                 // a folder, with and without
        {L"/home/user/docs", L"docs"},                  // its trailing separator
        {L"C:\\Users\\user\\docs\\\\", L"docs"},
        {L"report.doc", L"report.doc"},                 // no separator: the whole text
        {L"/report.doc", L"/report.doc"},               // the only one is the first character
        {L"\\report.doc", L"/report.doc"},
        {L"会议/纪要.txt", L"纪要.txt"},
        {L"", L""},
        {L"///", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfxGetFilePathName(c.path), c.name) << ::testing::PrintToString(std::wstring(c.path));
}

TEST(GenerateSSRC, DiffersAMicrosecondApart)
{
    const std::uint32_t a = GenerateSSRC();
    // Spins instead of sleeping, since a sleep could last far longer than the two microseconds
    // under test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
    while (std::chrono::steady_clock::now() < until) {
    }
    const std::uint32_t b = GenerateSSRC();
    EXPECT_NE(a, b);
}

}  // namespace
