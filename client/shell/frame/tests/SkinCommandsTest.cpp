// The skin and language commands: what they store, what they apply and
// which item is checked.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/SkinCommands.h"

namespace {

// Sends skin and language command ids through CSkinCommands and watches both ends: a fake store
// that logs each write as "Key=value" and can be made to fail, and a callback that collects what
// is applied. A command writes just its own key but applies language and skin together, so the
// choice it doesn't touch has to be carried over from before.
class FakeStore : public ISkinSettingsStore {
public:
    bool SaveSkin(const std::wstring& skin) override
    {
        // Logged before the result is returned, so a failing save is recorded as well.
        writes.push_back(L"Skin=" + skin);
        return !fail;
    }
    bool SaveLang(const std::wstring& lang) override
    {
        writes.push_back(L"Lang=" + lang);
        return !fail;
    }
    std::vector<std::wstring> writes;
    bool fail = false;
};

struct Applied {
    std::wstring lang;
    std::wstring skin;
};

TEST(SkinCommands, EachCommandStoresItsKeyAndReapplies)
{
    struct Case {
        unsigned id;
        std::wstring write;
        Applied applied;
    };
    // The rows share one object and depend on their order: the language rows expect the BlueStreak
    // skin because the second row chose it after the first had cleared it.
    const Case cases[] = {
        {ID_SKIN_NONE, L"Skin=", {kLangChs, L""}},
        {ID_SKIN_BLUESTREAK, L"Skin=Skins\\BlueStreak.xml", {kLangChs, kSkinBlueStreak}},
        {ID_LANG_EN, L"Lang=Languages\\default-en.xml", {kLangEn, kSkinBlueStreak}},
        {ID_LANG_JP, L"Lang=Languages\\default-jp.xml", {kLangJp, kSkinBlueStreak}},
        {ID_LANG_CHS, L"Lang=Languages\\default-chs.xml", {kLangChs, kSkinBlueStreak}},
    };
    FakeStore store;
    std::vector<Applied> applied;
    CSkinCommands cmds(store, [&](const std::wstring& l, const std::wstring& s) { applied.push_back({l, s}); },
                       kSkinBlueStreak, kLangChs);
    for (const Case& c : cases) {
        store.writes.clear();
        applied.clear();
        ASSERT_TRUE(cmds.OnCommand(c.id));
        EXPECT_EQ(store.writes, std::vector<std::wstring>{c.write});
        // Must hold before applied[0] is read.
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].lang, c.applied.lang);
        EXPECT_EQ(applied[0].skin, c.applied.skin);
        EXPECT_TRUE(cmds.IsChecked(c.id));
    }
    EXPECT_FALSE(cmds.OnCommand(2026));
}

TEST(SkinCommands, NoSkinChecksItsItemAndUnchecksBlueStreak)
{
    FakeStore store;
    // No apply callback is given, so the command below must work without one.
    CSkinCommands cmds(store, nullptr, kSkinBlueStreak, kLangEn);
    EXPECT_TRUE(cmds.IsChecked(ID_SKIN_BLUESTREAK));
    EXPECT_FALSE(cmds.IsChecked(ID_SKIN_NONE));
    cmds.OnCommand(ID_SKIN_NONE);
    EXPECT_TRUE(cmds.IsChecked(ID_SKIN_NONE));
    EXPECT_FALSE(cmds.IsChecked(ID_SKIN_BLUESTREAK));
    // The skin command leaves the language mark where it was.
    EXPECT_TRUE(cmds.IsChecked(ID_LANG_EN));
    EXPECT_FALSE(cmds.IsChecked(ID_LANG_CHS));
}

TEST(SkinCommands, StoredNamesWithOtherSeparatorOrCaseStillCheck)
{
    FakeStore store;
    // Both names use "/" where the commands store "\", and the skin name also differs in letter
    // case; each must still match its item.
    CSkinCommands cmds(store, nullptr, L"skins/bluestreak.XML", L"Languages/default-jp.xml");
    EXPECT_TRUE(cmds.IsChecked(ID_SKIN_BLUESTREAK));
    EXPECT_TRUE(cmds.IsChecked(ID_LANG_JP));
}

TEST(SkinCommands, AFailedWriteIsReportedAndTheChoiceStillApplies)
{
    FakeStore store;
    store.fail = true;
    int applies = 0;
    CSkinCommands cmds(store, [&](const std::wstring&, const std::wstring&) { ++applies; }, kSkinBlueStreak, kLangChs);
    // The result says that the id was handled, not that it was saved; a failed save shows only in
    // LastSaveFailed().
    EXPECT_TRUE(cmds.OnCommand(ID_LANG_EN));
    EXPECT_TRUE(cmds.LastSaveFailed());
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(cmds.Lang(), kLangEn);
    store.fail = false;
    // The next successful save clears the failure flag.
    cmds.OnCommand(ID_LANG_CHS);
    EXPECT_FALSE(cmds.LastSaveFailed());
}

}  // namespace
