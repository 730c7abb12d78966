// The vodozad chat window on a real X server: the welcome notice, Return
// and Control+Return, the input limit, the emoticon picker, the colour and
// the list's menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "DlgChat.h"
#include "base/TextConv.h"
#include "uibase/ImageSelector.h"
#include "ui/AutoLockResource.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::WaitUntil;

// Registering at static initialisation puts the environment in place before the tests run. The
// variable exists for that side effect, and GoogleTest owns the object.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new kvtest::GuiEnvironment(kvtest::GuiOptions{"chat_display_tests", true, {}, {}}));

// Stands in for the host: it keeps every packet sent as text beside its addressee, and lets a test
// switch free discussion on and off through freeMode.
struct Host : IDlgChatNotify {
    std::map<std::uint32_t, std::wstring> names{{1001, L"alice"}, {1002, L"bob"}};
    bool freeMode = false;
    std::vector<std::pair<std::uint32_t, std::string>> sent;
    CImageList images{16};

    void SendChatPacket(std::uint32_t toUid, CCmdPacket& packet) override
    {
        // The packet is a local of CChatLogic::OnSend, so its text is copied here for checks made
        // after the call.
        sent.emplace_back(toUid, packet.GetString());
    }
    std::wstring GetMemberName(std::uint32_t uid) override { return names.count(uid) ? names[uid] : L""; }
    bool IsFreeChatMode() override { return freeMode; }
    CImageList* GetImageList() override
    {
        // The window asks while it is made: the module resources come from.
        if (!askedForImages) {
            // Only the first request is recorded. It comes from Create, while the factory's
            // resource guard is still in force.
            askedForImages = true;
            resourcesWhileMade = GetResourceHandle();
        }
        return &images;
    }
    bool askedForImages = false;
    void* resourcesWhileMade = nullptr;
};

// Makes the window through CreateDlgChat as a host would, then places it in the test frame's panel
// and shows it. Each test gets its own Host, room and window, so the packets and list text seen
// belong to that test alone.
class ChatWindow : public kvtest::FrameHost {
protected:
    ChatWindow() : FrameHost("chat") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        frame->SetClientSize(600, 420);
        room.vodozadid = 1;
        room.vodozadname = PW2A(L"研发周会");
        room.vodozadtitle = PW2A(L"每周研发例会");
        // The addresses of two separate chars serve as module handles, so a test can tell by
        // comparison which module was current.
        SetAppInstanceHandle(&program);
        SetResourceHandle(&callers);
        IDlgChat* made = CreateDlgChat(host, room);
        // Read before the handles are reset below, since it has to show what the factory left
        // behind.
        resourcesAfter = GetResourceHandle();
        SetResourceHandle(nullptr);
        SetAppInstanceHandle(nullptr);
        // Checked after the reset, so a failed creation does not leave handles pointing into this
        // fixture.
        ASSERT_NE(made, nullptr);
        chat = static_cast<CDlgChat*>(made);
        chat->Reparent(panel);
        // This is the size the window was laid out for, so the controls keep their designed
        // places.
        chat->OnResizedWnd(576, 400, true);
        ASSERT_TRUE(WaitUntil(kvtest::Settled()));
    }
    void TearDown() override
    {
        // The window ends through Release, as its destructor is private, and before the base
        // fixture takes the frame down. The pointer is null when SetUp stopped early.
        if (chat)
            chat->Release();
        FrameHost::TearDown();
    }
    std::wstring ListText() const { return chat->MessageList()->GetValue().ToStdWstring(); }
    void TypeInInput(const char* text)
    {
        chat->Input()->SetFocus();
        // Simulated keys go to whichever window has the focus, so typing must wait for it. A
        // failed assertion leaves just this helper, not the calling test.
        ASSERT_TRUE(WaitUntil([&] { return chat->Input()->HasFocus(); }));
        wxUIActionSimulator sim;
        sim.Text(text);
        ASSERT_TRUE(WaitUntil(kvtest::Settled()));
    }

    Host host;
    tagVodozadBaseItem room;
    CDlgChat* chat = nullptr;
    // The program's and the caller's modules for the resource guard.
    char program = 0, callers = 0;
    void* resourcesAfter = nullptr;
};

TEST_F(ChatWindow, IsMadeFromTheLibrarysOwnResourcesAndGivesTheCallersBack)
{
    ASSERT_TRUE(host.askedForImages);
    // Neither null nor the caller's nor the program's handle: what remains is the library's own.
    EXPECT_NE(host.resourcesWhileMade, nullptr);
    EXPECT_NE(host.resourcesWhileMade, &callers);
    EXPECT_NE(host.resourcesWhileMade, &program);
    EXPECT_EQ(resourcesAfter, &callers);
}

TEST_F(ChatWindow, OpensWithTheWelcomeNoticeAndEveryoneChosen)
{
    EXPECT_NE(ListText().find(L"欢迎参加研发周会会议\n会议主题：每周研发例会"), std::wstring::npos) << ListText();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // notice opens the list.
    EXPECT_EQ(ListText().rfind(L"系统提示 (", 0), 0u);
    EXPECT_TRUE(chat->MessageList()->IsEditable() == false);
    EXPECT_EQ(chat->Recipients()->GetCount(), 1u);
    EXPECT_EQ(chat->Recipients()->GetStringSelection(), L"所有人");
    EXPECT_EQ(chat->GetTMWndType(), 2);
    // These are the ids of the list, input, send button, addressees, colour button and emoticon
    // button.
    for (UINT id : {1001u, 1003u, 1004u, 1006u, 1007u, 1008u})
        EXPECT_NE(chat->FindWindow(static_cast<int>(id)), nullptr) << id;
}

TEST_F(ChatWindow, ReturnSendsControlReturnBreaksTheLineAndTypingStopsAt450)
{
    TypeInInput("hello");
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_CONTROL);
    // The Control key is held around the character, so that OnKeyDown sees ControlDown and breaks
    // the line instead of sending.
    sim.Char(WXK_RETURN, wxMOD_CONTROL);
    sim.KeyUp(WXK_CONTROL);
    ASSERT_TRUE(WaitUntil(kvtest::Settled()));
    TypeInInput("there");
    // The line break must not have sent anything; the plain Return below sends both lines as one
    // message.
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(chat->Input()->GetText(), L"hello\nthere");

    sim.Char(WXK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !host.sent.empty(); }));
    EXPECT_EQ(host.sent[0].first, 0u);
    EXPECT_NE(host.sent[0].second.find("<msg=hello\nthere>"), std::string::npos) << host.sent[0].second;
    EXPECT_EQ(chat->Input()->GetText(), L"");
    EXPECT_NE(ListText().find(L"您对所有人说 ("), std::wstring::npos);

    // From 448 characters, "a" and "b" fill places 449 and 450; OnChar then drops "c" and "d".
    chat->Input()->WriteText(std::wstring(448, L'x'));
    TypeInInput("abcd");
    EXPECT_EQ(chat->Input()->GetLastPosition(), 450);
    EXPECT_EQ(chat->Input()->GetText(), std::wstring(448, L'x') + L"ab");
}

TEST_F(ChatWindow, AReceivedLineShowsUnderTheSendersNameAndAPrivateOneNeedsFreeDiscussion)
{
    std::list<std::uint32_t> members{1001, 1002};
    chat->SetMembers(members);
    // Everyone plus the two members.
    EXPECT_EQ(chat->Recipients()->GetCount(), 3u);
    CCmdPacket packet;
    // No font attributes are given, so the format reads as empty and zero, and the text must still
    // show. Its tags are to appear as typed, not as bold.
    packet.PutAttrib("msg", "<b>hi</b>");
    packet.PutAttribUL("time", 0);
    chat->OnChatPacket(packet, 1001);
    EXPECT_NE(ListText().find(L"alice对您说 ("), std::wstring::npos);
    EXPECT_NE(ListText().find(L"<b>hi</b>"), std::wstring::npos);

    // Index 0 is everyone and 1 is alice, so 2 is bob with id 1002.
    chat->Recipients()->SetSelection(2);
    chat->Input()->WriteText(L"secret");
    chat->OnSend();
    // Free discussion is off: nothing reaches the host, the input is emptied all the same, and the
    // reason appears as a notice in the list.
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(chat->Input()->GetText(), L"");
    EXPECT_NE(ListText().find(L"会议没进入自由讨论模式，不支持私聊"), std::wstring::npos);
    host.freeMode = true;
    chat->Input()->WriteText(L"secret");
    chat->OnSend();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, 1002u);
    EXPECT_NE(ListText().find(L"您对bob说 ("), std::wstring::npos);
}

TEST_F(ChatWindow, PickerCell13InsertsItsEmoticon)
{
    chat->OnEmoticons();
    CImageSelector* picker = nullptr;
    // The predicate also stores the picker, which is found through Current because OnEmoticons
    // returns no pointer to it.
    ASSERT_TRUE(WaitUntil([&] { return (picker = CImageSelector::Current()) != nullptr && picker->IsShown(); }));
    ASSERT_TRUE(WaitUntil(kvtest::Settled()));
    const CRect cell = picker->CellRect(13);
    const wxPoint at = picker->ClientToScreen(wxPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    wxUIActionSimulator sim;
    // The pointer is moved and the window left to settle before the click, so the picker has
    // handled the move to cell 13 first.
    sim.MouseMove(at);
    ASSERT_TRUE(WaitUntil(kvtest::Settled()));
    sim.MouseClick();
    // The picker closes by itself once a cell is chosen.
    ASSERT_TRUE(WaitUntil([&] { return CImageSelector::Current() == nullptr; }));
    // The input's text yields the emoticon's code, although the control holds a single picture
    // object that carries the index 13.
    EXPECT_EQ(chat->Input()->GetText(), chat->Input()->GetEmotions()[13]);
    ASSERT_EQ(chat->Input()->GetObjects().size(), 1u);
    EXPECT_EQ(chat->Input()->GetObjects()[0].userValue, 13);
}

TEST_F(ChatWindow, AChosenColourKeepsFaceAndSizeAndDropsTheEffects)
{
    chat->Input()->SetMsgFormat(L"Courier New", 14, RGB(1, 2, 3), 1 | 4);  // bold, underline
    // Called directly, because OnColour would wait in a modal dialog.
    chat->ApplyColour(RGB(200, 10, 20));
    std::wstring face;
    int size = 0, colour = 0, flags = 0;
    chat->Input()->GetMsgFormat(face, size, colour, flags);
    EXPECT_EQ(face, L"Courier New");
    EXPECT_EQ(size, 14);
    EXPECT_EQ(static_cast<COLORREF>(colour), RGB(200, 10, 20));
    EXPECT_EQ(flags, 0);
    // What is typed next goes out in it.
    chat->Input()->WriteText(L"red");
    chat->OnSend();
    ASSERT_EQ(host.sent.size(), 1u);
    // The colour goes out as a decimal number with red in the low byte: 200 + 10 * 256 + 20 *
    // 65536 = 1313480. WriteChatMessage puts the face first, yet the expected text has fontcolor
    // before fontface, so the packet's text does not follow the order of writing.
    EXPECT_NE(host.sent[0].second.find("<fontcolor=" + std::to_string(RGB(200, 10, 20)) + "><fontface=Courier New>"),
              std::string::npos)
        << host.sent[0].second;
    EXPECT_NE(host.sent[0].second.find("<fontflag=0><fontsize=14>"), std::string::npos);
}

TEST_F(ChatWindow, TheListMenuCopiesOnlyASelectionSavesPlainTextAndClears)
{
    CRichEditList* list = chat->MessageList();
    // The emoticon code stands between two spaces, which lets the saved file show exactly what the
    // picture leaves behind.
    list->AppendSent(L"所有人", L"看 /:) 这里", CChatFormat{L"Tahoma", 9, 0, 0}, 0);
    {
        std::unique_ptr<wxMenu> menu(list->BuildMenu());
        EXPECT_FALSE(menu->IsEnabled(CRichEditList::ID_COPY));
        EXPECT_TRUE(menu->IsEnabled(CRichEditList::ID_SAVE_TEXT));
    }
    list->DoCommand(CRichEditList::ID_SELECT_ALL);
    {
        // The menu is built anew because the copy item reflects the selection at the moment of
        // building.
        std::unique_ptr<wxMenu> menu(list->BuildMenu());
        EXPECT_TRUE(menu->IsEnabled(CRichEditList::ID_COPY));
    }

    // Into a folder named in Chinese, as the file system names it; a folder
    // that is not there fails.
    std::string root = (std::filesystem::temp_directory_path() / "kv_chat_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and root then holds the real folder name.
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    const std::string folder = root + "/聊天记录";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/会议.txt";
    ASSERT_TRUE(list->SaveAsText(FSPath2WCS(file)));
    // The folder in this path was not created, so opening the file fails and false comes back.
    EXPECT_FALSE(list->SaveAsText(FSPath2WCS(root + "/没有/会议.txt")));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes are already in memory, so the folder can go before they are checked.
    std::filesystem::remove_all(root);
    // GBK, the emoticon leaving nothing.
    EXPECT_NE(bytes.find("\xCF\xB5\xCD\xB3\xCC\xE1\xCA\xBE"), std::string::npos);
    // Both spaces around the emoticon remain, with nothing between them.
    EXPECT_NE(bytes.find(PW2A(L"看  这里")), std::string::npos);
    EXPECT_EQ(bytes.find("/:)"), std::string::npos);

    list->DoCommand(CRichEditList::ID_CLEAR);
    EXPECT_EQ(list->GetLastPosition(), 0);
    // Clearing works although the list is read-only, and it must leave the list read-only with
    // nothing to undo.
    EXPECT_FALSE(list->IsEditable());
    EXPECT_FALSE(list->CanUndo());
}

}  // namespace

// Entries are added to the end of the list with positions and a layout of
// their own: they must be those the control gives them when it counts and
// lays out the whole buffer again.
TEST_F(ChatWindow, AppendedEntriesHoldThePositionsAndLayoutOfAWholeRecount)
{
    CRichEditList* list = chat->MessageList();
    const CChatFormat format{L"宋体", 12, 0x000000C0, 0};
    // The three entries cover an emoticon, a web address, a body of two paragraphs and an empty
    // caption, so that positions are compared over mixed content.
    list->AppendReceived(L"alice", 0, L"第一行 /:) http://example.test/a 结束", format);
    list->AppendSent(L"bob", L"第二行\n两段", format, 0);
    list->AppendNotice(L"", L"通知", 0);
    ASSERT_TRUE(WaitUntil(kvtest::Settled()));

    // The character range, place and size of one paragraph. The defaulted comparison lets whole
    // vectors be checked at once.
    struct Placed {
        long start, end;
        wxPoint position;
        wxSize size;
        bool operator==(const Placed&) const = default;
    };
    const auto placed = [&] {
        std::vector<Placed> out;
        for (auto node = list->GetBuffer().GetChildren().GetFirst(); node; node = node->GetNext()) {
            wxRichTextObject* p = node->GetData();
            out.push_back({p->GetRange().GetStart(), p->GetRange().GetEnd(), p->GetPosition(), p->GetCachedSize()});
        }
        return out;
    };
    // Taken before the recount, as these are the values the appending itself produced.
    const std::vector<Placed> appended = placed();
    const wxSize extent = list->GetBuffer().GetCachedSize();
    const long last = list->GetLastPosition();
    const std::wstring text = ListText();
    // The ranges are counted afresh and the cached layout is marked stale before LayoutContent
    // runs; without that, the old values could be compared with themselves.
    list->GetBuffer().UpdateRanges();
    list->GetBuffer().Invalidate(wxRICHTEXT_ALL);
    list->LayoutContent();
    EXPECT_EQ(placed(), appended);
    EXPECT_EQ(list->GetBuffer().GetCachedSize(), extent);
    EXPECT_EQ(list->GetLastPosition(), last);
    EXPECT_EQ(ListText(), text);
    EXPECT_NE(text.find(L"第一行 "), std::wstring::npos);
    // The break inside the message stays, and another one closes the entry.
    EXPECT_NE(text.find(L"第二行\n两段\n"), std::wstring::npos);
    // The next entry starts on a line of its own, after the last.
    EXPECT_EQ(text.substr(text.size() - 3), L"通知\n");
    // Appending leaves the insertion point at the end of the list.
    EXPECT_EQ(list->GetInsertionPoint(), last);
}
