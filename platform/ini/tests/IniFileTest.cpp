/*
 * Checks CIniFile on real files in a temporary folder. The first test takes one file from missing,
 * through typed writes, to values at and over the length cap, so its steps build on each other.
 * The second shows that two accessors meet through the file alone.
 */
#include "ini/IniFile.h"

#include <gtest/gtest.h>

#include "IniTestHelpers.h"
#include "TempFolder.h"
#include "paths/UserFolders.h"

namespace {

TEST(IniFile, TypedValuesAndTheLengthCap)
{
    CTempFolder tmp;
    CIniFile ini(kvpath::WideFromUtf8(tmp / "VUVIVI.INI"));
    // There is no file yet, so these three reads return their defaults.
    EXPECT_EQ(ini.ReadInt(L"ReconnectInterval", L"Login", 30), 30);
    EXPECT_TRUE(ini.ReadBool(L"EnableSound", L"Login", true));
    EXPECT_FALSE(ini.ReadBool(L"ShowLog", L"Login", false));

    ASSERT_TRUE(ini.WriteInt(-1, L"AutoReplyIndex", L"Login"));
    ASSERT_TRUE(ini.WriteBool(false, L"EnableSound", L"Login"));
    ASSERT_TRUE(ini.WriteBool(true, L"ShowLog", L"Login"));
    // Comparing bytes pins down that switches are stored as 0 and 1 and that new keys follow the
    // earlier ones.
    EXPECT_EQ(ReadBytes(tmp / "VUVIVI.INI"), "[Login]\nAutoReplyIndex=-1\nEnableSound=0\nShowLog=1\n");
    EXPECT_EQ(ini.ReadInt(L"AutoReplyIndex", L"Login", 0), -1);
    EXPECT_FALSE(ini.ReadBool(L"EnableSound", L"Login", true));
    EXPECT_TRUE(ini.ReadBool(L"ShowLog", L"Login", false));

    const std::wstring atCap(CIniFile::kMaxText, L'a');
    EXPECT_TRUE(ini.WriteString(atCap, L"Long", L"Login"));
    EXPECT_EQ(ini.ReadString(L"Long", L"Login", L""), atCap);
    EXPECT_FALSE(ini.WriteString(std::wstring(5000, L'b'), L"Long", L"Login"));
    // The cap holds for key names as well, and one character over is enough.
    EXPECT_FALSE(ini.WriteString(L"v", std::wstring(CIniFile::kMaxText + 1, L'k'), L"Login"));
    EXPECT_EQ(ini.ReadString(L"Long", L"Login", L""), atCap) << "a refused write leaves the old value";

    // A longer value put there by hand reads cut to the cap.
    WriteBytes(tmp / "VUVIVI.INI", "[Login]\nLong=" + std::string(5000, 'c') + "\n");
    EXPECT_EQ(ini.ReadString(L"Long", L"Login", L""), std::wstring(CIniFile::kMaxText, L'c'));
}

TEST(IniFile, TwoAccessorsOnOneFileSeeEachOthersWrites)
{
    CTempFolder tmp;
    const std::wstring path = kvpath::WideFromUtf8(tmp / "VUVIVI.INI");
    CIniFile a(path);
    CIniFile b(path);
    ASSERT_TRUE(a.WriteString(L"one", L"k", L"s"));
    EXPECT_EQ(b.ReadString(L"k", L"s", L""), L"one");
    ASSERT_TRUE(b.WriteString(L"two", L"k", L"s"));
    // Accessor a wrote "one" itself, so it would fail here if it remembered its own writes.
    EXPECT_EQ(a.ReadString(L"k", L"s", L""), L"two");
}

}  // namespace
