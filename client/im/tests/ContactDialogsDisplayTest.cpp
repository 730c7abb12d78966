// The contact dialogs on a real X server: the two friend-list dialogs, the
// own profile and the user-information dialog with its remark page, driven
// as the user would and photographed against references.
#include <filesystem>
#include <string>
#include <vector>

#include "uitest/DisplayTest.h"

#include <wx/choice.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "RecordingClient.h"
#include "base/TextConv.h"
#include "im/DlgAddGroup.h"
#include "im/DlgCard.h"
#include "im/DlgGroupSelect.h"
#include "im/DlgLocalUser.h"
#include "im/DlgUserInfo.h"
#include "im/DlgUserRemark.h"
#include "shell/DlgImage.h"
#include "skin/SkinStatic.h"

using namespace kvtest;

namespace {

// gtest takes ownership of the environment, so nothing here deletes it. The constant exists to
// make the call during static initialisation, before the tests start.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"im_contact_display_tests", true, [] { wxInitAllImageHandlers(); }, {}}));
const std::string kData = KV_IM_TEST_DATA;
// Ends in a slash because the tests append relative names such as "Languages/user_picture.bmp"
// straight to it.
const std::wstring kAppFolder = UTF82WCS(KV_BIN_DIR "/");

// Adds the groups in the order given. Names arrive wide and go through PW2A, because the record
// holds narrow text.
CFriendTree TreeWith(std::initializer_list<std::pair<std::uint32_t, std::wstring>> groups)
{
    CFriendTree tree;
    for (const auto& [id, name] : groups) {
        tagContactGroupItem g;
        g.groupid = id;
        g.groupname = PW2A(name);
        tree.AddOrUpdateGroup(g);
    }
    return tree;
}

// Shared by the user-information and card tests, whose expected texts are worked out from these
// values: 125 minutes today must read as 2 hours 5 minutes, since 125 = 2 * 60 + 5. A change here
// also changes the reference pictures.
tagUserInfo Bob()
{
    tagUserInfo u;
    u.userid = 1002;
    u.username = "bob";
    u.nickname = PW2A(L"鲍勃");
    u.email = "bob@demo.invalid";
    u.showemail = 1;
    u.depart = PW2A(L"研发部");
    u.version = "3.0";
    u.theme = PW2A(L"今天加班\r\n明天休息");
    u.onlinedays = 12;
    u.onlinetoday = 125;
    u.mobile = "13800000000";
    u.ipinfo = PW2A(L"本机");
    return u;
}

// Stands in for the server side of the remark page. Each request becomes one line in calls, so a
// test can check number, order and user at once; memo keeps a copy of the last packet only.
class CRecordingRemarks : public IRemarkRequests {
public:
    void GetMemo(std::uint32_t userid) override { calls.push_back("GET_MEMO " + std::to_string(userid)); }
    void SetMemo(std::uint32_t userid, CCmdPacket& packet) override
    {
        calls.push_back("SET_MEMO " + std::to_string(userid));
        memo = packet;
    }
    void UpdateNickName(std::uint32_t userid, const std::wstring& name) override
    {
        calls.push_back("UPDATE_NICK_NAME " + std::to_string(userid) + " " + WCS2UTF8(name));
    }
    std::vector<std::string> calls;
    CCmdPacket memo;
};

class ContactDialogs : public FrameHost {
protected:
    ContactDialogs() : FrameHost("contact dialogs") {}
    void TearDown() override
    {
        // A top-level wx window is not deleted inside Destroy but later, from the event loop. The
        // wait below has a condition that never holds, so it runs to its limit and gives those
        // deletions time before the base class tears down the frame.
        for (wxWindow* w : owned)
            w->Destroy();
        WaitUntil([] { return false; }, 50);
        FrameHost::TearDown();
    }
    // Registers a window for TearDown and hands it back, so it can wrap a new expression. A window
    // that ends itself must stay out, or TearDown would call Destroy through a stale pointer; the
    // user-information dialog and the card are therefore made without it.
    template <typename T>
    T* Own(T* w)
    {
        owned.push_back(w);
        return w;
    }
    // The picture is taken from the screen, so the window is raised first and drawing must have
    // settled. A failed ASSERT here leaves only this helper; the calling test goes on.
    void Shot(wxWindow* w, const std::string& name)
    {
        w->Show();
        w->Raise();
        ASSERT_TRUE(WaitUntil(Settled()));
        ExpectMatchesReference(ScreenRect(w), kData, name);
    }
    std::vector<wxWindow*> owned;
    std::vector<std::wstring> informed;
    // The returned callback holds this fixture's pointer and appends to informed, so it may be
    // called only while the fixture lives.
    InformUser Record()
    {
        return [this](const std::wstring& text) { informed.push_back(text); };
    }
};

}  // namespace

TEST_F(ContactDialogs, AddGroupRefusesBlanksAndTakenNames)
{
    const CFriendTree tree = TreeWith({{0, L"我的好友"}, {5, L"Work"}});
    auto* dlg = Own(new CDlgAddGroup(frame, tree, kAppFolder, Record()));
    dlg->Show();
    // One dialog serves all rows. The accepted row comes last, so the empty names expected after
    // the refusals are checked before any name has been taken. "Work" and "work" together show
    // that the comparison with existing groups respects case.
    struct Row {
        const wchar_t* typed;
        const wchar_t* message;  // empty: accepted
        const wchar_t* name;
    } rows[] = {
        {L"   ", L"组名不能为空", L""},
        {L"Work", L"该组已经存在", L""},
        {L"work", L"", L"work"},
    };
    for (const Row& r : rows) {
        // Without this a message from an earlier row would be counted against the next one.
        informed.clear();
        dlg->NameEdit()->ChangeValue(r.typed);
        dlg->OnOK();
        // Compares the whole list, so a refusal that informs the user twice fails as well as one
        // that stays silent.
        EXPECT_EQ(informed,
                  std::wstring(r.message).empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{r.message})
            << WCS2UTF8(r.typed);
        EXPECT_EQ(dlg->GetGroupName(), r.name) << WCS2UTF8(r.typed);
    }
    // The edit takes no 21st character.
    dlg->NameEdit()->Clear();
    dlg->NameEdit()->SetFocus();
    // One character per call: of 25 writes the last five must be dropped. The limit counts
    // characters, not bytes, as this one takes three bytes in UTF-8.
    for (int i = 0; i < 25; ++i)
        dlg->NameEdit()->WriteText(L"组");
    EXPECT_EQ(dlg->NameEdit()->GetValue().length(), 20u);
    dlg->NameEdit()->ChangeValue(L"新组");
    Shot(dlg, "add_group");
}

TEST_F(ContactDialogs, GroupSelectOffersEachGroupOnce)
{
    // A tree without groups must still offer one choice, the default group with id 0, already
    // selected, so that OK gives a valid result.
    auto* empty = Own(new CDlgGroupSelect(frame, CFriendTree(), kAppFolder));
    ASSERT_EQ(empty->GroupList()->GetCount(), 1u);
    EXPECT_EQ(empty->GroupList()->GetString(0), L"我的好友");
    EXPECT_EQ(empty->GroupList()->GetSelection(), 0);
    empty->OnOK();
    EXPECT_EQ(empty->GetGroupId(), 0u);

    // Here group 0 is in the tree under another name. The default entry must take that name and
    // not appear a second time, hence two entries and not three.
    const CFriendTree tree = TreeWith({{0, L"同事们"}, {5, L"Alpha"}});
    auto* dlg = Own(new CDlgGroupSelect(frame, tree, kAppFolder));
    ASSERT_EQ(dlg->GroupList()->GetCount(), 2u);
    EXPECT_EQ(dlg->GroupList()->GetString(dlg->GroupList()->GetSelection()), L"同事们");
    // Looked up by text, so the test does not depend on the order of the list. With two entries
    // the index can only be 0 or 1, so the id 5 expected below proves that the dialog maps the row
    // back to its group.
    dlg->GroupList()->SetSelection(dlg->GroupList()->FindString(L"Alpha"));
    dlg->MessageEdit()->ChangeValue(L" 我是艾丽丝 ");
    dlg->OnOK();
    EXPECT_EQ(dlg->GetGroupId(), 5u);
    EXPECT_EQ(dlg->GetMessage(), L" 我是艾丽丝 ");  // not trimmed
    Shot(dlg, "group_select");
}

TEST_F(ContactDialogs, LocalUserSendsTheTypedProfile)
{
    CRecordingClient client;
    std::vector<std::wstring> themes;
    CLocalUserServices services;
    services.serverClient = [&] { return static_cast<IKVMTC2S*>(&client); };
    // Equal to the theme in the record below, so the first OK has no change to report.
    services.localTheme = [] { return std::wstring(L"Busy"); };
    services.setTheme = [&](const std::wstring& t) { themes.push_back(t); };
    tagUserInfo own;
    own.userid = 1001;
    own.username = "alice";
    own.password = "alice-demo";
    own.nickname = PW2A(L"艾丽丝");
    own.theme = "Busy";
    own.job = PW2A(L"研发部");
    auto* dlg = Own(new CDlgLocalUser(frame, services, own));
    auto* password = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(CDlgLocalUser::IDC_PASSWORD));
    auto* nickname = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(CDlgLocalUser::IDC_NICKNAME));
    auto* theme = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(CDlgLocalUser::IDC_THEME));
    // Catches both a missing control and one of another type, since the cast gives null in either
    // case.
    ASSERT_TRUE(password && nickname && theme);
    // The record does hold a password, but the box must start empty: an empty box later means
    // "unchanged".
    EXPECT_EQ(password->GetValue(), L"");
    EXPECT_EQ(nickname->GetValue(), L"艾丽丝");
    Shot(dlg, "local_user");

    dlg->OnOK();
    ASSERT_EQ(client.sent.size(), 1u);
    EXPECT_EQ(client.sent[0].GetCmd(), "SET_INFO");
    // Searches the raw packet text, so a password attribute that is present but empty would also
    // be found.
    EXPECT_EQ(client.sent[0].GetString().find("<password="), std::string::npos);
    EXPECT_EQ(client.sent[0].GetAttrib("job"), PW2A(L"研发部"));
    EXPECT_TRUE(themes.empty());

    // Differs from the current theme only in case and must still count as a change. The theme list
    // below then holds exactly one entry for both presses of OK.
    theme->ChangeValue(L"busy");
    password->ChangeValue(L"n3w");
    dlg->OnOK();
    ASSERT_EQ(client.sent.size(), 2u);
    EXPECT_EQ(client.sent[1].GetAttrib("password"), "n3w");
    EXPECT_EQ(themes, std::vector<std::wstring>{L"busy"});
}

TEST_F(ContactDialogs, UserInfoPagesFollowTheRecord)
{
    CRecordingRemarks remarks;
    CUserInfoServices services;
    const std::wstring cached = UTF82WCS(KV_BIN_DIR "/Languages/user.bmp");
    services.pictures.appFolder = kAppFolder;
    std::vector<std::uint32_t> requested;
    // Knows a picture for user 1002 only. The empty path for anyone else makes the dialog fall
    // back to its default picture, which dave's part relies on.
    services.pictures.request = [&](std::uint32_t uid) {
        requested.push_back(uid);
        return uid == 1002 ? cached : std::wstring();
    };
    services.pictures.cached = [&](std::uint32_t uid) { return uid == 1002 ? cached : std::wstring(); };
    services.ownUserId = 1001;
    services.inform = Record();
    bool closed = false;
    auto* dlg = new CDlgUserInfo(nullptr, remarks, services, [&] { closed = true; });

    tagUserInfo bob = Bob();
    dlg->ShowUser(bob);
    // Two pages show the picture, yet it is requested once for the user.
    EXPECT_EQ(requested, std::vector<std::uint32_t>{1002});
    EXPECT_EQ(dlg->BasePage()->PicturePath(), cached);
    EXPECT_EQ(dlg->PicturePage()->PicturePath(), cached);
    EXPECT_EQ(dlg->BasePage()->Field(1067)->GetValue(), L"鲍勃");
    EXPECT_EQ(dlg->BasePage()->Field(1077)->GetValue(), L"2小时5分钟");
    EXPECT_TRUE(dlg->BasePage()->Field(1044)->IsShown());
    EXPECT_FALSE(dlg->BasePage()->Field(135)->IsShown());
    EXPECT_EQ(remarks.calls, std::vector<std::string>{"GET_MEMO 1002"});
    Shot(dlg, "user_info");

    // Another user: no nickname, the e-mail not to be shown, no picture.
    tagUserInfo dave;
    dave.userid = 1004;
    dave.username = "dave";
    dave.email = "dave@demo.invalid";
    dave.showemail = 0;
    dave.onlinetoday = 59;
    dlg->ShowUser(dave);
    EXPECT_EQ(dlg->BasePage()->Field(1067)->GetValue(), L"dave");
    // Below one hour the hours are still written, as 0: 59 = 0 * 60 + 59.
    EXPECT_EQ(dlg->BasePage()->Field(1077)->GetValue(), L"0小时59分钟");
    // A showemail of 0 hides both field and label on the base page, while the contact page below
    // still shows the address.
    EXPECT_FALSE(dlg->BasePage()->Field(1044)->IsShown());
    EXPECT_FALSE(dlg->BasePage()->EmailLabel()->IsShown());
    EXPECT_EQ(dlg->ContactPage()->Field(1044)->GetValue(), L"dave@demo.invalid");
    // Must be blank, with nothing left over from bob's record, since the same dialog is refilled.
    EXPECT_EQ(dlg->ContactPage()->Field(1066)->GetValue(), L"");
    EXPECT_EQ(dlg->BasePage()->PicturePath(), kAppFolder + L"Languages/user_picture.bmp");

    // The remark page's answer, then Save.
    CCmdPacket answer;
    answer.PutAttrib("musermemo", PW2A(L"服务器备注"));
    dlg->OnMemo(1002, answer);  // not dave's: ignored
    EXPECT_EQ(dlg->RemarkPage()->Field(CDlgUserRemark::IDC_REMARK)->GetValue(), L"");
    dlg->OnMemo(1004, answer);
    EXPECT_EQ(dlg->RemarkPage()->Field(CDlgUserRemark::IDC_REMARK)->GetValue(), L"服务器备注");

    // After a resize the selected page fills the tab's page area.
    dlg->Tabs()->SetSelection(3);
    dlg->SetClientSize(560, 420);
    ASSERT_TRUE(WaitUntil(Settled()));
    wxWindow* page = dlg->Tabs()->GetCurrentPage();
    EXPECT_EQ(page, dlg->RemarkPage());
    const wxSize tabs = dlg->Tabs()->GetClientSize();
    // The allowances of 12 and 60 pixels leave room for the borders and the row of tabs; a page
    // that kept its old size would fall short.
    EXPECT_GE(page->GetSize().x, tabs.x - 12);
    EXPECT_GE(page->GetSize().y, tabs.y - 60);
    EXPECT_FALSE(dlg->BasePage()->IsShown());

    dlg->CloseView();
    // Closing from outside must not have called the callback by the time CloseView returns. The
    // wait that follows lets pending window work finish while the locals captured above still
    // exist.
    EXPECT_FALSE(closed);
    WaitUntil([] { return false; }, 50);
}

TEST_F(ContactDialogs, CardStaysWhileActiveAndClosesForAnotherWindow)
{
    std::vector<std::string> shown;
    CCardServices services;
    services.ownUserId = 1001;
    services.appFolder = kAppFolder;
    // Belongs to the signed-in user 1001. The card shows bob, so his name line must carry the text
    // for his own status and not this one.
    services.ownStatusText = [] { return std::wstring(L"隐身↓"); };
    services.cachedPicture = [](std::uint32_t) { return std::wstring(); };
    services.showUserInfo = [&](tagUserInfo& u) { shown.push_back(u.username); };
    bool closed = false;
    tagUserInfo bob = Bob();
    bob.status = 5;
    auto* card = new CDlgCard(nullptr, services, bob, [&] { closed = true; });
    card->ShowAt(700, 300);
    EXPECT_EQ(card->Line(CDlgCard::IDC_NAME)->GetLabel(), L"鲍勃(离线)");
    EXPECT_EQ(card->Line(CDlgCard::IDC_TODAY)->GetLabel(), L"今日在线时间：2小时5分钟");
    EXPECT_EQ(card->Line(CDlgCard::IDC_TOTAL)->GetLabel(), L"累计在线时间：12天");
    EXPECT_EQ(card->Line(CDlgCard::IDC_VERSION)->GetLabel(), L"版本：3.0");
    EXPECT_EQ(card->PicturePath(), kAppFolder + L"Languages/user_picture.bmp");
    // The x passed to ShowAt is the card's right edge: 700 less the width of 260 gives 440. The y
    // is used as it is.
    EXPECT_EQ(card->GetPosition(), wxPoint(440, 300));
    EXPECT_EQ(card->GetSize(), wxSize(260, 160));
    // The card has to be active before the checks on closing mean anything, because losing
    // activation is what ends it.
    ASSERT_TRUE(WaitUntil([&] { return card->IsActive(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(card), kData, "contact_card");

    // A click on the name line opens the user information.
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates. Ten pixels in from the left, at half height,
    // lands on the line however long the name is.
    const wxRect name = card->Line(CDlgCard::IDC_NAME)->GetScreenRect();
    sim.MouseMove(name.x + 10, name.y + name.height / 2);
    sim.MouseClick();
    ASSERT_TRUE(WaitUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, std::vector<std::string>{"bob"});
    // Still there some ticks later while it is the active window.
    EXPECT_FALSE(WaitUntil([&] { return closed; }, 400));

    // Takes the activation away from the card, which then closes by itself and reports it through
    // the callback. Waiting for that also keeps the captured flag alive until it has been set.
    frame->Raise();
    frame->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return closed; }));
}
