// A camera's decoder settings in "KVCfg.ini": the defaults without a file,
// the round trip, other sections left alone, and the dialog's lists limiting
// what the file holds.
#include <gtest/gtest.h>

#include "SettingsFile.h"
#include "TempFolder.h"
#include "VideoControlSettingModel.h"
#include "YTSettings.h"
#include "ini/PrivateProfile.h"
#include "paths/UserFolders.h"

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with a folder of its own and
// no settings file. The folder override is set through a free function and would outlive the
// fixture object, so TearDown replaces it while the temporary folder still exists.
class YTSettings : public ::testing::Test {
protected:
    void SetUp() override { SetYTSettingsFolderForTest(kvpath::WideFromUtf8(folder.Path() + "/")); }
    void TearDown() override { SetYTSettingsFolderForTest(L""); }

    std::string FileText() const { return yttest::FileText(folder / "KVCfg.ini"); }

    CTempFolder folder;
};

TEST_F(YTSettings, TheFileLiesInTheFolderAndWithoutItEverythingIsTheFirstEntryAtSpeed50)
{
    EXPECT_EQ(YTSettingsFile(), kvpath::WideFromUtf8(folder / "KVCfg.ini"));
    // The four values are type, port, number and speed, in that order.
    EXPECT_EQ(yttest::StoredSettings(0), (std::array<int, 4>{0, 0, 0, 50}));
    // Checked after the read above: reading the defaults must not create the file.
    EXPECT_FALSE(kvpath::PathExists(YTSettingsFile()));
}

TEST_F(YTSettings, WrittenSettingsReadBackPerCameraAndOtherSectionsSurvive)
{
    const std::wstring file = YTSettingsFile();
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"SerialPorts", L"COM1", std::wstring_view(L"/dev/ttyUSB0"), file));
    ASSERT_TRUE(kvini::WritePrivateProfileString(L"Recorder", L"Folder", std::wstring_view(L"录像"), file));
    // Camera 0 is written twice with camera 3 in between, so the later values must replace the
    // earlier ones without touching the other camera's section.
    WriteVideoControlSetting(0, 10, 2, 36, 75);
    WriteVideoControlSetting(3, 20, 7, 63, 0);
    WriteVideoControlSetting(0, 11, 3, 37, 80);

    EXPECT_EQ(yttest::StoredSettings(0), (std::array<int, 4>{11, 3, 37, 80}));
    EXPECT_EQ(yttest::StoredSettings(3), (std::array<int, 4>{20, 7, 63, 0}));

    EXPECT_EQ(kvini::GetPrivateProfileString(L"SerialPorts", L"COM1", L"", 100, file), L"/dev/ttyUSB0");
    // The value is not ASCII, so it also shows that rewriting the file keeps the text's encoding
    // intact.
    EXPECT_EQ(kvini::GetPrivateProfileString(L"Recorder", L"Folder", L"", 100, file), L"录像");
    const std::string text = FileText();
    EXPECT_NE(text.find("[VideoControl_0]"), std::string::npos) << text;
    EXPECT_NE(text.find("[VideoControl_3]"), std::string::npos) << text;
    // Only the second write for camera 0 holds 37. The file keeps list indexes, not the numbers
    // shown: ComPort=7 below stands for COM8.
    EXPECT_NE(text.find("SerialNumber=37"), std::string::npos) << text;
    EXPECT_NE(text.find("ComPort=7"), std::string::npos) << text;
}

TEST_F(YTSettings, TheDialogsListsLimitWhatTheFileHolds)
{
    // Type is held to 0..20, port to 0..7 and number to 0..63. Text without a leading number reads
    // as 0, and "7x" reads as 7.
    const struct {
        const wchar_t *type, *port, *number, *speed;
        int wantType, wantPort, wantNumber, wantSpeed;
    } rows[] = {
        {L"30", L"12", L"-4", L"50", 20, 7, 0, 50},  // last decoder, COM8, number 1
        {L"-2", L"-1", L"64", L"70", 0, 0, 63, 70},
        {L"abc", L"", L"7x", L"150", 0, 0, 7, 150},   // the speed is kept as it is
        {L"20", L"7", L"63", L"-5", 20, 7, 63, -5},
    };
    const std::wstring file = YTSettingsFile();
    for (const auto& r : rows) {
        // The raw strings go in directly, because "abc" or "7x" could not pass through the integer
        // settings. Each row replaces all four keys, so nothing is left from the row before.
        ASSERT_TRUE(kvini::WritePrivateProfileString(L"VideoControl_1", L"Type", std::wstring_view(r.type), file));
        ASSERT_TRUE(kvini::WritePrivateProfileString(L"VideoControl_1", L"ComPort", std::wstring_view(r.port), file));
        ASSERT_TRUE(
            kvini::WritePrivateProfileString(L"VideoControl_1", L"SerialNumber", std::wstring_view(r.number), file));
        ASSERT_TRUE(kvini::WritePrivateProfileString(L"VideoControl_1", L"Speed", std::wstring_view(r.speed), file));
        CVideoControlSettingModel m;
        m.Load(1);
        EXPECT_EQ(m.type, r.wantType);
        EXPECT_EQ(m.port, r.wantPort);
        EXPECT_EQ(m.number, r.wantNumber);
        EXPECT_EQ(m.speed, r.wantSpeed);
    }
}

TEST_F(YTSettings, TheTestBlockNamesProtocolPortAndAddressAtPriorityFive)
{
    CVideoControlSettingModel m;
    m.type = 10;
    m.port = 2;
    m.number = 0;
    m.speed = 35;
    // Port index 2 becomes 3 and number index 0 becomes address 1, both counted from one in the
    // block; type index 10 gives protocol 12.
    const VIDEO_CONTROL_COMMAND c = m.TestBlock();
    EXPECT_EQ(c, (VIDEO_CONTROL_COMMAND{12, 3, 1, 35, 0, 5}));
    // The block's bytes: six little-endian 32-bit fields.
    const auto bytes = VideoControlCommandBytes({12, 3, 1, -1, 0x01020304, 5});
    // The -1 shows as four 0xFF bytes, and 0x01020304 comes out as 4, 3, 2, 1, which pins the byte
    // order.
    const std::uint8_t expected[24] = {12, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 5, 0, 0, 0};
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
    VIDEO_CONTROL_COMMAND back;
    ASSERT_TRUE(ReadVideoControlCommand(bytes.data(), 24, back));
    EXPECT_EQ(back, (VIDEO_CONTROL_COMMAND{12, 3, 1, -1, 0x01020304, 5}));
    // Six fields of four bytes need 24, so a buffer one byte short is refused.
    EXPECT_FALSE(ReadVideoControlCommand(bytes.data(), 23, back));
}

}  // namespace
