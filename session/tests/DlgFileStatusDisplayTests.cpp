// The transfer status pane on a real X server: one tab per transfer with
// the host's file-type icon, rows that show what they have done, tabs
// numbered again after a removal, and the stop button naming its file.
#include <wx/frame.h>
#include <wx/panel.h>

#include "DlgFileStatus.h"
#include "base/TextConv.h"
#include "ui/Gdi.h"
#include "uitest/DisplayTest.h"

using namespace kvtest;

namespace {

class FileStatusPane : public FrameHost {
protected:
    FileStatusPane() : FrameHost("transfer rows") {}

    void SetUp() override
    {
        FrameHost::SetUp();
        frame->SetClientSize(320, 160);
        panel->SetSize(320, 160);
        for (int i = 0; i < 3; ++i)
            icons.Add(wxImage(16, 16));
        pane = new CDlgFileStatusMgr(
            panel, &icons,
            [](const std::wstring& name) { return name.size() > 4 && name.substr(name.size() - 4) == L".png" ? 2 : 1; },
            L"",
            [this](bool isSend, const std::wstring& name) { stops.push_back((isSend ? L"send " : L"recv ") + name); },
            [this](bool hasRows) { changes.push_back(hasRows); });
        pane->SetSize(320, 160);
        frame->Show();
        ASSERT_TRUE(WaitUntil([&] { return pane->IsShownOnScreen(); }));
    }

    std::vector<std::wstring> Tabs() const
    {
        std::vector<std::wstring> out;
        for (std::size_t i = 0; i < pane->TabCount(); ++i)
            out.push_back(pane->TabText(i));
        return out;
    }

    CImageList icons{16};
    CDlgFileStatusMgr* pane = nullptr;
    std::vector<std::wstring> stops;
    std::vector<bool> changes;
};

// The host's list grows as it meets new kinds of files: a pane opened while
// it held no icon yet shows the ".doc" icon the host took in for a row.
TEST_F(FileStatusPane, IconsTheHostGainsAfterThePaneOpenedShowOnItsTabs)
{
    CImageList later{16};
    auto* grown = new CDlgFileStatusMgr(
        panel, &later,
        [&later](const std::wstring& name) {
            if (name.size() < 4 || name.substr(name.size() - 4) != L".doc")
                return -1;
            while (later.GetImageCount() < 2)
                later.Add(wxImage(16, 16));
            return 1;
        },
        L"", [](bool, const std::wstring&) {}, [](bool) {});
    grown->AddRow(true, 1, L"plain", 10);
    grown->AddRow(true, 2, L"notes.doc", 10);
    EXPECT_EQ(grown->TabImage(0), -1);
    EXPECT_EQ(grown->TabImage(1), 1);
    grown->Destroy();
}

TEST_F(FileStatusPane, RowsComeWithTheirIconsAndGoWithTabsNumberedAgain)
{
    pane->AddRow(true, 7, L"a.txt", 8192);
    pane->AddRow(false, 9, L"b.png", 4096);
    pane->AddRow(false, 9, L"other.bin", 1);
    EXPECT_EQ(Tabs(), (std::vector<std::wstring>{L"1", L"2"}));
    EXPECT_EQ(pane->TabImage(0), 1);
    EXPECT_EQ(pane->TabImage(1), 2);
    EXPECT_EQ(changes, std::vector<bool>{true}) << "the window grows once, for the first row";

    CDlgFileStatus* sending = pane->FindRow(7);
    CDlgFileStatus* receiving = pane->FindRow(9);
    ASSERT_TRUE(sending && receiving);
    EXPECT_EQ(WCS2UTF8(sending->GetBytesText()), "已发送:0.00KB/8.00KB");
    EXPECT_EQ(WCS2UTF8(receiving->GetBytesText()), "已接收:0.00KB/4.00KB");
    EXPECT_EQ(WCS2UTF8(receiving->GetSpeedText()), "传送速度:0 K/S");
    EXPECT_NE(receiving->FindWindow(CDlgFileStatus::IDC_ICON), nullptr);
    pane->UpdateRow(9, 1024, 64.5);
    EXPECT_EQ(WCS2UTF8(receiving->GetBytesText()), "已接收:1.00KB/4.00KB");
    EXPECT_EQ(WCS2UTF8(receiving->GetSpeedText()), "传送速度:64.50 kbs");
    EXPECT_EQ(receiving->GetPercent(), 25);
    pane->UpdateRow(12345, 1, 1);  // no row of that key: nothing

    receiving->ClickStop();
    sending->ClickStop();
    EXPECT_EQ(stops, (std::vector<std::wstring>{L"recv b.png", L"send a.txt"}));

    // Removing tab "1" of two and adding a row: "1" and "2", never two "2".
    pane->RemoveRow(7);
    EXPECT_EQ(Tabs(), std::vector<std::wstring>{L"1"});
    pane->AddRow(true, 11, L"c.doc", 10);
    EXPECT_EQ(Tabs(), (std::vector<std::wstring>{L"1", L"2"}));
    EXPECT_EQ(pane->SelectedTab(), 0);
    EXPECT_EQ(pane->FindRow(7), nullptr);

    pane->RemoveRow(9);
    pane->RemoveRow(9);
    EXPECT_TRUE(pane->HasRows());
    pane->RemoveRow(11);
    EXPECT_FALSE(pane->HasRows());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(pane->TabCount(), 0u);
}

}  // namespace
