/*
 * Checks the models behind the record folder, file folder and sound pages without any window. Each
 * test fills the settings of a FakeOwner, drives the model through Apply, and then looks at the
 * settings, the message shown and the number of saves. Apply does its checks and its save only
 * after a change has been marked, so tests either call MarkModified themselves or use a setter
 * that marks the change. The two folder models differ in what a refusal leaves behind: one stores
 * nothing, the other may already have stored its first folder.
 */
#include <gtest/gtest.h>

#include "FakeOwner.h"
#include "shell/FolderSettings.h"
#include "shell/SoundSettings.h"

namespace {

struct RecordCase {
    const char* name;
    tagRecordFolders folders;
    const wchar_t* message;  // empty: accepted
};

// Each row leaves out one folder, and NoneSet leaves out all three. Its message is the one for the
// first folder, which fixes the order of the checks.
const RecordCase kRecordCases[] = {
    {"AllSet", {L"/r/kvc", L"/r/kvr", L"/r/grab"}, L""},
    {"NoSessionFolder", {L"", L"/r/kvr", L"/r/grab"}, L"单路录像保存路径不能为空"},
    {"NoVodozadFolder", {L"/r/kvc", L"", L"/r/grab"}, L"会议室录像保存路径不能为空"},
    {"NoSnapshotFolder", {L"/r/kvc", L"/r/kvr", L""}, L"本地拍照保存路径不能为空"},
    {"NoneSet", {L"", L"", L""}, L"单路录像保存路径不能为空"},
};

class RecordFolders : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordFolders, ChecksInOrderAndStoresAllOrNone)
{
    FakeOwner owner;
    owner.settings.kvcPath = L"old-kvc";
    owner.settings.kvrPath = L"old-kvr";
    owner.settings.localGrabPath = L"old-grab";
    CRecordFolderSettings model(owner);
    // Without this Apply would return true at once and the refused rows would fail.
    model.MarkModified();
    const bool accepted = model.Apply(GetParam().folders);
    EXPECT_EQ(accepted, std::wstring(GetParam().message).empty());
    if (accepted) {
        EXPECT_EQ(owner.settings.kvcPath, GetParam().folders.kvc);
        EXPECT_EQ(owner.settings.kvrPath, GetParam().folders.kvr);
        EXPECT_EQ(owner.settings.localGrabPath, GetParam().folders.localGrab);
        EXPECT_EQ(owner.saves, 1);
        EXPECT_FALSE(model.IsModified());
    } else {
        EXPECT_EQ(owner.LastMessage(), GetParam().message);
        EXPECT_EQ(owner.messages.back().caption, L"提示");
        EXPECT_EQ(owner.settings.kvcPath, L"old-kvc");
        EXPECT_EQ(owner.settings.kvrPath, L"old-kvr");
        EXPECT_EQ(owner.settings.localGrabPath, L"old-grab");
        EXPECT_EQ(owner.saves, 0);
        // A refused page stays modified, so a corrected second Apply is checked and saved.
        EXPECT_TRUE(model.IsModified());
    }
}

// The row's name becomes the end of the test's name, as in
// ChecksInOrderAndStoresAllOrNone/NoneSet, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, RecordFolders, ::testing::ValuesIn(kRecordCases),
                         [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

TEST(RecordFolders, UnmodifiedStoresNothing)
{
    FakeOwner owner;
    CRecordFolderSettings model(owner);
    // Three empty folders would be refused on a modified page; here they are not looked at.
    EXPECT_TRUE(model.Apply({L"", L"", L""}));
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_EQ(owner.saves, 0);
}

TEST(FileFolders, ReceivedFolderIsStoredBeforeTheSharedOneIsChecked)
{
    FakeOwner owner;
    owner.settings.receiveFilePath = L"old-receive";
    owner.settings.shareFilePath = L"old-share";
    CFileFolderSettings model(owner);
    model.MarkModified();

    EXPECT_FALSE(model.Apply({L"", L"/new/share"}));
    EXPECT_EQ(owner.LastMessage(), L"接收文件保存路径不能为空");
    EXPECT_EQ(owner.settings.receiveFilePath, L"old-receive");

    // The first folder passes and is stored in memory before the second is refused, so the
    // settings change although nothing is saved.
    EXPECT_FALSE(model.Apply({L"/new/receive", L""}));
    EXPECT_EQ(owner.LastMessage(), L"共享文件保存路径不能为空");
    EXPECT_EQ(owner.settings.receiveFilePath, L"/new/receive");
    EXPECT_EQ(owner.settings.shareFilePath, L"old-share");
    EXPECT_EQ(owner.saves, 0);

    // The two refusals left the model modified, which is why this call still saves.
    EXPECT_TRUE(model.Apply({L"/new/receive", L"/new/share"}));
    EXPECT_EQ(owner.settings.shareFilePath, L"/new/share");
    EXPECT_EQ(owner.saves, 1);
    EXPECT_FALSE(model.IsModified());
}

class SoundPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four different file names and one flag that is off make a mix-up between two sounds
        // visible.
        s.soundUserLogin = L"login.wav";
        s.enableSoundUserLogin = true;
        s.soundUserAdd = L"add.wav";
        s.enableSoundUserAdd = false;
        s.soundAsk = L"ask.wav";
        s.enableSoundAsk = true;
        s.soundMsg = L"msg.wav";
        s.enableSoundMsg = true;
        s.enableSound = true;
    }
    FakeOwner owner;
    // Bound to a member of owner, so it has to be declared after it.
    CShellSettings& s = owner.settings;
};

TEST_F(SoundPage, EntriesInTheirOrder)
{
    const wchar_t* names[] = {L"用户上线", L"添加用户", L"咨询消息", L"用户消息"};
    for (int i = 0; i < CSoundSettings::SOUND_COUNT; ++i)
        EXPECT_EQ(std::wstring(CSoundSettings::EntryName(i)), names[i]);
    CSoundSettings model(owner);
    model.Load();
    EXPECT_EQ(model.Selection(), 0);
    EXPECT_EQ(model.File(0), L"login.wav");
    EXPECT_EQ(model.File(3), L"msg.wav");
    EXPECT_FALSE(model.Enabled(1));
}

TEST_F(SoundPage, BrowsingForAskChangesOnlySoundAsk)
{
    CSoundSettings model(owner);
    model.Load();
    model.Select(CSoundSettings::SOUND_ASK);
    model.SetSelectedFile(L"/sounds/new-ask.wav");
    EXPECT_EQ(s.soundAsk, L"ask.wav");  // not before apply
    model.Apply();
    EXPECT_EQ(s.soundAsk, L"/sounds/new-ask.wav");
    EXPECT_EQ(s.soundUserLogin, L"login.wav");
    EXPECT_EQ(s.soundUserAdd, L"add.wav");
    EXPECT_EQ(s.soundMsg, L"msg.wav");
    EXPECT_EQ(owner.saves, 1);
    // A second settings object on the same folder shows that the new file name reached the disk,
    // not just memory.
    CShellSettings again(owner.folder.Wide(), nullptr);
    again.LoadLoginSettings();
    EXPECT_EQ(again.soundAsk, L"/sounds/new-ask.wav");
}

TEST_F(SoundPage, MasterSwitchOffKeepsFilesAndFlags)
{
    CSoundSettings model(owner);
    model.Load();
    model.SetSoundOn(false);
    model.Apply();
    EXPECT_FALSE(s.enableSound);
    EXPECT_EQ(s.soundUserLogin, L"login.wav");
    EXPECT_TRUE(s.enableSoundUserLogin);
    EXPECT_FALSE(s.enableSoundUserAdd);
    EXPECT_TRUE(s.enableSoundMsg);
}

TEST_F(SoundPage, PerSoundSwitchAndUnmodifiedApply)
{
    CSoundSettings model(owner);
    model.Load();
    // Load alone does not mark a change, so this Apply saves nothing.
    model.Apply();
    EXPECT_EQ(owner.saves, 0);
    model.Select(CSoundSettings::SOUND_USER_ADD);
    model.SetSelectedEnabled(true);
    // An index outside the four sounds leaves the selection where it was.
    model.Select(99);  // ignored
    EXPECT_EQ(model.Selection(), CSoundSettings::SOUND_USER_ADD);
    model.Apply();
    EXPECT_TRUE(s.enableSoundUserAdd);
    EXPECT_EQ(owner.saves, 1);
}

}  // namespace
