// The chat window's decisions without a window: the message on the wire,
// who a line goes to, the addressee list, headers and time stamps, and
// where the emoticon picker opens.
#include <cstdlib>
#include <ctime>
#include <map>

#include <gtest/gtest.h>

#include "base/TextConv.h"
#include "base/testing/TzGuard.h"
#include "chat/ChatHeader.h"
#include "chat/ChatLogic.h"

namespace {

// Stands in for the room behind the logic: a test sets the names and the mode, then inspects which
// packets were sent. Nothing is delivered, so a test that needs the receiving side feeds the
// recorded text back in itself.
struct FakeHost : IDlgChatNotify {
    std::map<std::uint32_t, std::wstring> names{{1001, L"alice"}, {1002, L"bob"}};
    bool freeMode = false;
    std::vector<std::pair<std::uint32_t, std::string>> sent;  // to, text form

    void SendChatPacket(std::uint32_t toUid, CCmdPacket& packet) override
    {
        // Keeps the text form as it is at the moment of the call, so later changes to the caller's
        // packet cannot alter the record.
        sent.emplace_back(toUid, packet.GetString());
    }
    std::wstring GetMemberName(std::uint32_t uid) override
    {
        // Looks up with find because operator[] would add an empty entry for an unknown id.
        auto it = names.find(uid);
        return it == names.end() ? std::wstring() : it->second;
    }
    bool IsFreeChatMode() override { return freeMode; }
    CImageList* GetImageList() override { return nullptr; }
};

// Flattens each call into one string, so a single comparison checks the kind of line, the name,
// the text and the recorded format fields together.
struct FakeView : IChatView {
    std::vector<std::wstring> lines;
    std::vector<std::pair<std::wstring, std::uint32_t>> recipients;
    int flashes = 0;

    void AppendNotice(const std::wstring& caption, const std::wstring& text) override
    {
        lines.push_back(L"notice " + caption + L"|" + text);
    }
    void AppendReceived(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                        const CChatFormat& f) override
    {
        lines.push_back(L"received " + name + L"@" + std::to_wstring(time) + L"|" + text + L"|" + f.face + L"," +
                        std::to_wstring(f.size) + L"," + std::to_wstring(f.colour) + L"," + std::to_wstring(f.flags));
    }
    void AppendSent(const std::wstring& name, const std::wstring& text, const CChatFormat& f) override
    {
        // Only the face is recorded here; size, colour and flags of a sent line are not compared.
        lines.push_back(L"sent " + name + L"|" + text + L"|" + f.face);
    }
    void SetRecipients(const std::vector<std::pair<std::wstring, std::uint32_t>>& entries) override
    {
        recipients = entries;
    }
    void Flash() override { ++flashes; }
};

// Members are built in declaration order, and the constructor of logic takes host, view and room,
// so these three must stay above it.
struct ChatFixture : ::testing::Test {
    FakeHost host;
    FakeView view;
    tagVodozadBaseItem room = [] {
        tagVodozadBaseItem r;
        r.vodozadid = 1;
        // The room's fields hold narrow text; the welcome test expects the same characters back as
        // wide text.
        r.vodozadname = PW2A(L"研发周会");
        r.vodozadtitle = PW2A(L"每周研发例会");
        return r;
    }();
    CChatLogic logic{host, view, room};
    CChatFormat format{L"Tahoma", 9, 0x00FF0000, 3};  // bold, italic
};

TEST_F(ChatFixture, TheWelcomeNoticeNamesTheRoomAndItsSubject)
{
    logic.Welcome();
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0], L"notice 系统提示|欢迎参加研发周会会议\n会议主题：每周研发例会");
}

TEST_F(ChatFixture, TheInputFormatTravelsAsTheFiveChatAttributes)
{
    ASSERT_TRUE(logic.OnSend(L"hello /:)", format, 0));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, 0u);
    // The colour is written in decimal: 0x00FF0000 is 16711680. Comparing the whole string also
    // fixes the order of the attributes.
    EXPECT_EQ(host.sent[0].second, "<fontcolor=16711680><fontface=Tahoma><fontflag=3><fontsize=9><msg=hello /:)>");

    // The receiving side reads back exactly what was typed, in its format.
    CCmdPacket packet;
    packet.SetString(host.sent[0].second);
    // The sent text has no time, so the test adds one before delivery, as the receiver would
    // otherwise show 0.
    packet.PutAttribUL("time", 86400);
    logic.OnChatPacket(packet, 1001);
    EXPECT_EQ(view.lines.back(), L"received alice@86400|hello /:)|Tahoma,9,16711680,3");
    // The count covers the send above too: sending and receiving together flash once.
    EXPECT_EQ(view.flashes, 1);
}

TEST_F(ChatFixture, AMarkupLikeLineStaysText)
{
    // Angle brackets also delimit attributes on the wire, so the line must survive writing and
    // parsing. Only the round trip is checked, not how the brackets are encoded.
    ASSERT_TRUE(logic.OnSend(L"<b>x</b> > y", format, 0));
    CCmdPacket packet;
    packet.SetString(host.sent[0].second);
    logic.OnChatPacket(packet, 1002);
    EXPECT_EQ(view.lines.back(), L"received bob@0|<b>x</b> > y|Tahoma,9,16711680,3");
}

struct SendCase {
    const char* what;
    std::wstring text;
    // 0 addresses everyone; another value is a member id and makes the line private.
    std::uint32_t to;
    bool freeMode;
    bool sends;
    std::wstring shown;  // the last line of the list; empty when nothing shows
};

TEST_F(ChatFixture, WhetherALineGoesOut)
{
    const SendCase cases[] = {
        {"an empty input sends and shows nothing", L"", 0, false, false, L""},
        {"to everyone", L"hi all", 0, false, true, L"sent 所有人|hi all|Tahoma"},
        {"private in free discussion", L"psst", 1002, true, true, L"sent bob|psst|Tahoma"},
        {"private without free discussion: only the notice", L"psst", 1002, false, false,
         L"notice 系统提示|会议没进入自由讨论模式，不支持私聊"},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one logic, host and view, so the records are cleared or an earlier
        // case's line would count.
        host.sent.clear();
        view.lines.clear();
        host.freeMode = c.freeMode;
        EXPECT_EQ(logic.OnSend(c.text, format, c.to), c.sends);
        EXPECT_EQ(host.sent.size(), c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(host.sent[0].first, c.to);
        }
        // Calling back() on an empty vector is undefined, hence the check first.
        EXPECT_EQ(view.lines.empty() ? std::wstring() : view.lines.back(), c.shown);
    }
}

TEST_F(ChatFixture, SetMembersEmptiesTheCallersListAndKeepsItsOrder)
{
    // 4242 has no name in the host: its entry stays in place with an empty label. The everyone
    // entry, id 0, comes first.
    std::list<std::uint32_t> uids{1002, 4242, 1001};
    logic.SetMembers(uids);
    EXPECT_TRUE(uids.empty());
    const std::vector<std::pair<std::wstring, std::uint32_t>> expected{
        {L"所有人", 0}, {L"bob", 1002}, {L"", 4242}, {L"alice", 1001}};
    EXPECT_EQ(view.recipients, expected);

    // With no members the everyone entry remains, and it replaces the earlier list rather than
    // adding to it.
    std::list<std::uint32_t> none;
    logic.SetMembers(none);
    EXPECT_EQ(view.recipients, (std::vector<std::pair<std::wstring, std::uint32_t>>{{L"所有人", 0}}));
}

TEST_F(ChatFixture, AMemberWithoutANameShowsUnderTheId)
{
    CCmdPacket packet;
    packet.PutAttrib("msg", "hello");
    // The id is above 2147483647, so formatting it as a signed 32-bit number would show
    // -1294967296.
    logic.OnChatPacket(packet, 3000000000u);
    EXPECT_EQ(view.lines.back(), L"received 3000000000@0|hello|,0,0,0");
}

TEST(ChatMessage, MissingAttributesReadZeroOrEmpty)
{
    const CChatMessage m = ReadChatMessage(CCmdPacket());
    EXPECT_EQ(m.text, L"");
    EXPECT_EQ(m.format.face, L"");
    EXPECT_EQ(m.format.size, 0);
    EXPECT_EQ(m.format.colour, 0);
    EXPECT_EQ(m.format.flags, 0);
    EXPECT_EQ(m.time, 0u);
}

TEST(ChatHeader, HeadersAndTimeStampsInLocalTime)
{
    // POSIX zone strings count west as positive, so CST-8 is eight hours ahead of UTC and 03:04:05
    // becomes 11:04:05.
    TzGuard tz("CST-8");
    // 2026-01-02 03:04:05 UTC.
    const std::time_t t = 1767323045;
    EXPECT_EQ(ChatTimeStamp(t), L" (11:04:05) :");
    EXPECT_EQ(NoticeHeader(L"系统提示", t), L"系统提示 (11:04:05) :");
    EXPECT_EQ(NoticeHeader(L"", t), L" (11:04:05) :");
    EXPECT_EQ(ReceivedHeader(L"alice", static_cast<std::uint32_t>(t)), L"alice对您说 (11:04:05) :");
    EXPECT_EQ(SentHeader(L"所有人", t), L"您对所有人说 (11:04:05) :");
    // A message without "time": second 0 of 1970, here eight hours on.
    EXPECT_EQ(ReceivedHeader(L"bob", ReadChatMessage(CCmdPacket()).time), L"bob对您说 (08:00:00) :");
}

TEST(ChatPicker, OpensBelowTheButtonUnlessTheScreenEnds)
{
    // The axes are decided separately on a 1280 by 1024 screen. Left 1100 moves to 1280 - 260 =
    // 1020, while 1019 stays since 1019 + 260 = 1279. Bottom 839 stays since 839 + 184 = 1023,
    // while 923 would reach 1107, so the picker opens at 744, above the button's top at 900.
    struct Case {
        int left, top, bottom;
        int x, y;
    } cases[] = {
        {100, 500, 523, 100, 523},    // room on both sides
        {1100, 500, 523, 1020, 523},  // right edge: 260 from it
        {100, 900, 923, 100, 744},    // bottom edge: above the button
        {1100, 900, 923, 1020, 744},  // the corner
        {1019, 839, 839, 1019, 839},  // just fits (259 + 1 and 184 - 1)
    };
    for (const Case& c : cases) {
        const auto [x, y] = CChatLogic::PickerOrigin(c.left, c.top, c.bottom, 1280, 1024);
        EXPECT_EQ(x, c.x) << c.left;
        EXPECT_EQ(y, c.y) << c.top;
    }
}

}  // namespace
