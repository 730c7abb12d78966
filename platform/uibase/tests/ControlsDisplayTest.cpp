// The controls the session and collaboration windows draw with, on a real X
// server: each driven with the mouse and keys the way its callers rely on.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "uitest/DisplayTest.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "TempFolder.h"
#include "base/TextConv.h"
#include "ui/Screenshot.h"
#include "ui/WxThreadLoop.h"
#include "uibase/ButtonST.h"
#include "uibase/EditEx.h"
#include "uibase/ImageSelector.h"
#include "uibase/Label.h"
#include "uibase/LineMenu.h"
#include "uibase/MacSliderCtrl.h"
#include "uibase/MeSlider.h"
#include "uibase/MsnSliderCtrl.h"
#include "uibase/PictureEx.h"
#include "uibase/ProgressCtrlX.h"
#include "uibase/RichEditCtrlEx.h"
#include "uibase/WBButton.h"
#include "uibase/WindowMessage.h"

namespace fs = std::filesystem;
using namespace kvtest;

namespace {

// GoogleTest owns the environment and runs its set-up before the first test. The constant is there
// so that the registration happens during static initialisation, ahead of the test run.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"uibase_controls_display_tests", true, [] { EnsureImageHandlers(); }, {}}));

// Shared ground for the display tests: controls are created as children of a parent window, which
// deletes them with itself, and are judged by how they answer the pointer and by the pixels on the
// screen.
class Controls : public FrameHost {
protected:
    Controls() : FrameHost("uibase controls") {}

    // Takes screen coordinates. The wait between move and click lets the control handle the
    // pointer's arrival, hover included, before the button goes down.
    static void ClickAt(CPoint screen)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(screen.x, screen.y);
        EXPECT_TRUE(WaitUntil(Settled()));
        sim.MouseClick();
    }
    // The colour the screen shows at a point of a window.
    static COLORREF PixelOf(wxWindow* w, CPoint client)
    {
        // Grabs one pixel from the screen instead of asking the control, so the result is what was
        // really painted. CLR_NONE stands for a failed grab. Painting follows later than the
        // change that causes it, so a check right after a change polls this inside WaitUntil.
        const wxPoint s = w->ClientToScreen(wxPoint(client.x, client.y));
        const wxImage shot = GrabScreen(CRect(s.x, s.y, s.x + 1, s.y + 1));
        return shot.IsOk() ? RGB(shot.GetRed(0, 0), shot.GetGreen(0, 0), shot.GetBlue(0, 0)) : CLR_NONE;
    }
    // Compares channel by channel: with the default tolerance (200, 0, 0) matches (192, 8, 0),
    // while (191, 0, 0) fails by one.
    static bool Near(COLORREF a, COLORREF b, int tolerance = 8)
    {
        return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
               std::abs(GetGValue(a) - GetGValue(b)) <= tolerance && std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
    }
    static wxImage Solid(int w, int h, COLORREF c)
    {
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), static_cast<unsigned char>(GetRValue(c)),
                     static_cast<unsigned char>(GetGValue(c)), static_cast<unsigned char>(GetBValue(c)));
        return image;
    }
};

// --- rich edit ---

class RichEdit : public Controls {
protected:
    void SetUp() override
    {
        Controls::SetUp();
        ASSERT_TRUE(LoadEmotionImages(emotions)) << "the emoticon strip is drawn at build time";
        history = new CRichEditCtrlEx(panel, 29001, CRect(CPoint(10, 10), CSize(420, 260)), true);
        history->SetMsgFormat(L"Tahoma", 9, RGB(0, 0, 0), 0);
        history->SetImage(emotions);
        history->AutoURLDetect(true);
        panel->Bind(EVT_RICHEDIT_LINK, [this](CRichEditLinkEvent& ev) {
            clicks.push_back({ev.GetId(), ev.GetCode(), *ev.GetLink()});
        });
        frame->Show();
        ASSERT_TRUE(WaitUntil([&] { return history->IsShownOnScreen(); }));
    }

    // A point of the control over the character at pos, found by asking
    // the control itself; the screen point to click.
    CPoint ScreenPointOf(long pos)
    {
        // Hit testing works on laid-out text, so pending changes are laid out first. The client
        // area is then probed every two pixels, row by row, and the first point on the wanted
        // character wins; the result is two pixels further right, to step off the character's left
        // edge. If nothing matches, the test is marked as failed and the caller gets (0, 0).
        history->LayoutContent();
        const wxSize sz = history->GetClientSize();
        for (int y = 2; y < sz.y; y += 2)
            for (int x = 2; x < sz.x; x += 2) {
                long hit = -1;
                const wxTextCtrlHitTestResult r = history->HitTest(wxPoint(x, y), &hit);
                if (r == wxTE_HT_ON_TEXT && hit == pos) {
                    const wxPoint s = history->ClientToScreen(wxPoint(x + 2, y));
                    return CPoint(s.x, s.y);
                }
            }
        ADD_FAILURE() << "no point shows position " << pos;
        return CPoint(0, 0);
    }
    // Gives an index into GetText(), which callers use as a position in the control. The two agree
    // as long as each earlier character takes one position; an emoticon code in front could shift
    // them. A word that is absent gives -1.
    long LastPositionOf(const std::wstring& word) const
    {
        const std::wstring text = history->GetText();
        return static_cast<long>(text.rfind(word));
    }

    // One link event as it arrived. The link is kept by value because the event is gone by the
    // time the test looks at it.
    struct Click {
        int id;
        int code;
        CAskLink link;
    };
    CImageList emotions{kEmotionSize};
    CRichEditCtrlEx* history = nullptr;
    std::vector<Click> clicks;
};

// Follows one file offer from its links to its closing. Ask 22 gets the items 1 to 3 for accept,
// reject and save-as, and a click on item 1 arrives as code 221. The parameter 3000000001 is above
// 2147483647, so it would change if it passed through a signed 32-bit value on its way.
TEST_F(RichEdit, AcceptLinkOfAFileOfferSendsTwoTwentyOneWithItsParameterAndNothingOnceClosed)
{
    history->AppendMsg(L"你好", L"宋体", 9, RGB(0, 0, 0), 0);
    history->SetInsertionPointEnd();
    const std::wstring text = L"对方向您发送文件\"接受.doc(1.00KB)\"。\n您是要接受还是拒绝，或者另存为。\n—\n";
    const std::wstring words[] = {L"接受", L"拒绝", L"另存为"};
    for (UINT i = 0; i < 3; ++i)
        history->ReplaceToLink(CFM_COLOR, 0, 0x545454, text, words[i], 22, i + 1, 3000000001u);
    ASSERT_TRUE(history->FindAsk(22, nullptr, 0));

    // The text holds this word twice, first in the file name and then in the prompt, and the later
    // one is the link. Adding 1 aims at the word's second character.
    ClickAt(ScreenPointOf(LastPositionOf(L"接受") + 1));
    ASSERT_TRUE(WaitUntil([&] { return clicks.size() == 1; }));
    EXPECT_EQ(clicks[0].id, 29001);
    EXPECT_EQ(clicks[0].code, 221);
    EXPECT_EQ(clicks[0].link.param, 3000000001u);
    EXPECT_EQ(clicks[0].link.linkText, L"接受");
    // The word inside the file name is no link.
    ClickAt(ScreenPointOf(static_cast<long>(history->GetText().find(L"接受")) + 1));
    // A click that must send nothing leaves no event to wait for, so the queue is drained before
    // the count is compared.
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(clicks.size(), 1u);

    // The view closes the offer: its words are plain, clicks send nothing.
    for (UINT i = 0; i < 3; ++i)
        history->ReplaceToNoLink(0, 0, 0x545454, words[i], words[i], 22, i + 1, 3000000001u);
    history->ReplaceToNoLink(0, 0, 0, L"", L"", 22, 1, 3000000001u);
    EXPECT_FALSE(history->FindAsk(22, nullptr, 0));
    ClickAt(ScreenPointOf(LastPositionOf(L"接受") + 1));
    ClickAt(ScreenPointOf(LastPositionOf(L"拒绝") + 1));
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(clicks.size(), 1u);
    wxRichTextAttr style;
    ASSERT_TRUE(history->GetStyle(LastPositionOf(L"接受"), style));
    EXPECT_FALSE(style.HasURL());
    EXPECT_EQ(FromWx(style.GetTextColour()), 0x545454u);
}

TEST_F(RichEdit, EmoticonCodesBecomeObjectsAndComeBackAsCodes)
{
    const std::vector<std::wstring>& codes = history->GetEmotions();
    // The chosen codes are the first, one in between and the last of the sixty. The "/x" before
    // the last code is not a code itself and has to stay text, which is why three objects are
    // expected.
    history->AppendMsg(L"a" + codes[0] + L"b" + codes[13] + L"c/x" + codes[59], L"Tahoma", 10, RGB(0, 0, 0), 0);
    const std::vector<CRichObject> objects = history->GetObjects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].userValue, 0);
    EXPECT_EQ(objects[1].userValue, 13);
    EXPECT_EQ(objects[2].userValue, 59);
    EXPECT_EQ(history->GetText(), L"a" + codes[0] + L"b" + codes[13] + L"c/x" + codes[59] + L"\n");
    // The object shows the image of its index.
    wxImage shown;
    ASSERT_TRUE(history->GetObjectImage(1, shown));
    const wxImage* expected = emotions.GetImage(13);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(CompareImages(shown, *expected).badFraction, 0.0);

    // An input: emoticons and pictures inserted at the caret.
    auto* input = new CRichEditCtrlEx(panel, 1003, CRect(CPoint(10, 280), CSize(420, 60)));
    input->SetImage(emotions);
    input->InsertText(L"看");
    input->InsertEmotion(13);
    wxImage picture(3, 2);
    picture.SetRGB(wxRect(0, 0, 3, 2), 10, 200, 30);
    ASSERT_TRUE(input->InsertPicture(picture));
    EXPECT_EQ(input->GetText(), L"看" + codes[13] + kPicturePlaceholder);
    const std::vector<CRichObject> inputObjects = input->GetObjects();
    ASSERT_EQ(inputObjects.size(), 2u);
    EXPECT_EQ(inputObjects[0].position, 1);
    EXPECT_EQ(inputObjects[1].userValue, kPictureUserValue);
    wxImage back;
    // The argument counts objects, not text positions: object 0 is the emoticon, object 1 the
    // picture. Reading its last pixel, (2, 1), shows that both size and colours came through.
    ASSERT_TRUE(input->GetObjectImage(1, back));
    EXPECT_EQ(back.GetWidth(), 3);
    EXPECT_EQ(back.GetRed(2, 1), 10);
    EXPECT_EQ(back.GetGreen(2, 1), 200);
    // Without an image list an emoticon stays its code.
    auto* bare = new CRichEditCtrlEx(panel, 1004, CRect(CPoint(10, 350), CSize(100, 30)));
    bare->InsertEmotion(2);
    EXPECT_EQ(bare->GetText(), codes[2]);
    EXPECT_TRUE(bare->GetObjects().empty());
    // Valid indexes end at 59, so 60 inserts nothing and the text keeps the single code from
    // before.
    bare->InsertEmotion(60);
    EXPECT_EQ(bare->GetText(), codes[2]);
}

TEST_F(RichEdit, FormatOfOneControlAppendedToAnotherKeepsFaceSizeColourAndEffects)
{
    auto* input = new CRichEditCtrlEx(panel, 1003, CRect(CPoint(10, 280), CSize(420, 60)));
    struct Case {
        std::wstring face;
        int size;
        COLORREF colour;
        int flags;
    } cases[] = {
        {L"宋体", 12, RGB(0x12, 0x34, 0x56), MSG_BOLD | MSG_UNDERLINE},
        {L"Tahoma", 9, RGB(255, 0, 0), MSG_ITALIC | MSG_STRIKEOUT},
        {L"黑体", 20, RGB(0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        input->SetMsgFormat(c.face, c.size, c.colour, c.flags);
        std::wstring face;
        int size = 0, colour = 0, flags = 0;
        input->GetMsgFormat(face, size, colour, flags);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(static_cast<COLORREF>(colour), c.colour);
        EXPECT_EQ(flags, c.flags);

        // The entry is written with the values read back from the input, not with those of the
        // case, so a loss in either control shows in the style checked below.
        history->AppendMsg(L"正文", face, size, static_cast<COLORREF>(colour), flags);
        const long at = LastPositionOf(L"正文");
        wxRichTextAttr style;
        ASSERT_TRUE(history->GetStyle(at, style));
        EXPECT_EQ(style.GetFontFaceName().ToStdWstring(), c.face);
        EXPECT_EQ(style.GetFontSize(), c.size);
        EXPECT_EQ(FromWx(style.GetTextColour()), c.colour);
        EXPECT_EQ(style.GetFontWeight() == wxFONTWEIGHT_BOLD, (c.flags & MSG_BOLD) != 0);
        EXPECT_EQ(style.GetFontStyle() == wxFONTSTYLE_ITALIC, (c.flags & MSG_ITALIC) != 0);
        EXPECT_EQ(style.GetFontUnderlined(), (c.flags & MSG_UNDERLINE) != 0);
        EXPECT_EQ((style.GetTextEffects() & wxTEXT_ATTR_EFFECT_STRIKETHROUGH) != 0, (c.flags & MSG_STRIKEOUT) != 0);
    }
    // Out-of-range sizes show within 6 to 72 points; effect bits above 3 are ignored.
    history->AppendMsg(L"巨大", L"Tahoma", 500, 0, 16);
    wxRichTextAttr style;
    ASSERT_TRUE(history->GetStyle(LastPositionOf(L"巨大"), style));
    EXPECT_EQ(style.GetFontSize(), 72);
    EXPECT_NE(style.GetFontWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(RichEdit, DetectedAddressOpensWithXdgOpenAsOneArgument)
{
    // A script named xdg-open in a folder put first in PATH takes the place of the desktop's
    // opener and records what it is given.
    CTempFolder bin;
    const std::string record = bin.Path() + "/opened";
    const std::string script = bin.Path() + "/xdg-open";
    // The script writes its argument count and first argument. The temporary stream closes at the
    // end of this statement, so the file is complete before it is made executable and run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record << "'\n";
    ::chmod(script.c_str(), 0755);
    const std::string path = bin.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);

    // The address contains & and $(x), which a shell would act on; getting them back unchanged
    // with a count of 1 shows that they went through as one plain argument. The semicolon after it
    // is not part of the address.
    history->AppendMsg(L"看 https://example.org/a?b=1&c=$(x); 这里", L"Tahoma", 9, 0, 0);
    ClickAt(ScreenPointOf(LastPositionOf(L"example") + 2));
    // The shell creates the output file before printf fills it, so existence alone is not enough.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(record) && fs::file_size(record) > 0; }, 5000));
    std::ifstream in(record);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "1|https://example.org/a?b=1&c=$(x)");
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RichEdit, ClearAllTextEmptiesTextLinksAndUndo)
{
    history->AppendMsg(L"一行", L"Tahoma", 9, 0, 0);
    history->ReplaceToLink(CFM_COLOR, 0, 0x545454, L"您邀请对方进行视频电话。\n请等待回应或取消视频电话的邀请。\n—\n",
                           L"取消", 11, 1, 0);
    ASSERT_TRUE(history->FindAsk(11, nullptr, 0));
    // Clearing must remove content, ask links and undo steps, but keep the message format given in
    // SetUp and leave the control read-only.
    history->ClearAllText();
    EXPECT_EQ(history->GetText(), L"");
    EXPECT_FALSE(history->FindAsk(11, nullptr, 0));
    EXPECT_FALSE(history->CanUndo());
    EXPECT_FALSE(history->IsEditable());
    std::wstring face;
    int size = 0, colour = 0, flags = 0;
    history->GetMsgFormat(face, size, colour, flags);
    EXPECT_EQ(face, L"Tahoma");
    EXPECT_EQ(size, 9);
}

// Entries appended with positions and a layout of their own, before and
// after text the control inserts itself (an ask link), must hold those the
// control gives them when it counts and lays out the whole buffer again;
// the text, objects, addresses and ask links are those of plain appends.
TEST_F(RichEdit, AppendedEntriesHoldThePositionsAndLayoutOfAWholeRecount)
{
    const std::vector<std::wstring>& codes = history->GetEmotions();
    const auto entry = [&](const std::wstring& text) {
        history->AppendEntry([&](CRichEditCtrlEx& e) { e.AppendMsg(text, L"宋体", 12, RGB(192, 0, 0), MSG_BOLD); });
    };
    entry(L"第一行 " + codes[13] + L" http://example.test/a 结束");
    entry(L"第二行\n两段");
    history->ReplaceToLink(CFM_COLOR, 0, 0x545454, L"您邀请对方进行视频电话。\n请等待回应或取消视频电话的邀请。\n",
                           L"取消", 11, 1, 0);
    entry(L"链接之后");
    ASSERT_TRUE(WaitUntil(Settled()));
    // Forty rows are more than the 260-pixel view can hold, so the checks that the end is visible
    // and position 0 is not have something to prove. The index stays below 60, so each row gets
    // its own code.
    for (int i = 0; i < 40; ++i)
        entry(L"行 " + std::to_wstring(i) + L" " + codes[i % 60]);
    ASSERT_TRUE(WaitUntil(Settled()));

    // One top-level object of the buffer: its text range, and where and how large it was laid out.
    // The defaulted comparison lets whole lists be compared at once.
    struct Placed {
        long start, end;
        wxPoint position;
        wxSize size;
        bool operator==(const Placed&) const = default;
    };
    const auto placed = [&] {
        std::vector<Placed> out;
        for (auto node = history->GetBuffer().GetChildren().GetFirst(); node; node = node->GetNext()) {
            wxRichTextObject* p = node->GetData();
            out.push_back({p->GetRange().GetStart(), p->GetRange().GetEnd(), p->GetPosition(), p->GetCachedSize()});
        }
        return out;
    };
    const std::vector<Placed> appended = placed();
    const wxSize extent = history->GetBuffer().GetCachedSize();
    const long last = history->GetLastPosition();
    const std::wstring text = history->GetText();
    EXPECT_EQ(history->GetInsertionPoint(), last);
    // The view shows the end.
    EXPECT_TRUE(history->IsPositionVisible(last - 1));
    EXPECT_FALSE(history->IsPositionVisible(0));

    // Forces the full recount: ranges are numbered anew from the start, the cached layout of the
    // whole buffer is marked stale, and the layout runs again. An entry appended with a wrong
    // position or size would now differ from the values taken above.
    history->GetBuffer().UpdateRanges();
    history->GetBuffer().Invalidate(wxRICHTEXT_ALL);
    history->LayoutContent();
    EXPECT_EQ(placed(), appended);
    EXPECT_EQ(history->GetBuffer().GetCachedSize(), extent);
    EXPECT_EQ(history->GetLastPosition(), last);
    EXPECT_EQ(history->GetText(), text);
    const std::wstring first = L"第一行 " + codes[13] + L" http://example.test/a 结束\n第二行\n两段\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_NE(text.find(L"取消视频电话的邀请。\n链接之后\n行 0 "), std::wstring::npos) << text;
    const std::wstring end = L"行 39 " + codes[39] + L"\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // One emoticon in the first entry plus one in each of the forty rows.
    EXPECT_EQ(history->GetObjects().size(), 41u);
    EXPECT_TRUE(history->FindAsk(11, nullptr, 0));
    // The address of the first entry is a link.
    const long url = static_cast<long>(text.find(L"http://"));
    // The index comes from text in which the emoticon before the address is spelled out as its
    // code, while the control holds it as one object. It can therefore lie further right than the
    // real position, and still has to land inside the 21-character address.
    wxRichTextAttr style;
    ASSERT_TRUE(history->GetStyle(url + 3, style));
    EXPECT_EQ(style.GetURL(), wxS("http://example.test/a"));
    EXPECT_EQ(style.GetFontSize(), 12);
}

// --- emoticon picker ---

TEST_F(Controls, PickerCellThirteenSendsTenThousandThirteenAndClosesEscapeSendsNothing)
{
    CImageList emotions(kEmotionSize);
    ASSERT_TRUE(LoadEmotionImages(emotions));
    ASSERT_EQ(emotions.GetImageCount(), kEmotionCount);
    std::vector<int> commands;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& ev) { commands.push_back(ev.GetId()); });
    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return frame->IsShownOnScreen(); }));
    const wxPoint origin = frame->ClientToScreen(wxPoint(20, 20));

    // The pointer from new is not kept: the picker is reached through Current(), which turns null
    // once the picker has closed, and that is how the test sees it close.
    new CImageSelector(emotions, GetEmotionCodes(), origin.x, origin.y, 10, frame);
    CImageSelector* picker = CImageSelector::Current();
    ASSERT_NE(picker, nullptr);
    // Being shown does not mean being painted. The wait also needs the yellow of the first
    // emoticon at the middle of its 26-pixel cell.
    ASSERT_TRUE(WaitUntil(
        [&] { return picker->IsShownOnScreen() && Near(PixelOf(picker, CPoint(13, 13)), RGB(255, 214, 64)); }));
    // Ten columns of 26 pixels make 260, and sixty emoticons fill six rows, 6 * 26 = 156.
    EXPECT_EQ(picker->GetClientSize(), wxSize(260, 156));
    const CRect cell = picker->CellRect(13);
    EXPECT_EQ(picker->CellAt(CPoint(cell.left + 5, cell.top + 5)), 13);
    const wxPoint at = picker->ClientToScreen(wxPoint(cell.left + 13, cell.top + 13));
    ClickAt(CPoint(at.x, at.y));
    ASSERT_TRUE(WaitUntil([&] { return !commands.empty(); }));
    // Commands count from 10000, so cell 13 sends 10013.
    EXPECT_EQ(commands, std::vector<int>{10013});
    EXPECT_TRUE(WaitUntil([] { return CImageSelector::Current() == nullptr; }));

    new CImageSelector(emotions, GetEmotionCodes(), origin.x, origin.y, 10, frame);
    picker = CImageSelector::Current();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] { return picker->IsShownOnScreen() && Near(PixelOf(picker, CPoint(13, 13)), RGB(255, 214, 64)); }));
    // The key as the picker's window gets it (X keys follow the focus,
    // which a display without a window manager does not move).
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    esc.SetEventObject(picker);
    picker->GetEventHandler()->ProcessEvent(esc);

    EXPECT_TRUE(WaitUntil([] { return CImageSelector::Current() == nullptr; }));

    // A click elsewhere closes it without a command too.
    new CImageSelector(emotions, GetEmotionCodes(), origin.x, origin.y, 10, frame);
    picker = CImageSelector::Current();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] { return picker->IsShownOnScreen() && Near(PixelOf(picker, CPoint(13, 13)), RGB(255, 214, 64)); }));
    // The client area is 260 by 156, so (300, 200) lies beyond both edges.
    const wxPoint outside = picker->ClientToScreen(wxPoint(300, 200));
    ClickAt(CPoint(outside.x, outside.y));
    EXPECT_TRUE(WaitUntil([] { return CImageSelector::Current() == nullptr; }));
    ASSERT_TRUE(WaitUntil(Settled()));
    // Still the one command from the first picker: neither Escape nor the outside click added
    // another.
    EXPECT_EQ(commands, std::vector<int>{10013});
}

// --- buttons, label, menu ---

TEST_F(Controls, ButtonSTLightsItsHoverBackgroundSwapsIconsAndLooksPressedWhenChecked)
{
    auto* button = new CButtonST(panel, 1616, L"", CRect(CPoint(20, 20), CSize(40, 40)));
    // The first icon, green, is for hover and checked, the second, red, for the rest state. Drawn
    // in the middle of a 40-pixel button, a 16-pixel icon covers 12 to 27, so (20, 20) reads the
    // icon while (3, 3) and (4, 4) read the face.
    button->SetIcon(Solid(16, 16, RGB(0, 200, 0)), Solid(16, 16, RGB(200, 0, 0)));
    const COLORREF face = button->GetColor(CButtonST::BTNST_COLOR_BK_IN);
    // The offset is added to each channel and stops at 255: 240 + 30 gives 255.
    ASSERT_TRUE(button->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30));
    EXPECT_EQ(button->GetColor(CButtonST::BTNST_COLOR_BK_IN),
              RGB(std::min(255, GetRValue(face) + 30), std::min(255, GetGValue(face) + 30),
                  std::min(255, GetBValue(face) + 30)));
    EXPECT_FALSE(button->OffsetColor(6, 30));
    button->CreateToolTip(L"增加页", 100);
    int clicks = 0;
    panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& ev) { clicks += ev.GetId() == 1616; });
    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return button->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    // Away from it: the "out" icon on the normal face.
    EXPECT_TRUE(Near(PixelOf(button, CPoint(20, 20)), RGB(200, 0, 0)));
    EXPECT_TRUE(Near(PixelOf(button, CPoint(3, 3)), button->GetColor(CButtonST::BTNST_COLOR_BK_OUT)));

    wxUIActionSimulator sim;
    const wxPoint inside = button->ClientToScreen(wxPoint(5, 5));
    sim.MouseMove(inside);
    ASSERT_TRUE(WaitUntil([&] { return button->IsHovering(); }));
    ASSERT_TRUE(WaitUntil([&] { return Near(PixelOf(button, CPoint(20, 20)), RGB(0, 200, 0)); }));
    EXPECT_TRUE(Near(PixelOf(button, CPoint(4, 4)), button->GetColor(CButtonST::BTNST_COLOR_BK_IN)));
    sim.MouseClick();
    ASSERT_TRUE(WaitUntil([&] { return clicks == 1; }));
    EXPECT_FALSE(button->GetCheck()) << "a click does not check it";
    // The press's grab ends with crossing events of its own: they come
    // before the pointer leaves, not after.
    ASSERT_TRUE(WaitUntil(Settled()));

    // Checked, away from the mouse: the hover face and the "in" icon, sunk.
    sim.MouseMove(button->ClientToScreen(wxPoint(200, 200)));
    ASSERT_TRUE(WaitUntil([&] { return !button->IsHovering(); }));
    button->SetCheck(true);
    ASSERT_TRUE(WaitUntil([&] { return Near(PixelOf(button, CPoint(21, 21)), RGB(0, 200, 0)); }));
    EXPECT_TRUE(Near(PixelOf(button, CPoint(4, 4)), button->GetColor(CButtonST::BTNST_COLOR_BK_IN)));
    EXPECT_TRUE(button->GetCheck());

    // Transparent: the parent's colour around the icon.
    button->SetCheck(false);
    panel->SetBackgroundColour(wxColour(10, 20, 30));
    button->DrawTransparent();
    panel->Refresh();
    EXPECT_TRUE(WaitUntil([&] { return Near(PixelOf(button, CPoint(3, 3)), RGB(10, 20, 30)); }));
}

TEST_F(Controls, LabelPaintsItsColourAndClicksOnlyAsALink)
{
    auto* swatch = new CLabel(panel, 1589, L"", CRect(CPoint(20, 20), CSize(12, 12)));
    // COLORREF keeps red in the lowest byte, so 0x0000FF paints red and 0xFF0000 blue, as the
    // pixel checks below expect.
    swatch->SetBkColor(0x0000FF);
    auto* plain = new CLabel(panel, 1590, L"", CRect(CPoint(40, 20), CSize(12, 12)));
    plain->SetBkColor(0xFF0000);
    swatch->SetLink(true).SetLinkCursor(wxCursor(wxCURSOR_HAND));
    std::vector<int> clicked;
    panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& ev) { clicked.push_back(ev.GetId()); });
    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return swatch->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil([&] { return Near(PixelOf(swatch, CPoint(6, 6)), RGB(255, 0, 0)); }));
    EXPECT_TRUE(Near(PixelOf(plain, CPoint(6, 6)), RGB(0, 0, 255)));
    EXPECT_TRUE(swatch->GetCursor().IsOk());
    const wxPoint a = swatch->ClientToScreen(wxPoint(6, 6));
    ClickAt(CPoint(a.x, a.y));
    ASSERT_TRUE(WaitUntil([&] { return !clicked.empty(); }));
    const wxPoint b = plain->ClientToScreen(wxPoint(6, 6));
    ClickAt(CPoint(b.x, b.y));
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(clicked, std::vector<int>{1589});
}

TEST_F(Controls, LineMenuOffersTheWidthsAndGivesTheChosenOneOrZero)
{
    const std::unique_ptr<wxMenu> menu = CLineMenu::BuildMenu(9, 3);
    ASSERT_EQ(menu->GetMenuItemCount(), 9u);
    for (int w = 1; w <= 9; ++w)
        EXPECT_EQ(menu->IsChecked(CLineMenu::CommandOfWidth(w)), w == 3) << w;

    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return frame->IsShownOnScreen(); }));
    // Keys typed into the open menu: down to the fourth item and Return.
    wxTimer keys;
    int step = 0;
    // PopupMenu does not return until the menu closes, so the keys have to come from a timer that
    // fires while it is open. Steps 0 to 3 send Down, which moves from no selection to the fourth
    // item, and step 4 sends Return and stops the timer.
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator sim;
        sim.Char(step < 4 ? WXK_DOWN : WXK_RETURN);
        if (++step > 4)
            keys.Stop();
    });
    keys.Start(150);
    EXPECT_EQ(CLineMenu::PopupMenu(panel, 9, 3), 4);
    keys.Stop();

    wxTimer escape;
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator sim;
        sim.Char(WXK_ESCAPE);
    });
    escape.StartOnce(300);
    EXPECT_EQ(CLineMenu::PopupMenu(panel, 9, 3), 0);
    // No timer is left to close a menu here, so with a null parent the call must return 0 on its
    // own.
    EXPECT_EQ(CLineMenu::PopupMenu(nullptr, 9, 3), 0);
}

// --- edit, progress, sliders, picture buttons, pictures ---

TEST_F(Controls, EditExTakesFontAndColourAndGrowsToItsText)
{
    auto* edit = new CEditEx(panel, 9100, CRect(CPoint(20, 20), CSize(30, 20)));
    CFontSpec font;
    font.face = L"Tahoma";
    font.pixelHeight = 13;
    font.weight = 700;
    edit->setFont(font);
    edit->textColor(RGB(200, 0, 0));
    EXPECT_EQ(edit->GetFontSpec(), font);
    EXPECT_EQ(FromWx(edit->GetForegroundColour()), RGB(200, 0, 0));
    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return edit->IsShownOnScreen(); }));
    // ChangeValue sends no text event that could resize the control, so AdjustRect is called by
    // hand. The typed text further down does send events and needs no such call.
    edit->ChangeValue(L"短");
    edit->AdjustRect();
    const wxSize one = edit->GetSize();
    edit->ChangeValue(L"一行很长很长的文字\n第二行");
    edit->AdjustRect();
    const wxSize two = edit->GetSize();
    EXPECT_GT(two.x, one.x);
    EXPECT_GT(two.y, one.y);
    EXPECT_EQ(edit->GetPosition(), wxPoint(20, 20));
    // Typing grows it too.
    edit->SetFocus();
    edit->SetInsertionPointEnd();
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    sim.Text("more");
    EXPECT_TRUE(WaitUntil([&] { return edit->GetSize().y > two.y; }));
}

TEST_F(Controls, ProgressBarFillsItsShareAndShowsItsText)
{
    auto* bar = new CProgressCtrlX(panel, 1042, CRect(CPoint(20, 20), CSize(200, 16)));
    bar->SetBkColor(RGB(255, 255, 255));
    bar->SetGradientColors(RGB(0, 0, 200), RGB(0, 0, 200));
    bar->SetTextColor(RGB(0, 0, 0));
    bar->SetRange(0, 200);
    bar->SetPos(50);
    EXPECT_EQ(bar->GetPercent(), 25);
    EXPECT_EQ(bar->GetShownText(), L"25%");
    // Only the first %d takes the percentage and %% becomes one percent sign; the later %s and %d
    // come out as written. With false as the second argument the position is shown instead, 50 and
    // not 25.
    bar->SetTextFormat(L"已传 %d%% %s %d");
    EXPECT_EQ(bar->GetShownText(), L"已传 25% %s %d");
    bar->SetTextFormat(L"%d", false);
    EXPECT_EQ(bar->GetShownText(), L"50");
    bar->SetPos(500);
    EXPECT_EQ(bar->GetPos(), 200);
    bar->SetPos(50);
    bar->SetTextFormat(L"");
    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return bar->IsShownOnScreen(); }));
    // A quarter of the 200-pixel bar is filled, up to about x = 50: 20 lies inside the fill and
    // 150 outside. The text was emptied so that no letter covers these points.
    EXPECT_TRUE(WaitUntil([&] { return Near(PixelOf(bar, CPoint(20, 8)), RGB(0, 0, 200)); }));
    EXPECT_TRUE(Near(PixelOf(bar, CPoint(150, 8)), RGB(255, 255, 255)));
}

TEST_F(Controls, SlidersMoveWithTheMouseAndReportTheirMessages)
{
    auto* mac = new CMacSliderCtrl(panel, 1090, CRect(CPoint(20, 20), CSize(120, 20)));
    mac->SetRange(0, 10);
    // A position past the range is held at its end, 15 becoming 10. The volume is not bound by
    // that range: 8000 comes back unchanged.
    mac->SetPos(15);
    EXPECT_EQ(mac->GetPos(), 10);
    mac->SetVolumn(8000);
    EXPECT_EQ(mac->GetVolumn(), 8000);

    auto* msn = new CMsnSliderCtrl(panel, 1124, CRect(CPoint(20, 60), CSize(200, 20)));
    msn->SetRang(100);
    msn->SetPos(0);
    msn->SetThumbRes(Solid(8, 8, RGB(250, 0, 250)), 10);
    // Sends this slider's messages to the frame under number 1125; the panel's list must stay
    // empty until the media slider is used.
    msn->SetHwndNotify(frame, 1125);
    // (message, first parameter) as the frame and the panel get them.
    std::vector<std::pair<int, int>> messages, panelMessages;
    frame->Bind(EVT_WINDOW_MESSAGE, [&](wxCommandEvent& ev) { messages.emplace_back(ev.GetId(), ev.GetInt()); });
    panel->Bind(EVT_WINDOW_MESSAGE, [&](wxCommandEvent& ev) {
        panelMessages.emplace_back(ev.GetId(), ev.GetInt());
        // Command events travel up to the parent window unless handled. Leaving this one unskipped
        // keeps the panel's messages out of the frame's list.
        ev.Skip(false);
    });
    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return msn->IsShownOnScreen(); }));
    const CRect thumb = msn->Geometry().Thumb(0);
    ASSERT_TRUE(WaitUntil([&] {
        return Near(PixelOf(msn, CPoint(thumb.left + thumb.Width() / 2, thumb.top + thumb.Height() / 2)),
                    RGB(250, 0, 250));
    }));
    wxUIActionSimulator sim;
    sim.MouseMove(msn->ClientToScreen(wxPoint(thumb.left + thumb.Width() / 2, 10)));
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseDown();
    for (int x = thumb.left; x <= 100; x += 10) {
        sim.MouseMove(msn->ClientToScreen(wxPoint(x, 10)));
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    sim.MouseUp();
    // Messages are queued, so the release may be over before the last one arrives; the wait ends
    // when the latest reported position equals the slider's own.
    ASSERT_TRUE(WaitUntil([&] { return !messages.empty() && messages.back().second == msn->GetPos(); }));
    EXPECT_GT(msn->GetPos(), 30);
    for (const auto& m : messages)
        EXPECT_EQ(m.first, 1125);

    // The media slider: 2048 to its parent, 0 while held, not 0 on release.
    EXPECT_TRUE(panelMessages.empty());
    auto* me = new MeSlider(panel, 1080, CRect(CPoint(20, 100), CSize(200, 16)));
    ASSERT_TRUE(
        me->LoadBitmaps(Solid(200, 4, RGB(120, 120, 120)), Solid(200, 4, RGB(0, 120, 0)), Solid(8, 16, RGB(0, 0, 0))));
    me->SetRange(0, 1000);
    ASSERT_TRUE(WaitUntil([&] { return me->IsShownOnScreen(); }));
    // At position 0 the 8-pixel thumb covers x from 0 to 7, so x = 4 takes hold of its middle.
    sim.MouseMove(me->ClientToScreen(wxPoint(4, 8)));
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseDown();
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseMove(me->ClientToScreen(wxPoint(100, 8)));
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(me->IsDragging());
    sim.MouseUp();
    ASSERT_TRUE(WaitUntil([&] { return !panelMessages.empty() && panelMessages.back().second != 0; }));
    EXPECT_EQ(panelMessages.front(), std::make_pair(2048, 0));
    EXPECT_EQ(panelMessages.back().first, 2048);
    EXPECT_FALSE(me->IsDragging());
    // The thumb's middle travels 200 - 8 = 192 pixels and starts at 4, so releasing at x = 100
    // gives 1000 * 96 / 192 = 500, with 20 allowed either way.
    EXPECT_NEAR(me->GetPos(), 1000 * (100 - 4) / (200 - 8), 20);
    // Disabled, it does not move.
    panelMessages.clear();
    me->Enable(false);
    const int pos = me->GetPos();
    sim.MouseMove(me->ClientToScreen(wxPoint(190, 8)));
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(me->GetPos(), pos);
    EXPECT_TRUE(panelMessages.empty());
}

TEST_F(Controls, PictureButtonShowsTheImageOfItsModeAndState)
{
    // Eight images: play (normal, hover, pressed, disabled), pause (the same).
    wxImage strip(8 * 16, 16);
    // Image i is coloured (30i, 100, 250 - 30i). Neighbours differ by 30 in two channels, more
    // than the tolerance of 8, so one pixel tells which image is shown.
    for (int i = 0; i < 8; ++i)
        strip.SetRGB(wxRect(i * 16, 0, 16, 16), static_cast<unsigned char>(i * 30), 100,
                     static_cast<unsigned char>(250 - i * 30));
    auto* play = new CWBButton(panel, 1081, CRect(CPoint(20, 20), CSize(16, 16)));
    // Nine images of 16 pixels need 144, and the strip is 128 wide.
    EXPECT_FALSE(play->LoadBitmaps(strip, 9, 16));
    ASSERT_TRUE(play->LoadBitmaps(strip, 8, 16));
    EXPECT_EQ(play->GetModeCount(), 2);
    auto* stop = new CWBButton(panel, 1082, CRect(CPoint(40, 20), CSize(16, 16)));
    // Five images leave the second mode with just its first picture, index 4.
    ASSERT_TRUE(stop->LoadBitmaps(strip, 5, 16));
    int clicks = 0;
    panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& ev) { clicks += ev.GetId() == 1081; });
    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return play->IsShownOnScreen(); }));
    auto colourOf = [&](int i) { return RGB(i * 30, 100, 250 - i * 30); };
    EXPECT_EQ(play->CurrentImage(), 0);
    EXPECT_TRUE(WaitUntil([&] { return Near(PixelOf(play, CPoint(8, 8)), colourOf(0)); }));
    play->ChangMod();
    // Mode 1 starts at 1 * 4 = 4; checked adds the pressed state, 2, giving 6. The next ChangMod
    // wraps with (1 + 1) % 2 = 0, and disabled is state 3 of mode 0.
    EXPECT_EQ(play->CurrentImage(), 4);
    EXPECT_TRUE(WaitUntil([&] { return Near(PixelOf(play, CPoint(8, 8)), colourOf(4)); }));
    play->SetCheck(true);
    EXPECT_EQ(play->CurrentImage(), 6);
    play->SetCheck(false);
    play->ChangMod();
    EXPECT_EQ(play->GetMode(), 0);
    play->Enable(false);
    EXPECT_EQ(play->CurrentImage(), 3);
    play->Enable(true);
    // The stop button's second mode lacks pictures: it keeps its first.
    stop->ChangMod();
    EXPECT_EQ(stop->CurrentImage(), 4);
    stop->Enable(false);
    // Disabled would be 4 + 3 = 7, which is past the five images, so the group's first picture is
    // used.
    EXPECT_EQ(stop->CurrentImage(), 4);
    const wxPoint at = play->ClientToScreen(wxPoint(8, 8));
    ClickAt(CPoint(at.x, at.y));
    EXPECT_TRUE(WaitUntil([&] { return clicks == 1; }));
}

TEST_F(Controls, PictureExDrawsItsFramesIntoARectangleAndAnimates)
{
    CTempFolder dir;
    const std::string gif = dir.Path() + "/anim.gif";
    // ImageMagick's convert builds a GIF of two 8 by 8 frames, red and then blue, each shown for 5
    // hundredths of a second.
    ASSERT_EQ(std::system(("convert -delay 5 -size 8x8 xc:red xc:blue '" + gif + "'").c_str()), 0);
    // Declared before the picture so that it is destroyed after it, since the picture is given a
    // pointer to this loop.
    CWxThreadLoop loop;
    CPictureEx picture;
    auto* canvas = new wxWindow(panel, wxID_ANY, wxPoint(20, 20), wxSize(40, 40));
    canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    canvas->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(canvas);
        picture.Draw(dc, CRect(0, 0, 40, 40));
    });
    picture.SetOwner(canvas, &loop);
    EXPECT_FALSE(picture.Load(FSPath2WCS(dir.Path() + "/missing.png")));
    ASSERT_TRUE(picture.Load(FSPath2WCS(gif)));
    EXPECT_TRUE(picture.IsAnimated());
    EXPECT_EQ(picture.GetSize(), CSize(8, 8));
    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return canvas->IsShownOnScreen(); }));
    // Stretched over the rectangle, and changing frame.
    EXPECT_TRUE(WaitUntil([&] { return Near(PixelOf(canvas, CPoint(35, 35)), RGB(255, 0, 0)); }));
    // (35, 35) is outside the picture's own 8 by 8 size, so colour there proves the stretching to
    // 40 by 40. Red and then blue shows that the frames change.
    EXPECT_TRUE(WaitUntil([&] { return Near(PixelOf(canvas, CPoint(35, 35)), RGB(0, 0, 255)); }));
    picture.Free();
    EXPECT_FALSE(picture.IsLoaded());
    picture.SetOwner(nullptr);
}

}  // namespace
