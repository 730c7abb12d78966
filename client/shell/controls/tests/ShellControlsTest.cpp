// Rules of the shell's small windows that need no display, and the
// program's own default pictures.
#include <string>

#include <gtest/gtest.h>

#include <wx/imagbmp.h>
#include <wx/image.h>

#include "shell/MyEdit.h"
#include "shell/SmallControlRules.h"
#include "ui/Gdi.h"

namespace {

TEST(LogWindowLayout, ButtonsAtTheBottomRightAndTheListAboveThem)
{
    struct Row {
        int cw, ch;
        CLogWindowLayout expected;
    } rows[] = {
        {420, 280, {8, 8, 404, 234, 337, 247, 254, 247}},
        {600, 400, {8, 8, 584, 354, 517, 367, 434, 367}},
        {200, 100, {8, 8, 184, 54, 117, 67, 34, 67}},
    };
    for (const Row& r : rows) {
        const CLogWindowLayout l = LayoutLogWindow(r.cw, r.ch, 75, 25, 75, 25);
        EXPECT_EQ(l.listX, r.expected.listX);
        EXPECT_EQ(l.listY, r.expected.listY);
        EXPECT_EQ(l.listW, r.expected.listW) << r.cw;
        EXPECT_EQ(l.listH, r.expected.listH) << r.ch;
        EXPECT_EQ(l.clearX, r.expected.clearX);
        EXPECT_EQ(l.clearY, r.expected.clearY);
        EXPECT_EQ(l.closeX, r.expected.closeX);
        EXPECT_EQ(l.closeY, r.expected.closeY);
    }
    // Buttons of other sizes keep the 8-pixel gaps.
    const CLogWindowLayout l = LayoutLogWindow(300, 200, 60, 20, 90, 30);
    EXPECT_EQ(l.clearX + 60, 292);
    EXPECT_EQ(l.clearY + 20, 192);
    EXPECT_EQ(l.closeX + 90, l.clearX - 8);
    EXPECT_EQ(l.closeY + 30, 192);
}

TEST(MyEditPrompt, FocusEmptiesThePromptAndLeavingEmptyShowsItAgain)
{
    const std::wstring p = L"查找联系人";
    struct Row {
        std::wstring text, onFocus, onBlur;
    } rows[] = {
        {p, L"", p},
        {L"", L"", p},
        {L"张", L"张", L"张"},
        {p + L"x", p + L"x", p + L"x"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CMyEdit::TextOnFocus(r.text, p), r.onFocus);
        EXPECT_EQ(CMyEdit::TextOnBlur(r.text, p), r.onBlur);
    }
    // Without a prompt an empty box stays empty.
    EXPECT_EQ(CMyEdit::TextOnBlur(L"", L""), L"");
}

TEST(DefaultPictures, DrawnAtBuildTimeAndLoadable)
{
    EnsureImageHandlers();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP))
        wxImage::AddHandler(new wxBMPHandler);
    const std::wstring dir = wxString::FromUTF8(KV_QOV_LANGUAGES "/").ToStdWstring();
    auto title = CBitmap::FromFile(dir + L"login_title.bmp");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Width(), 300);
    EXPECT_EQ(title->Height(), 60);
    auto logo = CBitmap::FromFile(dir + L"logo.ico");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->Width(), 32);
    EXPECT_EQ(logo->Height(), 32);
    // Clear around the round mark, solid in its middle.
    EXPECT_TRUE(logo->Image().HasAlpha() || logo->Image().HasMask());
    if (logo->Image().HasAlpha()) {
        EXPECT_EQ(logo->Image().GetAlpha(0, 0), 0);
        EXPECT_EQ(logo->Image().GetAlpha(16, 16), 255);
    }
    auto notice = CBitmap::FromFile(dir + L"information_background.bmp");
    ASSERT_TRUE(notice);
    // Its corners are the transparent magenta the notifier is given.
    const wxImage& n = notice->Image();
    EXPECT_EQ(n.GetRed(0, 0), 255);
    EXPECT_EQ(n.GetGreen(0, 0), 0);
    EXPECT_EQ(n.GetBlue(0, 0), 255);
    EXPECT_NE(n.GetGreen(100, 60), 0);
    // No application object cleans the handlers up in this program.
    wxImage::CleanUpHandlers();
}

}  // namespace
