// Two users chatting through two copies of the program, each signed in to
// the stand-in servers of this process, under a window manager, driven by
// the display's own tools (xdotool, wmctrl, xprop): alice's line with an
// emoticon code reaches bob's window, which opens iconic asking for
// attention and shows the line with the emoticon's picture once restored;
// both message stores hold the row with its font (read with sqlite3); bob's
// typing changes the hint of alice's window until he stops; a shake opens
// bob's window and moves it; and a line sent while bob is signed out shows
// at his next sign-in. Away, bob's program answers each line of alice
// (here a bare client, reading what arrives) with one automatic reply, and
// none to an automatic reply.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <wx/image.h>

#include "QovProgram.h"
#include "base/TextConv.h"
#include "standin/RawClient.h"
#include "uitest/DisplayTest.h"

namespace {

using namespace qovtest;

// The test's own window layer reads the emoticon strip and the screen.
kvtest::GuiOptions Gui()
{
    kvtest::GuiOptions options;
    options.programName = "dlgmsg_qov_chat_display_tests";
    return options;
}
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(Gui()));

// The emoticon of that index as the history shows it: its cell of the strip
// beside the programs, its mask colour matching any background.
wxImage Emoticon(int index)
{
    wxImage strip(KV_BIN_DIR "/Languages/emotions.bmp", wxBITMAP_TYPE_BMP);
    if (!strip.IsOk())
        return {};
    wxImage cell = strip.GetSubImage(wxRect(index * 20, 0, 20, 20));
    cell.SetMaskColour(0, 128, 128);
    return cell;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The one-to-one rows of a copy's message store, one a line:
// "from|to|message in hex|face|size".
std::string StoredRows(const CQovFolder& qov)
{
    return Tool("sqlite3 -readonly '" + std::string(qov.Tmp() / "tqa.db") +
                "' \"SELECT fromid||'|'||toid||'|'||hex(message)||'|'||fontface||'|'||fontsize FROM res_msg "
                "WHERE isgroup IS NULL ORDER BY uid\"");
}

std::string Row(std::uint32_t from, std::uint32_t to, const std::wstring& text)
{
    return std::to_string(from) + "|" + std::to_string(to) + "|" + Hex(PW2A(text)) + "|Tahoma|9\n";
}

bool SamePicture(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && CompareImages(a, b, 0).badFraction == 0;
}

class QovChat : public QovTwoUsers {
protected:
    // Types text (UTF-8, no quote) into the window and sends it with
    // Return. One character a call: xdotool lends a spare key code to each
    // character outside the keyboard map, and two in one call can reach the
    // program as the second alone. It takes the code back once its delay
    // has passed, so a program slow to read the key (a loaded machine)
    // would find the code empty: such characters get a long delay.
    static void TypeAndSend(const std::string& window, const std::string& text)
    {
        Tool("xdotool windowactivate --sync " + window);
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = at + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                ++end;
            const char* delay = end - at > 1 ? "400" : "30";
            Tool(std::string("xdotool type --delay ") + delay + " '" + text.substr(at, end - at) + "'");
            at = end;
        }
        Tool("xdotool key Return");
    }

    // Alice's window with bob, from the chat request a second start hands
    // over.
    std::string OpenAliceWindow()
    {
        std::string window;
        EXPECT_GT(alice.Start({"cmd=msg/uid=1002/"}, "second.log"), 0);
        EXPECT_TRUE(WaitUntil([&] { return !(window = WindowTitled("与 鲍勃 交谈中")).empty(); }, 10000))
            << alice.Log();
        return window;
    }
};

TEST_F(QovChat, ALineReachesThePeerProgramItsWindowAndBothStores)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    const wxImage smile = Emoticon(13);
    ASSERT_TRUE(smile.IsOk());

    // Alice opens her window with bob (the chat request a second start
    // hands over) and sends a line with the code of emoticon 13.
    ASSERT_GT(alice.Start({"cmd=msg/uid=1002/"}, "second.log"), 0);
    std::string aliceWindow;
    ASSERT_TRUE(WaitUntil([&] { return !(aliceWindow = WindowTitled("与 鲍勃 交谈中")).empty(); }, 10000))
        << alice.Log();
    TypeAndSend(aliceWindow, "你好 100%/:!");

    // Bob's program opens his window iconic, asking for attention.
    std::string bobWindow;
    ASSERT_TRUE(WaitUntil([&] { return !(bobWindow = WindowTitled("与 艾丽丝 交谈中", false)).empty(); }, 10000))
        << bob.Log();
    EXPECT_TRUE(WaitUntil(
        [&] { return Tool("xprop -id " + bobWindow + " WM_STATE").find("Iconic") != std::string::npos; }, 5000));
    EXPECT_NE(Tool("xprop -id " + bobWindow + " WM_HINTS").find("rgency"), std::string::npos);

    // Both stores hold the line with its font.
    const std::string row = Row(kAlice, kBob, L"你好 100%/:!");
    EXPECT_TRUE(WaitUntil([&] { return StoredRows(bob) == row; }, 10000)) << StoredRows(bob) << " wanted " << row;
    EXPECT_TRUE(WaitUntil([&] { return StoredRows(alice) == row; }, 10000)) << StoredRows(alice);

    // Restored, bob's window shows the line: the emoticon's picture is on
    // the screen (twice: alice's echo and bob's line, once bob's window is
    // over alice's, the first found is in one of them).
    Tool("wmctrl -i -a " + bobWindow);
    ASSERT_TRUE(WaitUntil(
        [&] { return Tool("xprop -id " + bobWindow + " WM_STATE").find("Normal") != std::string::npos; }, 5000));
    Tool("xdotool windowminimize --sync " + aliceWindow);
    EXPECT_TRUE(WaitUntil([&] { return kvtest::FindOnScreen(smile).has_value(); }, 5000));
    KeepScreenshot(bobWindow, "QovChatBob");
}

TEST_F(QovChat, TypingShowsInThePeerProgramUntilTwoSecondsAfterTheLastKey)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    const std::string aliceWindow = OpenAliceWindow();
    ASSERT_FALSE(aliceWindow.empty());
    ASSERT_GT(bob.Start({"cmd=msg/uid=1001/"}, "second.log"), 0);
    std::string bobWindow;
    ASSERT_TRUE(WaitUntil([&] { return !(bobWindow = WindowTitled("与 艾丽丝 交谈中")).empty(); }, 10000)) << bob.Log();
    // Side by side, so that alice's window shows while bob types in his;
    // bob's has the focus, so that alice's shows no caret.
    Tool("xdotool windowmove --sync " + aliceWindow + " 0 0");
    Tool("xdotool windowmove --sync " + bobWindow + " 600 0");
    Tool("xdotool windowactivate --sync " + bobWindow);
    const CRect aliceArea(0, 0, 580, 560);
    wxImage idle;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const wxImage a = GrabScreen(aliceArea);
            WaitUntil([] { return false; }, 300);
            idle = GrabScreen(aliceArea);
            return SamePicture(a, idle);
        },
        5000));

    Tool("xdotool type --delay 80 'abc'");
    EXPECT_TRUE(WaitUntil([&] { return !SamePicture(GrabScreen(aliceArea), idle); }, 5000))
        << "alice's window did not change";
    // The notice of the end comes 2 s after the last key: the send-key hint
    // comes back.
    EXPECT_TRUE(WaitUntil([&] { return SamePicture(GrabScreen(aliceArea), idle); }, 6000))
        << "alice's hint did not come back";
    KeepScreenshot("root", "QovChatTyping");
}

// The places bob's program moved its window to in a shake, as its session
// trace has them, once it has traced the shake's end; empty before.
std::vector<std::pair<int, int>> ShakePlaces(const CQovFolder& qov)
{
    const std::string log = SessionLog(qov);
    if (log.find("shake: ended") == std::string::npos)
        return {};
    std::vector<std::pair<int, int>> places;
    for (std::size_t at = log.find("shake: window at "); at != std::string::npos;
         at = log.find("shake: window at ", at + 1)) {
        int x = 0, y = 0;
        if (std::sscanf(log.c_str() + at, "shake: window at %d,%d", &x, &y) == 2)
            places.emplace_back(x, y);
    }
    return places;
}

TEST_F(QovChat, AShakeOpensThePeerWindowAndMovesIt)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    const std::string aliceWindow = OpenAliceWindow();
    ASSERT_FALSE(aliceWindow.empty());
    Tool("xdotool windowmove --sync " + aliceWindow + " 0 0");
    // The tool bar's shake (抖动) of the input pane.
    Tool("xdotool mousemove --window " + aliceWindow + " --sync 66 325 click 1");
    std::string bobWindow;
    ASSERT_TRUE(WaitUntil([&] { return !(bobWindow = WindowTitled("与 艾丽丝 交谈中", false)).empty(); }, 10000))
        << bob.Log();
    // Bob's program moved its window three times round its place, in steps
    // of 5 pixels, each round ending back at the start.
    std::vector<std::pair<int, int>> places;
    ASSERT_TRUE(WaitUntil([&] { return !(places = ShakePlaces(bob)).empty(); }, 10000)) << SessionLog(bob);
    const std::pair<int, int> offsets[] = {{-5, 5}, {-5, 0}, {-5, -10}, {0, -10}, {10, -10}, {10, -5}, {10, 5}, {0, 0}};
    ASSERT_EQ(places.size(), 3 * std::size(offsets)) << SessionLog(bob);
    const auto [x0, y0] = places.back();
    for (std::size_t n = 0; n < places.size(); ++n) {
        const auto [dx, dy] = offsets[n % std::size(offsets)];
        EXPECT_EQ(places[n], std::make_pair(x0 + dx, y0 + dy)) << "place " << n;
    }
    // It opened minimised, asking for attention, and stays so.
    EXPECT_NE(Tool("xprop -id " + bobWindow + " WM_STATE").find("Iconic"), std::string::npos);
}

TEST_F(QovChat, ALineSentWhileThePeerIsSignedOutShowsAtHisNextSignIn)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
    ASSERT_GT(alice.Start({"cmd=msg/uid=1002/"}, "second.log"), 0);
    std::string aliceWindow;
    ASSERT_TRUE(WaitUntil([&] { return !(aliceWindow = WindowTitled("与 鲍勃 交谈中")).empty(); }, 10000))
        << alice.Log();
    TypeAndSend(aliceWindow, "later/:D");
    EXPECT_TRUE(WaitUntil([&] { return StoredRows(alice) == Row(kAlice, kBob, L"later/:D"); }, 10000))
        << StoredRows(alice);
    Tool("xdotool windowminimize --sync " + aliceWindow);

    // Bob signs in: the stored line opens his window with it.
    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    std::string bobWindow;
    ASSERT_TRUE(WaitUntil([&] { return !(bobWindow = WindowTitled("与 艾丽丝 交谈中", false)).empty(); }, 10000))
        << bob.Log() << Tool("xdotool search --class qov");
    // Restored (asked again while the window manager has not yet shown it),
    // the window shows the line's emoticon.
    const wxImage grin = Emoticon(2);
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (Tool("xprop -id " + bobWindow + " WM_STATE").find("Normal") == std::string::npos)
                Tool("wmctrl -i -a " + bobWindow);
            return kvtest::FindOnScreen(grin).has_value();
        },
        10000));
    KeepScreenshot(bobWindow, "QovChatBobOffline");
}

// The packets of user from with that command the client has taken in
// within the time (waiting out quiet periods of 200 ms).
std::vector<CCmdPacket> Arrived(CRawClient& client, std::uint32_t from, const std::string& cmd)
{
    client.Drain(200);
    std::vector<CCmdPacket> out;
    while (auto p = client.ReadPacket(0))
        if (p->GetCmd() == cmd && p->GetFromUID() == from)
            out.push_back(*p);
    return out;
}

CCmdPacket Line(std::uint32_t from, std::uint32_t to, const std::string& text, const std::string& msgtype = {})
{
    CCmdPacket p("VUD_IM", "MESSAGE", from, to);
    if (!msgtype.empty())
        p.PutAttrib("msgtype", msgtype);
    p.PutAttrib("msg", text);
    p.PutAttrib("fontface", "Tahoma");
    p.PutAttribUL("fontsize", 9);
    return p;
}

TEST_F(QovChat, AwayThePeerProgramAnswersEachLineOnceWithItsAutomaticReply)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    std::string bobMain;
    ASSERT_TRUE(
        WaitUntil([&] { return !(bobMain = Tool("xdotool search --onlyvisible --class qov")).empty(); }, 10000));
    bobMain = bobMain.substr(0, bobMain.find('\n'));
    std::uint32_t uid = 0;
    auto alice = harness.SignIn("alice", "alice-demo", &uid);
    ASSERT_TRUE(alice);
    ASSERT_EQ(uid, kAlice);

    // Bob chooses 离开 with the first of his replies from the status menu
    // of his name's button: the menu's key for 离开 opens the replies with
    // the first one chosen.
    Tool("xdotool windowmove --sync " + bobMain + " 0 0");
    Tool("xdotool windowactivate --sync " + bobMain);
    ASSERT_TRUE(ChooseFromMenu("mousemove --window " + bobMain + " --sync 88 62 click 1", {"a", "Return"}, {1, 2}))
        << "the status menu or its replies did not show";
    bool away = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const CCmdPacket& p : Arrived(*alice, kBob, "UPDATE_USER_STATUS"))
                away = p.GetAttribUC("status") == 3;
            return away;
        },
        5000))
        << "bob's status did not become away";

    // Each of alice's lines gets the reply once, as UTF-8 and marked as one.
    const std::string reply = WCS2UTF8(L"您好，我现在有事不在，一会儿再和您联系");
    for (const char* text : {"are you there?", "hello again"}) {
        ASSERT_TRUE(alice->SendPacket(Line(kAlice, kBob, text)));
        std::vector<CCmdPacket> replies;
        EXPECT_TRUE(WaitUntil(
            [&] {
                for (const CCmdPacket& p : Arrived(*alice, kBob, "MESSAGE"))
                    replies.push_back(p);
                return !replies.empty();
            },
            5000))
            << bob.Log();
        WaitUntil([] { return false; }, 1000);
        for (const CCmdPacket& p : Arrived(*alice, kBob, "MESSAGE"))
            replies.push_back(p);
        ASSERT_EQ(replies.size(), 1u) << text;
        EXPECT_EQ(replies[0].GetAttrib("msgtype"), "autoreply");
        EXPECT_EQ(replies[0].GetAttrib("msg"), reply);
    }
    // An automatic reply gets none, so two away users do not answer each
    // other for ever.
    ASSERT_TRUE(alice->SendPacket(Line(kAlice, kBob, "back soon", "autoreply")));
    WaitUntil([] { return false; }, 1500);
    EXPECT_TRUE(Arrived(*alice, kBob, "MESSAGE").empty());
    KeepScreenshot("root", "QovChatBobAway");
}

}  // namespace
