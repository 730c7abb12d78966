// The main window's frame against the stand-in servers on a real X server:
// the title panel's presence request and the server's confirmation, the tab
// bar's panel switching and the skin and language commands.
#include "MainWindowFixture.h"

#include "frame/DlgMainTab.h"
#include "frame/DlgMainTop.h"
#include "frame/PresenceMenu.h"
#include "frame/SkinCommands.h"
#include "im/DlgUser.h"
#include "ui/Menu.h"

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new CShellGuiEnvironment);

using MainWindowFrame = MainWindowTest;

TEST_F(MainWindowFrame, PresenceIsSentAndTheTitleChangesWhenTheServerConfirms)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(PumpUntil([&] { return SignedIn(); }));
    CDlgMainTop& top = *Wnd().GetTitlePanel();
    ASSERT_TRUE(PumpUntil([&] { return top.GetUserLine().find(L"[在线↓]") != std::wstring::npos; }))
        << std::string(wxString(top.GetUserLine()).utf8_str());

    struct Step {
        UINT choice;
        const wchar_t* status;
    };
    const Step steps[] = {
        {ID_PRESENCE_BUSY, L"[忙碌↓]"},
        {ID_PRESENCE_NO_REPLY, L"[离开↓]"},
        {ID_PRESENCE_INVISIBLE, L"[隐身↓]"},
        {ID_PRESENCE_ONLINE, L"[在线↓]"},
    };
    for (const Step& st : steps) {
        const std::wstring before = top.GetUserLine();
        top.OnPresenceChosen(st.choice);
        // Only sent: the server has not answered on this turn of the loop.
        EXPECT_EQ(top.GetUserLine(), before);
        EXPECT_TRUE(PumpUntil([&] { return top.GetUserLine().find(st.status) != std::wstring::npos; }))
            << std::string(wxString(top.GetUserLine()).utf8_str());
    }
    EXPECT_EQ(Wnd().GetAutoReplyIndex(), -1);
}

TEST_F(MainWindowFrame, TabBarShowsExactlyOnePanel)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(PumpUntil([&] { return SignedIn(); }));
    CDlgMainTab& tab = *Wnd().GetTabBar();
    ASSERT_TRUE(PumpUntil([&] { return Wnd().GetUserPanel()->IsShown(); }));
    // After login the friends tab is the selected one.
    EXPECT_EQ(tab.Model().GetSelected(), static_cast<unsigned>(IDC_TAB_USER));
    // Without TabConfig only the four fixed tabs show.
    for (const CTabButtonDef& d : TabButtonDefs())
        EXPECT_EQ(tab.Model().IsVisible(d.id), d.slot == 0) << d.id;
    tab.OnTabClicked(IDC_TAB_GROUP);
    EXPECT_FALSE(Wnd().GetUserPanel()->IsShown());
    tab.OnTabClicked(IDC_TAB_USER);
    EXPECT_TRUE(Wnd().GetUserPanel()->IsShown());
    EXPECT_EQ(tab.Model().GetSelected(), static_cast<unsigned>(IDC_TAB_USER));
}

TEST_F(MainWindowFrame, SkinAndLanguageCommandsStoreTheirKeyAndCheckTheirItem)
{
    WriteIni({.autoLogin = false});
    ASSERT_TRUE(StartClient());
    Settle(200);
    const CSkinCommands* cmds = Wnd().SkinCommands();
    ASSERT_NE(cmds, nullptr);
    EXPECT_TRUE(cmds->IsChecked(ID_SKIN_BLUESTREAK));
    EXPECT_TRUE(cmds->IsChecked(ID_LANG_CHS));

    wxCommandEvent none(wxEVT_MENU, ID_SKIN_NONE);
    Wnd().GetClientPanel()->GetEventHandler()->ProcessEvent(none);
    Settle(100);
    EXPECT_NE(IniText().find("Skin=\n"), std::string::npos) << IniText();
    EXPECT_TRUE(cmds->IsChecked(ID_SKIN_NONE));
    EXPECT_FALSE(cmds->IsChecked(ID_SKIN_BLUESTREAK));
    // Without a skin the window has no window skin; the language's bars stay.
    EXPECT_EQ(Wnd().GetWindowSkin(), nullptr);
    EXPECT_NE(Wnd().GetTitlePanel()->TitleBar().GetID(CDlgMainTop::ID_USER_BUTTON), nullptr);

    wxCommandEvent en(wxEVT_MENU, ID_LANG_EN);
    Wnd().GetClientPanel()->GetEventHandler()->ProcessEvent(en);
    wxCommandEvent blue(wxEVT_MENU, ID_SKIN_BLUESTREAK);
    Wnd().GetClientPanel()->GetEventHandler()->ProcessEvent(blue);
    Settle(100);
    const std::string ini = IniText();
    EXPECT_NE(ini.find("Lang=Languages\\default-en.xml"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Skin=Skins\\BlueStreak.xml"), std::string::npos) << ini;
    EXPECT_NE(Wnd().GetWindowSkin(), nullptr);
    const CCoolBarItem* wide = Wnd().GetTitlePanel()->TitleBar().GetID(CDlgMainTop::ID_WIDE_BUTTON);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->m_sText, L"Wide");
}

}  // namespace
