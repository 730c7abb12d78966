/*
 * Checks the free helper functions for text, file names, folders, programs and libraries, mostly
 * through tables of input and expected result. The file routines work on a small source and
 * destination tree in a temporary folder, where the steps build on each other: copy first, then
 * delete the top level, then delete the rest. The program and library checks use what a Linux
 * system provides.
 */
#include "shell/ShellHelpers.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "IniTestHelpers.h"
#include "TempFolder.h"
#include "paths/UserFolders.h"

namespace {

using kvpath::WideFromUtf8;

TEST(ShellHelpers, TextAndNumbers)
{
    // Blanks and a plus sign may come before the digits, and reading stops at the first other
    // character. Text without leading digits gives 0, and the largest 32-bit value still fits.
    const struct {
        const wchar_t* text;
        std::uint32_t expected;
    } numbers[] = {
        {L"12ab", 12}, {L"", 0}, {L"  42", 42}, {L"abc", 0}, {L"4294967295", 4294967295u}, {L"+7", 7},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(StrToUL(n.text), n.expected) << kvpath::Utf8FromWide(n.text);
    EXPECT_EQ(IntToStr(-15), L"-15");
    EXPECT_EQ(IntToStr(0), L"0");

    // Separators, wildcards, quotes and the like make a name invalid. An empty name passes, so a
    // caller that needs a name has to test for that itself.
    const struct {
        const wchar_t* name;
        bool valid;
    } names[] = {
        {L"a:b", false}, {L"with inner blank", true}, {L"", true}, {L"a/b", false}, {L"a\\b", false},
        {L"a*", false},  {L"a?", false},              {L"\"q\"", false}, {L"<x>", false}, {L"p|q", false},
        {L"张三.txt", true},
    };
    for (const auto& n : names)
        EXPECT_EQ(IsValidFileName(n.name), n.valid) << kvpath::Utf8FromWide(n.name);

    // The extension is what follows the last dot. Without a dot the whole name comes back, not an
    // empty text.
    const struct {
        const wchar_t* name;
        const wchar_t* ext;
    } exts[] = {{L"a.b.txt", L"txt"}, {L"readme", L"readme"}, {L"trailing.", L""}, {L".hidden", L"hidden"}};
    for (const auto& e : exts)
        EXPECT_EQ(GetFileExt(e.name), e.ext);
}

TEST(ShellHelpers, SplitString)
{
    // The old entry shows that the result replaces what the vector held.
    std::vector<std::wstring> pieces{L"stale"};
    EXPECT_EQ(SplitString(pieces, L"a;b;", L";"), 3);
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L"a", L"b", L""}));
    // Each character of the last argument separates on its own; it is not one two-character
    // separator.
    EXPECT_EQ(SplitString(pieces, L"x,y;z", L",;"), 3);
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L"x", L"y", L"z"}));
    // Even empty text counts as one piece, so the result is never empty here.
    EXPECT_EQ(SplitString(pieces, L"", L";"), 1);
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L""}));
}

TEST(ShellHelpers, FileRoutines)
{
    CTempFolder tmp;
    std::filesystem::create_directories(tmp / "src/a/deep");
    WriteBytes(tmp / "src/a/b.dll", "new");
    WriteBytes(tmp / "src/a/deep/c.dat", "12345");
    WriteBytes(tmp / "src/top.txt", "t");
    std::filesystem::create_directories(tmp / "dst/a");
    // A file of the same name with other content shows that copying overwrites.
    WriteBytes(tmp / "dst/a/b.dll", "old");

    EXPECT_TRUE(IsFileExist(WideFromUtf8(tmp / "src/a")));
    EXPECT_FALSE(IsFileExist(WideFromUtf8(tmp / "src/none")));
    EXPECT_EQ(GetFileSizeByName(WideFromUtf8(tmp / "src/a/deep/*.dat")), 5u);
    EXPECT_EQ(GetFileSizeByName(WideFromUtf8(tmp / "src/a/*.none")), 0u);

    auto copied = CopyFolderFiles(WideFromUtf8(tmp / "src"), WideFromUtf8(tmp / "dst"));
    // The order of the returned list is not part of the contract, so it is sorted before the
    // comparison. Its entries are relative to the source folder.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::wstring>{L"a/b.dll", L"a/deep/c.dat", L"top.txt"}));
    EXPECT_EQ(ReadBytes(tmp / "dst/a/b.dll"), "new");
    EXPECT_EQ(ReadBytes(tmp / "dst/a/deep/c.dat"), "12345");

    EXPECT_TRUE(DeleteFilesInFolder(WideFromUtf8(tmp / "src")));
    EXPECT_FALSE(IsFileExist(WideFromUtf8(tmp / "src/top.txt")));
    EXPECT_TRUE(IsFileExist(WideFromUtf8(tmp / "src/a/b.dll"))) << "not recursive";
    EXPECT_TRUE(DeleteFolderFiles(WideFromUtf8(tmp / "src")));
    EXPECT_FALSE(IsFileExist(WideFromUtf8(tmp / "src/a/deep/c.dat")));
    EXPECT_TRUE(IsFileExist(WideFromUtf8(tmp / "src/a/deep"))) << "folders stay";
}

TEST(ShellHelpers, ProgramsAndLibraries)
{
    EXPECT_TRUE(RunProgramAndWait(L"/bin/true", L""));
    EXPECT_FALSE(RunProgramAndWait(L"/no/such/Encoder.exe", L""));
    // No shell: the sign ';' is an argument, not a second command.
    EXPECT_TRUE(RunProgramAndWait(L"/bin/echo", L"a;false b"));
    EXPECT_FALSE(RegisterServerDll(L"/no/such/library.so"));
    // Being loadable is enough for success: the maths library has no registration function.
    EXPECT_TRUE(RegisterServerDll(L"libm.so.6"));
    // The title has neither folder nor extension, and this check fails if the test program is
    // renamed.
    EXPECT_EQ(GetModuleFileTitle(), L"shell_tests");
}

}  // namespace
