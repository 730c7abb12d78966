// What the contact dialogs decide without a window: new group names, the
// group choice of a friend request, the texts of the card and the profile
// pages, the own profile's "SET_INFO" and the remark file, read back by
// xmllint.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/TextConv.h"
#include "im/ContactCardRules.h"
#include "im/ContactTexts.h"
#include "im/FriendGroupChoice.h"
#include "im/LocalUserProfile.h"
#include "im/SearchResultPager.h"
#include "im/UserInfoFields.h"
#include "im/UserRemark.h"

namespace {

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

// The attribute keys of a packet's text form in order, the head's left out.
std::string Keys(const CCmdPacket& p)
{
    std::string keys;
    const std::string text = p.GetString();
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const std::size_t eq = text.find('=', at);
        const std::string key = text.substr(at + 1, eq - at - 1);
        if (key == "vud" || key == "cmd" || key == "fromuid" || key == "touid")
            continue;
        if (!keys.empty())
            keys += ' ';
        keys += key;
    }
    return keys;
}

std::string Output(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buf[256];
    while (pipe && fgets(buf, sizeof buf, pipe.get()))
        out += buf;
    // Some xmllint versions end an XPath result with a line break.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/kv-remark-XXXXXX";
        m_path = mkdtemp(tmpl);
        std::filesystem::create_directories(m_path + "/tqa_user_remark");
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::wstring Folder() const { return UTF82WCS(m_path) + L"/"; }
    std::string Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

TEST(NewGroupName, RefusalsAndAcceptedNames)
{
    const CFriendTree tree = TreeWith({{0, L"我的好友"}, {7, L"Work"}});
    struct Row {
        const wchar_t* typed;
        CNewGroupName::Verdict verdict;
        const wchar_t* result;
    } rows[] = {
        {L"", CNewGroupName::EMPTY, L"组名不能为空"},
        {L"   \t ", CNewGroupName::EMPTY, L"组名不能为空"},
        {L"Work", CNewGroupName::EXISTS, L"该组已经存在"},
        {L"  我的好友 ", CNewGroupName::EXISTS, L"该组已经存在"},
        {L"work", CNewGroupName::OK, L"work"},  // another letter case is another group
        {L"  新组 ", CNewGroupName::OK, L"新组"},
    };
    for (const Row& r : rows) {
        const CNewGroupName got = CheckNewGroupName(r.typed, tree);
        EXPECT_EQ(got.verdict, r.verdict) << WCS2UTF8(r.typed);
        EXPECT_EQ(got.name, r.result) << WCS2UTF8(r.typed);
    }
}

TEST(FriendGroupChoice, EmptyTreeOffersTheDefaultGroupSelected)
{
    CFriendGroupChoice choice;
    choice.OfferTree(CFriendTree());
    ASSERT_EQ(choice.Entries().size(), 1u);
    EXPECT_EQ(choice.Entries()[0].name, L"我的好友");
    EXPECT_EQ(choice.Entries()[0].groupid, 0u);
    EXPECT_EQ(choice.Selection(), 0);
    EXPECT_EQ(choice.SelectedGroupId(), 0u);
}

TEST(FriendGroupChoice, RenamedGroupZeroHasOneEntryAndStaysSelectedWhereItSorts)
{
    CFriendGroupChoice choice;
    choice.OfferTree(TreeWith({{0, L"zz 同事"}, {5, L"aa"}, {6, L"mm"}}));
    ASSERT_EQ(choice.Entries().size(), 3u);
    int zeros = 0;
    for (const auto& e : choice.Entries())
        zeros += e.groupid == 0 ? 1 : 0;
    EXPECT_EQ(zeros, 1);
    EXPECT_EQ(choice.Entries()[0].name, L"aa");
    EXPECT_EQ(choice.Entries()[2].name, L"zz 同事");
    EXPECT_EQ(choice.SelectedGroupId(), 0u);
    choice.Select(0);
    EXPECT_EQ(choice.SelectedGroupId(), 5u);
}

TEST(ContactTexts, StatusAndOnlineTimes)
{
    const std::pair<int, const wchar_t*> status[] = {{0, L"离线↓"}, {1, L"在线↓"}, {2, L"忙碌↓"}, {3, L"离开↓"},
                                                     {4, L"离线↓"}, {5, L"离线"},  {255, L"离线"}};
    for (const auto& [s, text] : status)
        EXPECT_EQ(CContactTexts::StatusText(static_cast<std::uint8_t>(s)), text) << s;
    const std::pair<int, const wchar_t*> today[] = {
        {0, L"0小时0分钟"}, {59, L"0小时59分钟"}, {125, L"2小时5分钟"}, {65535, L"1092小时15分钟"}};
    for (const auto& [m, text] : today)
        EXPECT_EQ(CContactTexts::OnlineTodayText(static_cast<std::uint16_t>(m)), text) << m;
    EXPECT_EQ(CContactTexts::OnlineDaysText(0), L"0天");
    tagUserInfo u;
    u.username = "bob";
    EXPECT_EQ(CContactTexts::NameLine(u, L"在线↓"), L"bob(在线↓)");
}

TEST(UserInfoFields, EmailAndNamesByPage)
{
    tagUserInfo u;
    u.username = "bob";
    u.email = "bob@demo.invalid";
    u.showemail = 0;
    u.ipinfo = PW2A(L"本机\r\n第二行");
    u.onlinetoday = 59;
    auto base = CUserInfoFields::BaseInfo(u);
    auto contact = CUserInfoFields::Contact(u);
    EXPECT_FALSE(CUserInfoFields::ShowEmail(u));
    EXPECT_EQ(base[CUserInfoFields::IDC_EMAIL], L"");
    EXPECT_EQ(contact[CUserInfoFields::IDC_EMAIL], L"bob@demo.invalid");
    EXPECT_EQ(base[CUserInfoFields::IDC_USERNAME], L"bob");
    EXPECT_EQ(base[CUserInfoFields::IDC_NICKNAME], L"bob");  // no nickname: the account
    EXPECT_EQ(contact[CUserInfoFields::IDC_USERNAME], L"");  // the nickname alone
    EXPECT_EQ(base[CUserInfoFields::IDC_ONLINE_TODAY], L"0小时59分钟");
    EXPECT_EQ(base[CUserInfoFields::IDC_ONLINE_DAYS], L"0天");
    EXPECT_EQ(contact[CUserInfoFields::IDC_LOCATION], L"本机\r\n第二行");
    EXPECT_EQ(contact[CUserInfoFields::IDC_FAX], L"");

    u.showemail = 1;
    u.nickname = PW2A(L"鲍勃");
    base = CUserInfoFields::BaseInfo(u);
    EXPECT_TRUE(CUserInfoFields::ShowEmail(u));
    EXPECT_EQ(base[CUserInfoFields::IDC_EMAIL], L"bob@demo.invalid");
    EXPECT_EQ(base[CUserInfoFields::IDC_NICKNAME], L"鲍勃");
    EXPECT_EQ(CUserInfoFields::Contact(u)[CUserInfoFields::IDC_USERNAME], L"鲍勃");
}

TEST(LocalUserProfile, WhatOkSends)
{
    tagUserInfo own;
    own.userid = 1001;
    own.username = "alice";
    own.password = "alice-demo";  // what the login left in the record
    own.nickname = PW2A(L"艾丽丝");
    own.theme = "Busy";
    own.email = "alice@demo.invalid";
    const std::string fields =
        "birthday email gender job mobile nickname postalcode province streetaddr telephone title";
    struct Row {
        const char* why;
        std::wstring password;
        std::wstring theme;
        std::string keys;
        bool themeChanged;
    } rows[] = {
        {"no change", L"", L"Busy", fields, false},
        {"note changed", L"", L"Away", fields, true},
        {"note in another letter case", L"", L"busy", fields, true},
        {"password typed", L"n3w-secret", L"Busy",
         "birthday email gender job mobile nickname password postalcode province streetaddr telephone title", false},
    };
    for (const Row& r : rows) {
        CLocalUserProfile p = CLocalUserProfile::FromRecord(own);
        EXPECT_EQ(p.password, L"") << r.why;  // never pre-filled
        p.password = r.password;
        p.theme = r.theme;
        const CCmdPacket packet = p.MakeSetInfo(own.userid);
        EXPECT_EQ(packet.GetCmd(), "SET_INFO") << r.why;
        EXPECT_EQ(packet.GetFromUID(), 1001u) << r.why;
        EXPECT_EQ(packet.GetToUID(), 0u) << r.why;
        EXPECT_EQ(Keys(packet), r.keys) << r.why;
        EXPECT_EQ(packet.GetAttrib("nickname"), own.nickname) << r.why;
        EXPECT_EQ(packet.GetAttrib("password"), PW2A(r.password)) << r.why;
        EXPECT_EQ(p.ThemeChanged(PA2W(own.theme)), r.themeChanged) << r.why;
    }
}

TEST(UserRemarkFile, RoundTripsAndXmllintReadsIt)
{
    TempDir dir;
    const std::wstring path = CUserRemark::FilePath(dir.Folder(), 1002);
    EXPECT_EQ(WCS2UTF8(path), dir.Path() + "/tqa_user_remark/1002.xml");
    CUserRemark none;
    EXPECT_EQ(none.Load(path), CUserRemark::MISSING);

    CUserRemark r;
    r.remarkName = L"老鲍";
    r.birthday = L"1980-02";
    r.tel = L"010-1234";
    r.email = L"a<b>&\"c\"@x";
    r.address = L"北京 <东城> & 'x'";
    r.userRemark = L"第一行\n第二行\n  third <line> & \"quotes\"";
    ASSERT_TRUE(r.Save(path));
    const std::string file = WCS2UTF8(path);
    EXPECT_EQ(Output("xmllint --noout '" + file + "' 2>&1; echo rc=$?"), "rc=0");
    EXPECT_EQ(Output("xmllint --xpath 'string(/Log/UserRemark)' '" + file + "'"), WCS2UTF8(r.userRemark));
    EXPECT_EQ(Output("xmllint --xpath 'string(/Log/Email)' '" + file + "'"), WCS2UTF8(r.email));
    std::ifstream in(file);
    std::string head;
    std::getline(in, head);
    EXPECT_EQ(head, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

    CUserRemark back;
    ASSERT_EQ(back.Load(path), CUserRemark::LOADED);
    EXPECT_EQ(back.remarkName, r.remarkName);
    EXPECT_EQ(back.email, r.email);
    EXPECT_EQ(back.address, r.address);
    EXPECT_EQ(back.userRemark, r.userRemark);
    EXPECT_EQ(back.mobile, L"");
}

TEST(UserRemarkFile, AllEmptySaveWritesEightEmptyElementsInOrder)
{
    TempDir dir;
    const std::wstring path = CUserRemark::FilePath(dir.Folder(), 7);
    ASSERT_TRUE(CUserRemark().Save(path));
    const std::string file = WCS2UTF8(path);
    EXPECT_EQ(Output("xmllint --xpath 'count(/Log/*)' '" + file + "'"), "8");
    EXPECT_EQ(Output("xmllint --xpath 'count(/Log/*[string-length(.) = 0])' '" + file + "'"), "8");
    std::string names;
    for (int i = 1; i <= 8; ++i)
        names += Output("xmllint --xpath 'name(/Log/*[" + std::to_string(i) + "])' '" + file + "'") + " ";
    EXPECT_EQ(names, "RemarkName Birthday Mobile Tel Email Address PostCode UserRemark ");
}

TEST(UserRemarkFile, BadFilesChangeNothing)
{
    TempDir dir;
    const std::string file = dir.Path() + "/tqa_user_remark/9.xml";
    const std::wstring path = UTF82WCS(file);
    struct Row {
        const char* why;
        std::string content;
        CUserRemark::LoadResult result;
    } rows[] = {
        {"no XML", "not <xml at all", CUserRemark::UNREADABLE},
        {"other root", "<?xml version=\"1.0\"?><Other><Tel>1</Tel></Other>", CUserRemark::UNREADABLE},
        {"empty", "", CUserRemark::UNREADABLE},
        {"huge", "<Log><UserRemark>" + std::string(CUserRemark::kMaxFileBytes, 'x') + "</UserRemark></Log>",
         CUserRemark::UNREADABLE},
        {"other elements", "<Log><Foo>1</Foo><Tel>2</Tel></Log>", CUserRemark::LOADED},
    };
    for (const Row& r : rows) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << r.content;
        CUserRemark kept;
        kept.mobile = L"kept";
        EXPECT_EQ(kept.Load(path), r.result) << r.why;
        if (r.result == CUserRemark::UNREADABLE)
            EXPECT_EQ(kept.mobile, L"kept") << r.why;
        else
            EXPECT_EQ(kept.tel, L"2") << r.why;
    }
}

TEST(UserRemarkMemo, PacketBothWays)
{
    CUserRemark r;
    r.remarkName = L"老鲍";
    r.userRemark = L"a\nb";
    const CCmdPacket p = r.MakeMemo(1001, 1002);
    EXPECT_EQ(p.GetAttribUL("userid"), 1001u);
    EXPECT_EQ(p.GetAttribUL("muserid"), 1002u);
    EXPECT_EQ(p.GetAttrib("musername"), PW2A(L"老鲍"));
    EXPECT_EQ(Keys(p),
              "museraddress muserbirth museremail muserid musermemo musermobile musername muserphone "
              "muserpostalcode userid");
    const CUserRemark back = CUserRemark::FromMemo(p);
    EXPECT_EQ(back.remarkName, L"老鲍");
    EXPECT_EQ(back.userRemark, L"a\nb");
    // Attributes missing: empty fields.
    const CUserRemark empty = CUserRemark::FromMemo(CCmdPacket());
    EXPECT_EQ(empty.remarkName, L"");
    EXPECT_EQ(empty.userRemark, L"");
}

namespace {

tagUserInfo Found(std::uint32_t uid, std::uint8_t status = 1)
{
    tagUserInfo u;
    u.userid = uid;
    u.username = "u" + std::to_string(uid);
    u.password = "secret";
    u.status = status;
    return u;
}

}  // namespace

TEST(SearchResultPager, PagesOfTenAndTheirButtons)
{
    CSearchResultPager pager;
    EXPECT_FALSE(pager.Activate());  // no mode chosen: nothing sent
    pager.SetMode(SEARCH_BY_NAME, L"鲍");
    auto search = pager.Activate();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->GetAttrib("type"), "exact");
    EXPECT_EQ(search->GetAttrib("username"), PW2A(L"鲍"));
    EXPECT_EQ(search->GetAttribUL("startrow"), 0u);
    EXPECT_EQ(search->GetAttribUL("rowcount"), 10u);
    EXPECT_FALSE(pager.PreviousEnabled());
    EXPECT_FALSE(pager.NextEnabled());
    for (std::uint32_t i = 0; i < 9; ++i)
        EXPECT_TRUE(pager.Add(Found(2000 + i)));
    EXPECT_FALSE(pager.NextEnabled());  // nine rows: no full page
    EXPECT_TRUE(pager.Add(Found(2009)));
    EXPECT_TRUE(pager.NextEnabled());
    EXPECT_FALSE(pager.Add(Found(2010)));  // an eleventh answer is dropped
    EXPECT_EQ(pager.Rows().size(), 10u);
    EXPECT_EQ(pager.Rows()[0].password, "");

    struct Step {
        bool next;
        std::uint32_t start;
        bool previous;
    } steps[] = {{true, 10, true}, {true, 20, true}, {false, 10, true}, {false, 0, false}};
    for (const Step& s : steps) {
        for (std::uint32_t i = 0; i < 10; ++i)
            pager.Add(Found(3000 + i));
        auto p = s.next ? pager.NextPage() : pager.PreviousPage();
        ASSERT_TRUE(p) << s.start;
        EXPECT_EQ(p->GetAttribUL("startrow"), s.start);
        EXPECT_EQ(pager.StartRow(), s.start);
        EXPECT_EQ(pager.PreviousEnabled(), s.previous) << s.start;
        EXPECT_TRUE(pager.Rows().empty());
    }
    // Next on an empty page only turns itself off.
    pager.SetMode(SEARCH_ONLINE, L"");
    auto online = pager.Activate();
    ASSERT_TRUE(online);
    EXPECT_EQ(online->GetAttrib("type"), "radom");
    EXPECT_EQ(online->GetAttrib("username"), "");
    EXPECT_FALSE(pager.NextPage());
    EXPECT_FALSE(pager.NextEnabled());
    EXPECT_EQ(pager.StartRow(), 0u);
}

TEST(SearchResultPager, RowsAndAddDecisions)
{
    tagUserInfo odd = Found(7, 9);
    odd.username.clear();
    const auto texts = CSearchResultPager::RowTexts(odd);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], L"");
    EXPECT_EQ(texts[4], L"离线");

    using P = CSearchResultPager;
    EXPECT_EQ(P::AddFriendVerdict(0, 1001, false), P::ADD_NOTHING);
    EXPECT_EQ(P::AddFriendVerdict(1001, 1001, false), P::ADD_SELF);
    EXPECT_EQ(P::AddFriendMessage(P::ADD_SELF), L"不能添加自己");
    EXPECT_EQ(P::AddFriendVerdict(1002, 1001, true), P::ADD_ALREADY_FRIEND);
    EXPECT_EQ(P::AddFriendMessage(P::ADD_ALREADY_FRIEND), L"已添加过该好友");
    EXPECT_EQ(P::AddFriendVerdict(1009, 1001, false), P::ADD_ASK_GROUP);

    CSearchResultPager pager;
    pager.SetMode(SEARCH_ONLINE, L"");
    pager.Activate();
    pager.Add(Found(1001));
    pager.Add(Found(1002));
    pager.Add(Found(1003));
    EXPECT_EQ(pager.CheckedUsers({true, true, false}, 1001), std::vector<std::uint32_t>{1002});
}

TEST(ContactCardRules, PlacementOnTheDesktop)
{
    const CRect desktop(0, 0, 1280, 800);  // usable bottom 770
    struct Row {
        const char* why;
        int x, y;
        CPoint pointer;
        CPoint expected;
    } rows[] = {
        {"room on the left", 700, 300, {720, 310}, {440, 300}},
        {"exactly 260 from the left edge", 260, 300, {280, 310}, {0, 300}},
        {"x below 260: right of the pointer", 259, 300, {200, 310}, {220, 300}},
        {"near the right edge", 1270, 100, {1275, 110}, {1010, 100}},
        {"exactly fits above the margin", 700, 610, {720, 620}, {440, 610}},
        {"near the bottom: above the margin", 700, 611, {720, 620}, {440, 610}},
        {"at the bottom edge", 700, 790, {720, 795}, {440, 610}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CContactCardRules::Place(r.x, r.y, r.pointer, desktop), r.expected) << r.why;
    // A desktop that does not start at 0.
    EXPECT_EQ(CContactCardRules::Place(1400, 100, {1410, 100}, CRect(1280, 0, 2560, 1024)), CPoint(1430, 100));
}

TEST(ContactCardRules, StatusTexts)
{
    tagUserInfo self;
    self.userid = 1001;
    self.status = 4;
    const auto own = [] { return std::wstring(L"隐身↓"); };
    EXPECT_EQ(CContactCardRules::StatusText(self, 1001, own), L"隐身↓");
    tagUserInfo other;
    other.userid = 1002;
    const std::pair<int, const wchar_t*> rows[] = {{0, L"离线↓"}, {4, L"离线↓"}, {5, L"离线"}, {2, L"忙碌↓"}};
    for (const auto& [status, text] : rows) {
        other.status = static_cast<std::uint8_t>(status);
        EXPECT_EQ(CContactCardRules::StatusText(other, 1001, own), text) << status;
    }
}

TEST(ContactCardRules, ClosesOnceNoLongerActive)
{
    struct Tick {
        bool active;
        bool pointerInside;
        std::uint32_t ms;
        bool closes;
    };
    struct Row {
        const char* why;
        std::vector<Tick> ticks;
    } rows[] = {
        {"active, then another window",
         {{false, true, 100, false}, {true, true, 200, false}, {true, false, 5000, false}, {false, false, 5100, true}}},
        {"never active, pointer over it", {{false, true, 100, false}, {false, true, 1500, false}}},
        {"never active, pointer gone after a second", {{false, false, 900, false}, {false, false, 1000, true}}},
    };
    for (const Row& r : rows) {
        CContactCardRules rules;
        for (const Tick& t : r.ticks)
            EXPECT_EQ(rules.OnTick(t.active, t.pointerInside, t.ms), t.closes) << r.why << " at " << t.ms;
    }
}
