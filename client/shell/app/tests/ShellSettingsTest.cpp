/*
 * Exercises the settings object against a real INI file in a temporary program folder, with the
 * data and config folders redirected there too. Most tests follow one path: load, change public
 * fields, save by section, then read back through the same object, a second object or the raw
 * file. Loading fills in defaults and makes folders but creates no INI file. Passwords take a
 * separate path, as they must come back unchanged while their clear text stays out of the file.
 * Failed writes arrive through a callback and are gathered in one list.
 */
#include "shell/ShellSettings.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "IniTestHelpers.h"
#include "TempFolder.h"
#include "ini/PrivateProfile.h"
#include "paths/UserFolders.h"
#include "secret/SecretStore.h"

namespace {

using kvpath::WideFromUtf8;

class ShellSettingsTest : public ::testing::Test {
protected:
    CTempFolder m_tmp;
    // The environment has to be redirected before m_settings is constructed, and m_tmp has to
    // exist before either. The order of these members keeps both true.
    CScopedEnv m_data{"XDG_DATA_HOME", (m_tmp / "data").c_str()};
    CScopedEnv m_config{"XDG_CONFIG_HOME", (m_tmp / "config").c_str()};
    std::wstring m_app = WideFromUtf8(m_tmp / "app/");
    std::vector<std::wstring> m_faults;
    // The callback writes to m_faults, which is therefore declared first and outlives the settings
    // object.
    CShellSettings m_settings{m_app, [this](const std::wstring& t) { m_faults.push_back(t); }};

    // Runs after the members are constructed, so the settings object is made while the program
    // folder does not exist yet.
    void SetUp() override { std::filesystem::create_directories(m_tmp / "app"); }
    // Returns the raw bytes of the file, so a test can look for clear text that the settings
    // object would hide.
    std::string Ini() const { return ReadBytes(m_tmp / "app/VUVIVI.INI"); }
};

TEST_F(ShellSettingsTest, WithoutAFileTheDefaultsHoldAndTheFoldersAreMade)
{
    m_settings.LoadLoginSettings();
    m_settings.LoadVideoSettings();
    m_settings.LoadAudioSettings();
    EXPECT_EQ(m_settings.reconnectInterval, 30);
    EXPECT_EQ(m_settings.dataMTType, 2);
    EXPECT_TRUE(m_settings.enableSound);
    EXPECT_TRUE(m_settings.serverIP.empty());
    EXPECT_EQ(m_settings.skin, L"Skins\\BlueStreak.xml");
    EXPECT_EQ(m_settings.lang, L"Languages\\default-chs.xml");
    EXPECT_EQ(m_settings.kvcPath, m_app + L"KVCRecord");
    EXPECT_EQ(m_settings.soundMsg, m_app + L"sound\\msg.wav");
    // The setting keeps its backslash as stored. Only ResolvePath turns it into a path that can be
    // opened here.
    EXPECT_EQ(m_settings.ResolvePath(m_settings.soundMsg), m_app + L"sound/msg.wav");
    EXPECT_FALSE(m_settings.showLog);
    EXPECT_TRUE(m_settings.enableAutoReply);
    EXPECT_EQ(m_settings.videoSize, 3);
    EXPECT_EQ(m_settings.videoQuality, 3);
    EXPECT_EQ(m_settings.videoFrame, 1);
    EXPECT_TRUE(m_settings.denoising);
    EXPECT_EQ(m_settings.audioCodec, 1);
    EXPECT_TRUE(m_settings.aec);
    EXPECT_FALSE(m_settings.agc);
    EXPECT_FALSE(m_settings.GetAutoLogin()) << "one default for every reader";
    EXPECT_TRUE(m_settings.GetSavePassword());
    // Loading has just made folders, yet it must leave no INI file behind.
    EXPECT_FALSE(std::filesystem::exists(m_tmp / "app/VUVIVI.INI")) << "reading writes nothing";

    // The first group lies in the program folder, the entries under data below the redirected
    // XDG_DATA_HOME.
    for (const char* folder : {"app/KVCRecord", "app/KVRRecord", "app/LocalGrabFrame", "app/ReceiveFilePath",
                               "app/ShareFilePath", "app/tqa_user_image", "app/tqa_user_remark",
                               "app/VODOZAD_file_cache", "data/kvsuite/kVTemp", "data/kvsuite/办公文件柜/我的共享文件"})
        EXPECT_TRUE(std::filesystem::is_directory(m_tmp / folder)) << folder;
    EXPECT_EQ(m_settings.GetSharedDocumentsFolder(), WideFromUtf8(m_tmp / "data/kvsuite/办公文件柜/我的共享文件/"));
}

TEST_F(ShellSettingsTest, SaveWritesTheTableInOrderWithoutTheReadOnlyKeys)
{
    m_settings.LoadLoginSettings();
    // One ordinary value and one secret are set; the other keys are written with their defaults.
    m_settings.serverIP = L"10.1.1.1";
    m_settings.proxyPassword = L"proxy-pw";
    ASSERT_TRUE(m_settings.SaveLoginSettings());
    // The file did not exist before this save, so its keys are exactly those the save wrote, and
    // comparing the lists checks both the set and the order. ShowLog, AutoReplyIndex and Skin are
    // absent because a login save does not write them.
    const std::vector<std::wstring> keys = kvini::GetPrivateProfileKeys(L"Login", m_app + L"VUVIVI.INI");
    const std::vector<std::wstring> expected = {
        L"ServerIP", L"ServerPort", L"ReconnectInterval", L"ProxyType", L"ProxyServerIP", L"ProxyPort",
        L"ProxyAccount", L"ProxyPassword", L"AudioMTType", L"VideoMTType", L"DataMTType", L"KVC", L"KVR",
        L"LocalGrab", L"ReceiveFilePath", L"ShareFilePath", L"SoundAsk", L"EnableSoundAsk", L"SoundUserLogin",
        L"EnableSoundUserLogin", L"SoundUserAdd", L"EnableSoundUserAdd", L"SoundMsg", L"EnableSoundMsg",
        L"EnableSound", L"EnableAutoReply"};
    EXPECT_EQ(keys, expected);
    // ProxyPassword is among the keys above, but its value must not be readable in the file.
    EXPECT_EQ(Ini().find("proxy-pw"), std::string::npos);

    ASSERT_TRUE(m_settings.SaveVideoSettings());
    ASSERT_TRUE(m_settings.SaveAudioSettings());
    EXPECT_EQ(kvini::GetPrivateProfileKeys(L"Audio", m_app + L"VUVIVI.INI"),
              (std::vector<std::wstring>{L"AudioDevice", L"AudioCodec", L"Denoise", L"AGC", L"AEC", L"VAD"}));
    ASSERT_TRUE(m_settings.SaveSkin(L""));
    // The fallback is x, so an empty result proves that the empty skin was stored and that the key
    // is not just missing.
    EXPECT_EQ(m_settings.Ini().ReadString(L"Skin", L"Login", L"x"), L"");
    EXPECT_TRUE(m_faults.empty());
}

// Every field a save writes comes back, with a value other than its default,
// into a second settings object on the same file; the keys only read keep
// what the file holds.
TEST_F(ShellSettingsTest, SavedFieldsReadBackAndReadOnlyKeysStayAsTheFileHasThem)
{
    // Gives the keys that a save leaves alone values that differ from what the fields are set to
    // below.
    WriteBytes(m_tmp / "app/VUVIVI.INI", "[Login]\nShowLog=1\nAutoReplyIndex=4\nSkin=Skins\\Other.xml\n");
    m_settings.LoadLoginSettings();
    m_settings.serverIP = L"10.0.0.9";
    m_settings.serverPort = 4321;
    m_settings.reconnectInterval = 7;
    m_settings.proxyType = 2;
    m_settings.proxyServerIP = L"proxy.local";
    m_settings.proxyPort = 3128;
    m_settings.proxyAccount = L"pa";
    m_settings.proxyPassword = L"pp 密";
    m_settings.audioMTType = 1;
    m_settings.videoMTType = 1;
    // The default is 2, so reading back 0 shows that a stored zero is not mistaken for a missing
    // key. videoSize and audioCodec are set to 0 for the same reason.
    m_settings.dataMTType = 0;
    m_settings.kvcPath = L"D:\\kvc";
    m_settings.kvrPath = L"D:\\kvr";
    m_settings.localGrabPath = L"D:\\grab";
    m_settings.receiveFilePath = L"D:\\in";
    m_settings.shareFilePath = L"D:\\out";
    m_settings.soundAsk = L"a.wav";
    m_settings.enableSoundAsk = false;
    m_settings.soundUserLogin = L"b.wav";
    m_settings.enableSoundUserLogin = false;
    m_settings.soundUserAdd = L"c.wav";
    m_settings.enableSoundUserAdd = false;
    m_settings.soundMsg = L"d.wav";
    m_settings.enableSoundMsg = false;
    m_settings.enableSound = false;
    m_settings.enableAutoReply = false;
    // These three fields are changed in memory only. After the save the file must still hold
    // ShowLog=1, AutoReplyIndex=4 and the other skin, and the second object reads those.
    m_settings.showLog = false;
    m_settings.autoReplyIndex = 0;
    m_settings.skin = L"changed";
    m_settings.videoCodec = 2;
    m_settings.videoDevice = 1;
    m_settings.videoSize = 0;
    m_settings.videoQuality = 5;
    m_settings.videoFrame = 4;
    m_settings.deinterlace = true;
    m_settings.denoising = false;
    m_settings.audioDevice = 3;
    m_settings.audioCodec = 0;
    m_settings.denoise = false;
    m_settings.agc = true;
    m_settings.aec = false;
    m_settings.vad = true;
    // Each save covers its own group of fields, so all three are needed before the file is read
    // back.
    ASSERT_TRUE(m_settings.SaveLoginSettings());
    ASSERT_TRUE(m_settings.SaveVideoSettings());
    ASSERT_TRUE(m_settings.SaveAudioSettings());

    // Starts without any of the changes above, so each value it shows after loading comes from the
    // file or from a default.
    CShellSettings again(m_app, [this](const std::wstring& t) { m_faults.push_back(t); });
    again.LoadLoginSettings();
    again.LoadVideoSettings();
    again.LoadAudioSettings();
    EXPECT_EQ(again.serverIP, L"10.0.0.9");
    EXPECT_EQ(again.serverPort, 4321);
    EXPECT_EQ(again.reconnectInterval, 7);
    EXPECT_EQ(again.proxyType, 2);
    EXPECT_EQ(again.proxyServerIP, L"proxy.local");
    EXPECT_EQ(again.proxyPort, 3128);
    EXPECT_EQ(again.proxyAccount, L"pa");
    // A blank and a character outside ASCII must survive protection and its reversal.
    EXPECT_EQ(again.proxyPassword, L"pp 密");
    EXPECT_EQ(again.audioMTType, 1);
    EXPECT_EQ(again.videoMTType, 1);
    EXPECT_EQ(again.dataMTType, 0);
    EXPECT_EQ(again.kvcPath, L"D:\\kvc");
    EXPECT_EQ(again.kvrPath, L"D:\\kvr");
    EXPECT_EQ(again.localGrabPath, L"D:\\grab");
    EXPECT_EQ(again.receiveFilePath, L"D:\\in");
    EXPECT_EQ(again.shareFilePath, L"D:\\out");
    EXPECT_EQ(again.soundAsk, L"a.wav");
    EXPECT_FALSE(again.enableSoundAsk);
    EXPECT_EQ(again.soundUserLogin, L"b.wav");
    EXPECT_FALSE(again.enableSoundUserLogin);
    EXPECT_EQ(again.soundUserAdd, L"c.wav");
    EXPECT_FALSE(again.enableSoundUserAdd);
    EXPECT_EQ(again.soundMsg, L"d.wav");
    EXPECT_FALSE(again.enableSoundMsg);
    EXPECT_FALSE(again.enableSound);
    EXPECT_FALSE(again.enableAutoReply);
    // From here to the skin the expected values are those seeded in the file, not those assigned
    // before the save.
    EXPECT_TRUE(again.showLog);
    EXPECT_EQ(again.autoReplyIndex, 4);
    EXPECT_EQ(again.skin, L"Skins\\Other.xml");
    EXPECT_EQ(again.videoCodec, 2);
    EXPECT_EQ(again.videoDevice, 1);
    EXPECT_EQ(again.videoSize, 0);
    EXPECT_EQ(again.videoQuality, 5);
    EXPECT_EQ(again.videoFrame, 4);
    EXPECT_TRUE(again.deinterlace);
    EXPECT_FALSE(again.denoising);
    EXPECT_EQ(again.audioDevice, 3);
    EXPECT_EQ(again.audioCodec, 0);
    EXPECT_FALSE(again.denoise);
    EXPECT_TRUE(again.agc);
    EXPECT_FALSE(again.aec);
    EXPECT_TRUE(again.vad);
    EXPECT_TRUE(m_faults.empty());
}

TEST_F(ShellSettingsTest, ProxyPasswordReadsBackInTheUpdatersProcess)
{
    m_settings.LoadLoginSettings();
    m_settings.proxyPassword = L"p@ss 代理";
    ASSERT_TRUE(m_settings.SaveLoginSettings());
    // The child reads the password from the file without using the settings object, so protection
    // must not depend on state kept inside that object.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports by exit code, since a failed expectation in it would not reach the
        // parent. _exit ends it without running the fixture's destructors or the remaining tests,
        // which belong to the parent.
        CIniFile ini(m_app + L"VUVIVI.INI");
        ::_exit(kvsecret::ReadProtectedString(ini, L"ProxyPassword", L"Login") == L"p@ss 代理" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A crash of the child fails here as well, since it then has no normal exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ShellSettingsTest, LegacyClearPasswordsAreProtectedAtTheNextSave)
{
    // Both passwords start with the same text, so one search for it later covers the two.
    WriteBytes(m_tmp / "app/VUVIVI.INI",
               "[Login]\nProxyPassword=clear-proxy\n[messenger_login]\nuserid_password=clear-user\n");
    m_settings.LoadLoginSettings();
    // A value that was never protected is read as it stands, which keeps older files usable.
    EXPECT_EQ(m_settings.proxyPassword, L"clear-proxy");
    EXPECT_EQ(m_settings.GetLastPassword(), L"clear-user");
    // Loading alone does not convert anything. This save rewrites the proxy password, and
    // RememberAccount rewrites the user's.
    ASSERT_TRUE(m_settings.SaveLoginSettings());
    ASSERT_TRUE(m_settings.RememberAccount(L"alice", m_settings.GetLastPassword(), L"d"));
    EXPECT_EQ(Ini().find("clear-"), std::string::npos);
    // Loaded once more, so the values now come from the protected form and must equal the former
    // clear text.
    m_settings.LoadLoginSettings();
    EXPECT_EQ(m_settings.proxyPassword, L"clear-proxy");
    EXPECT_EQ(m_settings.GetLastPassword(), L"clear-user");
}

TEST_F(ShellSettingsTest, RememberedAccounts)
{
    ASSERT_TRUE(m_settings.RememberAccount(L"alice", L"pw1", L"dom"));
    ASSERT_TRUE(m_settings.RememberAccount(L"bob", L"pw2", L"dom"));
    // A known name adds no entry, but its password and domain replace the last ones: pw3 and dom2.
    ASSERT_TRUE(m_settings.RememberAccount(L"bob", L"pw3", L"dom2"));
    EXPECT_EQ(m_settings.GetAccountCount(), 2) << "a new account twice is added once";
    // Indexes start at 0, so alice is entry 0 and bob entry 1.
    EXPECT_EQ(m_settings.GetAccount(1), L"bob");
    EXPECT_EQ(m_settings.GetLastAccount(), L"bob");
    EXPECT_EQ(m_settings.GetLastPassword(), L"pw3");
    EXPECT_EQ(m_settings.GetLastDomain(), L"dom2");
    ASSERT_TRUE(m_settings.RememberAccount(L"Alice", L"pw", L"dom"));
    EXPECT_EQ(m_settings.GetAccountCount(), 3) << "accounts compare case-sensitively";
    EXPECT_EQ(m_settings.GetAccount(2), L"Alice");
    EXPECT_EQ(Ini().find("pw3"), std::string::npos);
}

TEST_F(ShellSettingsTest, FailedWritesAreReported)
{
    // With a plain file in place of the folder, no path below it can be created, whatever rights
    // the test runs with.
    std::filesystem::remove_all(m_tmp / "app");
    WriteBytes(m_tmp / "app", "a file where the program folder should be");
    EXPECT_FALSE(m_settings.SaveVideoSettings());
    EXPECT_FALSE(m_settings.RememberAccount(L"a", L"p", L"d"));
    // One report for each failed call, although the video settings consist of several keys. The
    // text names section, key and file.
    ASSERT_EQ(m_faults.size(), 2u);
    EXPECT_NE(m_faults[0].find(L"Video/VideoCodec"), std::wstring::npos);
    EXPECT_NE(m_faults[0].find(L"VUVIVI.INI"), std::wstring::npos);
}

TEST_F(ShellSettingsTest, TabConfigAndUrls)
{
    // The item numbers have a gap on purpose: item 2 is empty, and item 5 is still found after it.
    // An item's text comes back whole, with its comma.
    WriteBytes(m_tmp / "app/VUVIVI.INI",
               "[TabConfig]\nitem1=主页,http://x/\nitem5=last\n[Url]\nService=http://svc/\n[Login]\nEnableReg=1\n");
    EXPECT_EQ(m_settings.GetTabItem(1), L"主页,http://x/");
    EXPECT_EQ(m_settings.GetTabItem(2), L"");
    EXPECT_EQ(m_settings.GetTabItem(5), L"last");
    EXPECT_EQ(m_settings.GetServiceUrl(), L"http://svc/");
    EXPECT_TRUE(m_settings.GetEnableReg());
}

}  // namespace
