#include <gtest/gtest.h>

#include <functional>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "../wnd/DlgBandWidth.h"
#include "base/TextConv.h"
#include "nettest/ChildProcess.h"
#include "skin/SkinApi.h"
#include "standin/StandinRelay.h"
#include "ui/ControlTable.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

using namespace kvtest;

namespace {

const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment(GuiOptions{"bandwidth_display_tests", true, {}, {}}));

class BandWidthWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loop is registered before the dialog is built, because the dialog's constructor
        // picks up the main thread's loop.
        SetMainThreadLoop(&m_loop);
        // At 1100 ms a direction lasts just longer than the 1000 ms after which the thread posts a
        // reading.
        m_dialog = new CDlgBandWidth(nullptr, FSPath2WCS(m_dir.File("VUVIVI.INI")), 1100);
        ASSERT_TRUE(m_dialog->Create());
    }
    void TearDown() override
    {
        // Release destroys the dialog, so m_dialog must not be used after it. The loop is taken
        // away last, as the dialog's work runs on it.
        m_dialog->Release();
        EXPECT_TRUE(WaitUntil(Settled()));
        SetMainThreadLoop(nullptr);
    }
    wxWindow* Item(UINT id) { return GetDlgItem(m_dialog->GetClientPanel(), id); }

    nettest::CTempDir m_dir;
    CWxThreadLoop m_loop;
    CDlgBandWidth* m_dialog = nullptr;
};

}  // namespace

TEST_F(BandWidthWindow, ValuesAreYellowOnBlackAndATestFillsLogValuesAndRating)
{
    EXPECT_EQ(m_dialog->GetTitle(), L"MCU带宽测试");
    for (UINT id = 10002; id <= 10007; ++id) {
        wxWindow* field = Item(id);
        ASSERT_NE(field, nullptr) << id;
        EXPECT_EQ(field->GetForegroundColour(), wxColour(255, 255, 0)) << id;
        EXPECT_EQ(field->GetBackgroundColour(), wxColour(0, 0, 0)) << id;
    }
    CStandinRelay relay;
    std::string error;
    ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
    m_dialog->SetServer("127.0.0.1", relay.OpenEndpoint(1, 1001));
    m_dialog->Show();
    wxCommandEvent click(wxEVT_BUTTON, 10000);
    click.SetEventObject(Item(10000));
    // ProcessEvent runs the handler before it returns, so the test is already under way at the
    // next check.
    Item(10000)->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(m_dialog->Test().Testing());
    ASSERT_TRUE(WaitUntil([&] { return !m_dialog->Test().Testing(); }, 30000));
    auto* log = dynamic_cast<wxTextCtrl*>(Item(10001));
    ASSERT_NE(log, nullptr);
    const std::wstring text = log->GetValue().ToStdWstring();
    EXPECT_EQ(text.find(L"\r\n正在连接..."), 0u);
    EXPECT_NE(text.find(L"验证通过，开始测试..."), std::wstring::npos);
    EXPECT_NE(text.rfind(L"平均带宽："), text.find(L"平均带宽："));  // both directions
    for (UINT id = 10002; id <= 10007; ++id)
        EXPECT_FALSE(Item(id)->GetLabel().empty()) << id;
    EXPECT_EQ(m_dialog->Test().Rating().find(L"上行状态："), 0u);
    EXPECT_NE(m_dialog->Test().Rating().find(L"   下行状态："), std::wstring::npos);
}

TEST_F(BandWidthWindow, ThePromptNamesTheProductAndTheTickedBoxIsKeptOnCancel)
{
    // The prompt runs modally inside the loop: the checks run there too.
    bool checked = false;
    std::function<void()> check = [&] {
        CDlgTip* tip = m_dialog->Tip();
        if (tip == nullptr) {
            m_loop.SetTimer(20, check, false);
            return;
        }
        EXPECT_EQ(tip->GetTitle(), L"自动带宽检测");
        wxWindow* text = GetDlgItem(tip->GetClientPanel(), CDlgTip::IDC_TEXT);
        // EXPECT and an if, not ASSERT: ASSERT would leave the lambda before CloseTip and the
        // prompt would stay open.
        EXPECT_NE(text, nullptr);
        if (text) {
            EXPECT_EQ(text->GetLabel().ToStdWstring(),
                      L"欢迎您成功登陆：" + GetSkinString(2071) +
                          L"，建议您通过我们系统的带宽自动检测程序来检测您电脑的实际带宽情况。");
        }
        if (auto* box = dynamic_cast<wxCheckBox*>(GetDlgItem(tip->GetClientPanel(), CDlgTip::IDC_NOMORE))) {
            // SetValue sends no event, so the tick is delivered by hand; CDlgTip::OnCommand then
            // reads the box's state.
            box->SetValue(true);
            wxCommandEvent tick(wxEVT_CHECKBOX, CDlgTip::IDC_NOMORE);
            tick.SetEventObject(box);
            tick.SetInt(1);
            box->GetEventHandler()->ProcessEvent(tick);
        } else {
            ADD_FAILURE() << "no check box";
        }
        checked = true;
        m_dialog->CloseTip();
    };
    m_dialog->ShowTip();
    m_dialog->ShowTip();  // twice: one prompt
    m_loop.SetTimer(20, check, false);
    // checked is set while the prompt is still up, so the wait also needs PromptClosed to have
    // run.
    ASSERT_TRUE(WaitUntil([&] { return checked && !m_dialog->Test().PromptOpen(); }, 20000));
    EXPECT_TRUE(m_dialog->Test().NoAutoCheck());
    EXPECT_FALSE(m_dialog->Test().Testing());
    // The second ShowTip found the prompt open and let it be; a third finds
    // the box ticked.
    m_dialog->ShowTip();
    // ShowTip only posts, so the loop has to run before a prompt could appear; running out the 300
    // ms is the pass.
    EXPECT_FALSE(WaitUntil([&] { return m_dialog->Tip() != nullptr; }, 300));
}
