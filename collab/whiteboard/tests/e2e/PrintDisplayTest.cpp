// A shared document on a board window under an X server, with the virtual
// printer's private scheduler: the progress dialog comes and goes, and the
// pages of the PDF show on the canvas in their colours under a document
// node named after the file.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "DlgWBMgr.h"
#include "PrintStateDlg.h"
#include "PrivatePrinter.h"
#include "TestDocuments.h"
#include "base/TextConv.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"
#include "whiteboard/VirtualPrinter.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

std::unique_ptr<CWxThreadLoop> g_loop;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(kvtest::GuiOptions{
    "wb_print_display_tests", true, [] { g_loop = std::make_unique<CWxThreadLoop>(); }, [] { g_loop.reset(); }}));

struct Host : IDlgWBNotify {
    void SendWBData(const char*, int) override {}
    bool CanDraw() override { return true; }
};

class PrintedBoard : public kvtest::FrameHost {
protected:
    PrintedBoard() : FrameHost("whiteboard") {}
    static void SetUpTestSuite() { s_printer = new CPrivatePrinter; }
    static void TearDownTestSuite()
    {
        delete s_printer;
        s_printer = nullptr;
    }
    void SetUp() override
    {
        if (!s_printer->Started())
            GTEST_SKIP() << "the virtual printer's scheduler did not start (Debian cups-daemon)";
        FrameHost::SetUp();
        frame->SetClientSize(900, 700);
        IDlgWB* made = CreateDlgWB(host, panel);
        ASSERT_NE(made, nullptr);
        mgr = static_cast<CDlgWBMgr*>(made);
        mgr->OnResizedWnd(880, 680, true);
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    void TearDown() override
    {
        if (mgr)
            mgr->Release();
        FrameHost::TearDown();
    }
    CDlgWB* board() { return mgr->Board(); }

    static inline CPrivatePrinter* s_printer = nullptr;
    Host host;
    CDlgWBMgr* mgr = nullptr;
};

TEST_F(PrintedBoard, APdfShowsTheDialogThenItsPagesInTheirColours)
{
    const std::string pdf = s_printer->File("colours.pdf");
    ASSERT_TRUE(kvtestdoc::WriteColourPdf(pdf, 3));
    CPrintStateDlg* dlg = board()->PrintStateDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(dlg->GetId(), 961);
    EXPECT_EQ(dlg->GetTitle(), L"文档共享");

    ASSERT_TRUE(board()->Engine().OpenDocument(FSPath2WCS(pdf), L"pdf", L"colours.pdf"));
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_EQ(dlg->Text(), wxString(L"请您稍等，正在打印文档：\n") + FSPath2WCS(pdf));
    // Escape only hides it; the conversion goes on.
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    dlg->GetEventHandler()->ProcessEvent(esc);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_TRUE(board()->Engine().VirtualPrinter()->Converting());

    ASSERT_TRUE(WaitUntil([&] { return board()->Engine().PageCount() == 4; }, 60000));
    EXPECT_FALSE(dlg->IsShown());
    const auto& top = board()->Engine().Tree().Top();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1].text, L"colours.pdf");
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        board()->Engine().PageCommand(2, k + 1);
        ASSERT_TRUE(WaitUntil(Settled()));
        const CWBBitmap shot = board()->Snapshot();
        // The snapshot's pixels are COLORREFs (red in the low byte).
        const std::uint32_t c = kvtestdoc::PageColour(k);
        EXPECT_EQ(shot.PixelAt(150, 150), ((c & 0xFF) << 16) | (c & 0xFF00) | (c >> 16));
    }
}

}  // namespace
