// Two session windows of one process talking to each other through hosts
// that hand each one's sends to the other's window, as two programs' hosts
// do through the server: the line typed with an emoticon from the picker
// shows in the peer's history and is stored, the typing notice, the shake,
// quick replies, the caption, stored lines and offline messages, the
// context menus and the opening of received files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "ChatLine.h"
#include "DlgMainLeft.h"
#include "DlgMsg.h"
#include "DlgMsgEdit.h"
#include "DlgMsgView.h"
#include "MsgRichEdit.h"
#include "MsgRichEditView.h"
#include "NullDlgMsgNotify.h"
#include "ReceivedFileOpener.h"
#include "TempFolder.h"
#include "base/TextConv.h"
#include "ini/ReplyFiles.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "ui/WxThreadLoop.h"
#include "uibase/ImageSelector.h"
#include "SkinnedGui.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

// Drives two real chat windows in one process and checks what each one shows, stores and sends. A
// window gives its packets to its PairHost, which copies them and posts the delivery on g_loop, so
// nothing reaches the peer until the loop turns and the tests have to wait for it. OpenBoth
// creates the windows and links the hosts; stored rows or a reply file must be in place before it
// is called. TearDown releases the windows and waits until they are gone. The last test opens no
// window and checks how received files are handed to the desktop.
std::unique_ptr<CWxThreadLoop> g_loop;

// gtest takes ownership of the environment, so nothing here deletes it. g_loop is still empty when
// it is passed in, and it has to be filled before a window opens, because Open and the posted
// sends dereference it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(kvtest::SkinnedGui(
    "dlgmsg_conversation_display_tests", wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring(), g_loop)));

struct StoredRow {
    std::uint32_t from, to;
    std::string time, text, face;
    int size, colour, flags;
};

// One user's host: what its window sends reaches the other user's window
// as that user's host would hand it on, one loop turn later.
class PairHost : public RecordingDlgMsgNotify {
public:
    explicit PairHost(std::uint32_t self) : self(self) {}

    // The reference ends with the call, so the posted task carries its own copy. peerWindow is
    // read when the task runs, not when it is posted, so a link cut in between drops the message.
    void SendChatMessage(std::uint32_t, CCmdPacket& packet) override
    {
        CCmdPacket copy = packet;
        copy.SetFromUID(self);
        g_loop->Post([this, copy]() mutable {
            if (peerWindow)
                peerWindow->OnChatMessage(copy);
        });
    }
    void SendPeerPacket(std::uint32_t, CCmdPacket& packet) override
    {
        // Recorded at the call, before delivery, as type and flag. A packet without a flag leaves
        // the tail empty, so a shake reads "shake:".
        peerPackets.push_back(packet.GetAttrib("msgtype") + ":" + packet.GetAttrib("flag"));
        CCmdPacket copy = packet;
        g_loop->Post([this, copy]() mutable {
            if (peerWindow)
                peerWindow->OnPeerPacket(copy);
        });
    }
    // Keeps the row in memory and reports success. Several tests wait for store to fill as the
    // sign that a line has arrived.
    bool SaveMessage(std::uint32_t from, std::uint32_t to, const std::string& time, const std::string& text,
                     const std::string& face, int size, int colour, int flags) override
    {
        store.push_back({from, to, time, text, face, size, colour, flags});
        return true;
    }
    // Copies at most count rows in the order they are held. The result tells whether rows exist at
    // all, not whether one was copied.
    bool LoadRecentMessages(std::uint32_t, std::list<tagMsgRecord>& messages, int count) override
    {
        for (int i = 0; i < count && i < static_cast<int>(recent.size()); ++i)
            messages.push_back(recent[static_cast<std::size_t>(i)]);
        return !recent.empty();
    }
    void ShowUserInfo(tagUserInfo& user) override { calls.push_back("userinfo " + std::to_string(user.userid)); }
    void UpdateContactTime(std::uint32_t peer) override { calls.push_back("contact " + std::to_string(peer)); }
    void CloseDlgMsg(std::uint32_t) override
    {
        // The pointer is cleared before Release, so a second close, or TearDown afterwards, finds
        // null and does not release the window twice.
        if (window) {
            IDlgMsg* w = window;
            window = nullptr;
            w->Release();
        }
    }

    std::uint32_t self;
    // Released through this pointer, either by CloseDlgMsg or by TearDown; null means there is
    // nothing left to release.
    IDlgMsg* window = nullptr;
    // Not owned. While it is null, posted deliveries do nothing.
    IDlgMsg* peerWindow = nullptr;
    std::vector<StoredRow> store;
    std::vector<tagMsgRecord> recent;  // newest first, as the store gives them
    std::vector<std::string> peerPackets;
};

class Conversation : public ::testing::Test {
protected:
    // Opens no window, since some tests must first put a reply file or stored rows in place and
    // then call OpenBoth themselves.
    void SetUp() override
    {
        std::filesystem::create_directories(aliceDir.Path() + "/Languages");
        std::filesystem::create_directories(bobDir.Path() + "/Languages");
    }
    void OpenBoth()
    {
        alice = Open(aliceHost, aliceDir, TestUser(2, L"bob", L"鲍勃", 1), TestUser(1, L"alice", L"爱丽丝", 1));
        bob = Open(bobHost, bobDir, TestUser(1, L"alice", L"爱丽丝", 1), TestUser(2, L"bob", L"鲍勃", 1));
        aliceHost.peerWindow = bob;
        bobHost.peerWindow = alice;
        ASSERT_TRUE(WaitUntil([&] { return alice->IsShownOnScreen() && bob->IsShownOnScreen(); }));
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    // The window is handed to the host, which releases it later; the returned pointer is only good
    // while the window is open. The folder is passed with a trailing slash.
    CDlgMsg* Open(PairHost& host, CTempFolder& dir, const tagUserInfo& peer, const tagUserInfo& self)
    {
        auto* w = new CDlgMsg(host, peer, self, wxString::FromUTF8(dir.Path() + "/").ToStdWstring(), *g_loop);
        w->Create();
        w->ShowSession(false);
        host.window = w;
        return w;
    }
    void TearDown() override
    {
        for (PairHost* h : {&aliceHost, &bobHost}) {
            h->peerWindow = nullptr;
            if (h->window) {
                // The weak reference turns null when the wxWindow is really destroyed, so the wait
                // below does not depend on whether Release destroys it at once or later.
                wxWeakRef<wxWindow> ref(h->window->GetWnd());
                IDlgMsg* w = h->window;
                h->window = nullptr;
                w->Release();
                EXPECT_TRUE(WaitUntil([&] { return !ref; }));
            }
        }
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    static CMsgRichEdit* Input(CDlgMsg* w) { return w->GetInputPane()->GetInput(); }
    // GetValue gives the plain text. Where an emoticon's code matters, the first test reads
    // GetText instead.
    static std::wstring HistoryText(CDlgMsg* w) { return w->GetHistory()->GetValue().ToStdWstring(); }

    CTempFolder aliceDir, bobDir;
    PairHost aliceHost{1}, bobHost{2};
    CDlgMsg* alice = nullptr;
    CDlgMsg* bob = nullptr;
};

TEST_F(Conversation, ALineWithAnEmoticonFromThePickerReachesThePeerAndItsStore)
{
    OpenBoth();
    CMsgRichEdit* input = Input(alice);
    input->SetFocus();
    // The percent sign and the Chinese characters must come through unchanged; the peer's history
    // and stored row are compared with this same text.
    input->InsertText(L"你好 100%");
    alice->GetInputPane()->ProcessWindowEvent(*std::make_unique<wxCommandEvent>(wxEVT_MENU, CDlgMsgEdit::ID_EMOTICONS));
    CImageSelector* picker = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (picker = CImageSelector::Current()) != nullptr && picker->IsShown(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    // Index 13 must come back later as the image's userValue. The click aims at the middle of the
    // cell, so edges at 60 and 90 would give 75, and uses screen coordinates because the simulator
    // moves the real pointer.
    const CRect cell = picker->CellRect(13);
    const wxPoint at = picker->ClientToScreen(wxPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick();
    ASSERT_TRUE(WaitUntil([&] { return CImageSelector::Current() == nullptr; }));
    ASSERT_TRUE(WaitUntil([&] { return !input->GetObjects().empty(); }));
    EXPECT_EQ(input->GetObjects()[0].userValue, 13);

    // Return sends with the first choice of send key.
    input->SetFocus();
    // The simulated key goes to whichever window has the focus, so Return must wait until the
    // input really has it.
    ASSERT_TRUE(WaitUntil([&] { return input->HasFocus(); }));
    sim.Char(WXK_RETURN);
    // The emoticon travels inside the text as this code. Bob's GetText must show the code, while
    // his history also holds one image object for it.
    const std::wstring code = input->GetEmotions()[13];
    ASSERT_TRUE(WaitUntil([&] { return !bobHost.store.empty(); }));
    EXPECT_TRUE(input->GetText().empty());

    // Bob's history: alice's name and the time over the line; the emoticon
    // is an image of its index, in alice's format.
    const std::wstring shown = HistoryText(bob);
    EXPECT_NE(shown.find(L"爱丽丝 "), std::wstring::npos) << WCS2UTF8(shown);
    EXPECT_NE(shown.find(L"你好 100%"), std::wstring::npos);
    EXPECT_NE(bob->GetHistory()->GetText().find(L"你好 100%" + code), std::wstring::npos);
    const std::vector<CRichObject> objects = bob->GetHistory()->GetObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].userValue, 13);

    ASSERT_EQ(bobHost.store.size(), 1u);
    EXPECT_EQ(bobHost.store[0].from, 1u);
    EXPECT_EQ(bobHost.store[0].to, 2u);
    EXPECT_EQ(bobHost.store[0].text, PW2A(L"你好 100%" + code));
    EXPECT_EQ(bobHost.store[0].face, PW2A(L"Tahoma"));
    // The test picks no font, so Tahoma and 9 are what the input sends by default.
    EXPECT_EQ(bobHost.store[0].size, 9);
    // Alice stored her own line once and echoed it.
    ASSERT_EQ(aliceHost.store.size(), 1u);
    EXPECT_EQ(aliceHost.store[0].from, 1u);
    EXPECT_NE(HistoryText(alice).find(L"您对鲍勃说"), std::wstring::npos);
}

TEST_F(Conversation, TypingShowsAtThePeerUntilTwoSecondsAfterTheLastKey)
{
    OpenBoth();
    CMsgRichEdit* input = Input(bob);
    input->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return input->HasFocus(); }));
    EXPECT_EQ(alice->GetInputPane()->GetHintText(), CDlgMsgEdit::kEnterHint);
    wxUIActionSimulator sim;
    sim.Text("abc");
    ASSERT_TRUE(WaitUntil([&] { return alice->GetInputPane()->GetHintText() == CDlgMsgEdit::kPeerTypingHint; }));
    // Has its own limit, because the hint only goes back after bob has stopped typing for a while.
    ASSERT_TRUE(WaitUntil([&] { return alice->GetInputPane()->GetHintText() == CDlgMsgEdit::kEnterHint; }, 6000));
    // Only changes are sent: three keys give one start notice, and the pause after them gives one
    // stop notice.
    EXPECT_EQ(bobHost.peerPackets, (std::vector<std::string>{"key_input:1", "key_input:0"}));
}

TEST_F(Conversation, AShakeMovesThePeerWindowAndBackASecondIsIgnored)
{
    OpenBoth();
    const wxPoint origin = bob->GetPosition();
    std::vector<wxPoint> seen;
    alice->GetInputPane()->OnShake();
    EXPECT_TRUE(alice->IsShaking());
    // The second press while the first runs sends nothing more.
    alice->GetInputPane()->OnShake();
    // Bob's window starts only once the posted packet is delivered, so the start is waited for
    // first. Waiting for the end alone could succeed before the shake had begun.
    ASSERT_TRUE(WaitUntil([&] {
        seen.push_back(bob->GetPosition());
        return bob->IsShaking();
    }));
    ASSERT_TRUE(WaitUntil([&] {
        seen.push_back(bob->GetPosition());
        return !bob->IsShaking() && !alice->IsShaking();
    }));
    // One entry for two presses shows that the second sent nothing.
    EXPECT_EQ(aliceHost.peerPackets, std::vector<std::string>{"shake:"});
    EXPECT_NE(HistoryText(alice).find(CDlgMsgEdit::kShakeSent), std::wstring::npos);
    ASSERT_TRUE(WaitUntil([&] { return bob->GetPosition() == origin; }));
}

TEST_F(Conversation, AQuickReplyIsSentAndTheUnsentTextComesBack)
{
    // Written before the windows open, so that alice's pane has both replies when it is checked.
    WriteReplyFile(FSPath2WCS(aliceDir.Path()) + L"/" + kQuickReplyFile, L"QuikReply", {L"稍等", L"好的"});
    OpenBoth();
    ASSERT_EQ(alice->GetInputPane()->QuickReplies().size(), 2u);
    CMsgRichEdit* input = Input(alice);
    input->InsertText(L"还没写完");
    alice->GetInputPane()->SendQuickReply(0);
    ASSERT_TRUE(WaitUntil([&] { return !bobHost.store.empty(); }));
    // Only the reply may reach bob; the draft in the input must not be sent along with it.
    EXPECT_EQ(bobHost.store[0].text, PW2A(L"稍等"));
    EXPECT_EQ(input->GetText(), L"还没写完");
}

TEST_F(Conversation, CaptionFollowsTheStatusAndItsClickShowsThePeer)
{
    OpenBoth();
    CDlgMsgView* view = alice->GetView();
    CCoolBarItem* caption = view->GetTitleBar().GetID(CDlgMsgView::ID_CAPTION);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(view->Caption(), L"鲍勃(bob 在线↓):");
    alice->SetPeerStatus(3);
    // The item fetched before the status change is read again, so the change must update that same
    // item in place.
    EXPECT_EQ(caption->m_sText, L"鲍勃(bob 离开↓):");
    view->ProcessWindowEvent(*std::make_unique<wxCommandEvent>(wxEVT_MENU, CDlgMsgView::ID_CAPTION));
    // Only the last call is compared, since the host also records contact updates in this list.
    EXPECT_EQ(aliceHost.calls.back(), "userinfo 2");
}

TEST_F(Conversation, StoredLinesReadOldestFirstAndOfflineLinesInTahomaBlack)
{
    tagMsgRecord newest;
    newest.fromid = 1;
    newest.toid = 2;
    newest.datetime = "2026-01-02 10:00:00";
    newest.message = PW2A(L"第二句");
    newest.fontface = "Tahoma";
    newest.fontsize = 9;
    tagMsgRecord oldest = newest;
    oldest.fromid = 2;
    oldest.toid = 1;
    oldest.datetime = "2026-01-01 09:00:00";
    oldest.message = PW2A(L"第一句");
    // Set before the windows open and given newest first, so the history has to reverse them to
    // read from top to bottom.
    aliceHost.recent = {newest, oldest};
    OpenBoth();
    const std::wstring text = HistoryText(alice);
    const std::size_t first = text.find(L"鲍勃对您说 2026-01-01 09:00:00");
    const std::size_t second = text.find(L"您对鲍勃说 2026-01-02 10:00:00");
    ASSERT_NE(first, std::wstring::npos) << WCS2UTF8(text);
    ASSERT_NE(second, std::wstring::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(text.find(L"第一句"), text.find(L"第二句"));
    EXPECT_NE(text.find(L"\n—\n"), std::wstring::npos);

    alice->ShowOfflineMessage(1767225600, WCS2UTF8(L"留言内容"));
    const std::wstring after = HistoryText(alice);
    const std::size_t at = after.find(L"留言内容");
    ASSERT_NE(after.find(L"鲍勃给您留言"), std::wstring::npos);
    ASSERT_NE(at, std::wstring::npos);
    wxRichTextAttr style;
    // The offset in the plain text serves as the position in the control. One past the start lies
    // inside the message, so the style read is that of the message and not of the heading above
    // it.
    ASSERT_TRUE(alice->GetHistory()->GetStyle(static_cast<long>(at) + 1, style));
    EXPECT_EQ(style.GetFontFaceName(), "Tahoma");
    EXPECT_EQ(style.GetFontSize(), 9);
    EXPECT_EQ(style.GetTextColour(), *wxBLACK);
    // A single row shows that the two lines loaded from the store were displayed without being
    // stored again.
    ASSERT_EQ(aliceHost.store.size(), 1u);
    EXPECT_EQ(aliceHost.store[0].from, 2u);
    EXPECT_EQ(aliceHost.store[0].text, PW2A(L"留言内容"));
    // The stored face differs from the one on screen: the line is shown in Tahoma but saved with
    // this font.
    EXPECT_EQ(aliceHost.store[0].face, PW2A(L"宋体"));
}

TEST_F(Conversation, ContextMenusOfferWhatApplies)
{
    OpenBoth();
    CMsgRichEditView* history = alice->GetHistory();
    history->AppendSystemLine(L"系统提示", L"hello");
    // The caller owns the built menu, hence the unique_ptr. Items are chosen at build time, so the
    // menu is built again after the selection changes.
    std::unique_ptr<wxMenu> menu(history->BuildMenu());
    EXPECT_NE(menu->FindItem(CMsgRichEditView::ID_SELECT_ALL), nullptr);
    EXPECT_EQ(menu->FindItem(CMsgRichEditView::ID_COPY), nullptr);
    EXPECT_NE(menu->FindItem(CMsgRichEditView::ID_CLEAR_ALL), nullptr);
    EXPECT_EQ(menu->FindItem(CMsgRichEditView::ID_SAVE_PICTURE), nullptr);
    history->DoCommand(CMsgRichEditView::ID_SELECT_ALL);
    menu.reset(history->BuildMenu());
    EXPECT_NE(menu->FindItem(CMsgRichEditView::ID_COPY), nullptr);
    history->DoCommand(CMsgRichEditView::ID_CLEAR_ALL);
    EXPECT_TRUE(history->GetValue().empty());
    // Clearing must leave the history read-only.
    EXPECT_FALSE(history->IsEditable());

    // The input offers cut and copy only with a selection.
    CMsgRichEdit* input = Input(alice);
    menu.reset(input->BuildMenu());
    EXPECT_EQ(menu->FindItem(CMsgRichEdit::ID_CUT), nullptr);
    input->InsertText(L"abc");
    input->SelectAll();
    menu.reset(input->BuildMenu());
    EXPECT_NE(menu->FindItem(CMsgRichEdit::ID_CUT), nullptr);
    EXPECT_NE(menu->FindItem(CMsgRichEdit::ID_COPY), nullptr);
}

TEST_F(Conversation, TheSendKeyChoiceSwapsReturnAndItsHint)
{
    OpenBoth();
    CDlgMsgEdit* pane = alice->GetInputPane();
    pane->SetSendWithEnter(false);
    EXPECT_EQ(pane->GetHintText(), CDlgMsgEdit::kCtrlEnterHint);
    CMsgRichEdit* input = Input(alice);
    input->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return input->HasFocus(); }));
    input->InsertText(L"line");
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    // There is no event to wait for when nothing should be sent, so settling gives a wrong send
    // the chance to show up before the store is checked.
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(bobHost.store.empty());
    EXPECT_NE(input->GetValue().ToStdWstring().find(L"line"), std::wstring::npos);
    sim.Char(WXK_RETURN, wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return !bobHost.store.empty(); }));
}

// A received file's link: a recording xdg-open first on the PATH shows
// what was asked of it.
TEST(ReceivedFiles, OpenedByTheDesktopAndProgramsOnlyByTheirFolder)
{
    CTempFolder dir;
    const std::string bin = dir.Path() + "/bin";
    std::filesystem::create_directories(bin);
    const std::string record = dir.Path() + "/opened.txt";
    {
        std::ofstream s(bin + "/xdg-open");
        // Writes each argument on its own line and appends, so both calls leave their mark in one
        // file.
        s << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record << "'\n";
    }
    // The file stream creates the script without execute permission, and it could not be started
    // from the PATH without it.
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string, because the pointer from getenv may not survive the setenv below.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    const std::string doc = dir.Path() + "/report.txt";
    std::ofstream(doc) << "plain words\n";
    const std::string script = dir.Path() + "/files/run.sh";
    std::filesystem::create_directories(dir.Path() + "/files");
    // Gets no execute permission here, so its name or its contents must be what marks it as a
    // program.
    std::ofstream(script) << "#!/bin/sh\necho hi\n";

    EXPECT_TRUE(OpenReceivedFile(FSPath2WCS(doc), L"/opt/qov/"));
    EXPECT_TRUE(OpenReceivedFile(FSPath2WCS(script), L"/opt/qov/"));
    // Reads the record afresh on each call; while the file does not exist yet, the list is empty.
    auto lines = [&] {
        std::ifstream in(record);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    };
    EXPECT_TRUE(WaitUntil([&] { return lines().size() == 2; }));
    const std::vector<std::string> got = lines();
    // Put back before the assertion below, which would leave the test on failure and keep the
    // changed PATH for later tests.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(got.size(), 2u);
    std::vector<std::string> want = {doc, dir.Path() + "/files"};
    // The two openers may write in either order, so both lists are sorted before they are
    // compared.
    std::sort(want.begin(), want.end());
    std::vector<std::string> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, want);
}

}  // namespace
