#include "paths/WinPath.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "paths/UserFolders.h"

namespace {

struct MapCase {
    const wchar_t* text;
    const wchar_t* expected;  // "@" stands for the user's data folder
    const char* note;
};

std::wstring Expand(const wchar_t* expected, const std::wstring& data)
{
    std::wstring e = expected;
    if (!e.empty() && e[0] == L'@')
        return data + e.substr(1);
    return e;
}

TEST(WinPath, MapsSeparatorsAndDriveFolders)
{
    CScopedEnv env("XDG_DATA_HOME", "/home/u/.data");
    const std::wstring data = kvpath::UserDataFolder();
    ASSERT_EQ(data, L"/home/u/.data/kvsuite/");
    const MapCase cases[] = {
        {L"Skins\\BlueStreak.xml", L"Skins/BlueStreak.xml", "setting relative to the program folder"},
        {L"C:\\kVTemp\\", L"@kVTemp/", "the printer's page folder keeps its case"},
        {L"d:\\办公文件柜\\我的共享文件\\", L"@办公文件柜/我的共享文件/", "lower-case drive, Chinese names"},
        {L"C:/kVTemp/temp_001.emf", L"@kVTemp/temp_001.emf", "forward slashes after a drive"},
        {L"C:", L"@", "a bare drive"},
        {L"/var/tmp/x", L"/var/tmp/x", "already a path of this system"},
        {L"sound\\msg.wav", L"sound/msg.wav", "nested relative"},
        {L"", L"", "empty stays empty"},
        {L"1:\\x", L"1:/x", "not a drive letter"},
    };
    for (const MapCase& c : cases)
        EXPECT_EQ(kvpath::MapWindowsPath(c.text), Expand(c.expected, data)) << c.note;
}

TEST(WinPath, ResolvesBelowTheProgramFolderUnlessAbsolute)
{
    CScopedEnv env("XDG_DATA_HOME", "/d");
    EXPECT_EQ(kvpath::ResolvePath(L"/opt/qov/", L"Languages\\login_title.bmp"), L"/opt/qov/Languages/login_title.bmp");
    EXPECT_EQ(kvpath::ResolvePath(L"/opt/qov/", L"C:\\kVTemp\\"), L"/d/kvsuite/kVTemp/");
    EXPECT_EQ(kvpath::ResolvePath(L"/opt/qov/", L"/srv/rec"), L"/srv/rec");
}

TEST(WinPath, ProgramNamesDropExe)
{
    CScopedEnv env("XDG_DATA_HOME", "/d");
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"Freshen.exe", L"Freshen"},
        {L"Callbox.EXE", L"Callbox"},
        {L"/opt/qov/Live.exe", L"/opt/qov/Live"},
        {L"bin\\Encoder.exe", L"bin/Encoder"},
        {L"KVAVPlayer", L"KVAVPlayer"},
        {L".exe", L".exe"},
        {L"dir/.exe", L"dir/.exe"},
        {L"notes.exe.txt", L"notes.exe.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvpath::MapProgramName(c.text), c.expected) << kvpath::Utf8FromWide(c.text);
}

}  // namespace
