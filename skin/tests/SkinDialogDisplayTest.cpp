// Skinned dialogs on a real X server (Xvfb under ./test.sh), with openbox as
// the window manager for minimise and maximise.
#include <cstdlib>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "skin/SkinApi.h"
#include "skin/SkinDialog.h"
#include "skin/SkinStore.h"
#include "ui/ControlTable.h"
#include "ui/Screenshot.h"
#include "DisplayTestEnv.h"

namespace {

enum : UINT { IDC_LABEL = 1001, IDC_CHECK = 1002, IDC_LIST = 1003 };

class TestDialog : public CSkinDialog {
public:
    TestDialog() : CSkinDialog(0, nullptr, CSize(300, 180), "Skin test") {}
    int closes = 0;

protected:
    bool OnInitDialog() override
    {
        CSkinDialog::OnInitDialog();
        CreateControls(GetClientPanel(),
                       {
                           {IDC_LABEL, CtlKind::Static, L"Account:", CRect(CPoint(10, 12), CSize(90, 20))},
                           {IDC_CHECK, CtlKind::CheckBox, L"Remember", CRect(CPoint(10, 40), CSize(150, 22))},
                           {IDC_LIST, CtlKind::ListBox, L"", CRect(CPoint(10, 70), CSize(280, 60))},
                           {IDOK, CtlKind::Button, L"OK", CRect(CPoint(210, 140), CSize(80, 30))},
                       });
        AddAnchor(IDC_LIST, TOP_LEFT, BOTTOM_RIGHT);
        AddAnchor(IDOK, BOTTOM_RIGHT);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
            ++closes;
            ev.Veto();
        });
        return true;
    }
};

class SkinDialogDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = new TestDialog();
        dlg->Create();
        ASSERT_TRUE(dlg->SkinMe(L"CDialog"));
        // Away from where other programs' windows appear, so screenshots
        // see only this one.
        dlg->Show();
        ASSERT_TRUE(WaitUntil([this] { return dlg->IsShownOnScreen(); }));
        ASSERT_TRUE(WaitUntil(Settled()));
        dlg->Move(820, 560);
        dlg->Raise();
        // The window manager may place the frame a few pixels off the request.
        ASSERT_TRUE(WaitUntil([this] { return std::abs(dlg->GetWindowRectScreen().left - 820) < 30; }, 3000))
            << dlg->GetWindowRectScreen().left << "," << dlg->GetWindowRectScreen().top;
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    void TearDown() override
    {
        TestDialog* gone = dlg;
        gone->Destroy();
        EXPECT_TRUE(WaitUntil([gone] { return !wxTheApp->IsScheduledForDestruction(gone); }));
    }
    // Clicks at a point given relative to the window's top-left corner
    // (negative x from the right edge).
    void ClickAt(int x, int y)
    {
        wxUIActionSimulator sim;
        // The window manager may still be moving the window (one back from
        // the task bar comes to its place in steps): aim again until it
        // stays where the pointer was aimed.
        for (int moves = 0;; ++moves) {
            const CRect w = dlg->GetWindowRectScreen();
            sim.MouseMove((x < 0 ? w.right + x : w.left + x), w.top + y);
            ASSERT_TRUE(WaitUntil(Settled()));
            if (dlg->GetWindowRectScreen() == w)
                break;
            ASSERT_LT(moves, 20) << "the window does not keep its place";
        }
        sim.MouseClick();
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    TestDialog* dlg = nullptr;
};

TEST_F(SkinDialogDisplay, PaintedDialogMatchesReference)
{
    const CRect w = dlg->GetWindowRectScreen();
    EXPECT_EQ(w.Size(), CSize(300 + 8, 180 + 34));
    ExpectMatchesReference(GrabScreen(w), "SkinDialog");
}

TEST_F(SkinDialogDisplay, CaptionButtonsMinimiseMaximiseAndClose)
{
    // Anchors of the default skin: minimise at x −65, maximise −45, close −25.
    ClickAt(-65 + 9, 14);
    ASSERT_FALSE(dlg->GetIssuedCommands().empty());
    EXPECT_EQ(dlg->GetIssuedCommands().back(), SC_MINIMIZE);
    if (WindowManagerRunning()) {
        EXPECT_TRUE(WaitUntil([this] { return dlg->IsIconized(); }));
        // The state comes before the window is gone: a request to come back
        // in between would be lost.
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    dlg->Iconize(false);
    dlg->Raise();
    ASSERT_TRUE(WaitUntil([this] { return !dlg->IsIconized(); }));
    ASSERT_TRUE(WaitUntil(Settled()));

    ClickAt(-45 + 9, 14);
    EXPECT_EQ(dlg->GetIssuedCommands().back(), SC_MAXIMIZE);
    if (WindowManagerRunning()) {
        ASSERT_TRUE(WaitUntil([this] { return dlg->IsMaximized(); }));
        // The window manager sizes the window after it reports the state.
        WaitUntil([this] { return dlg->GetWindowRectScreen().Width() > 600; }, 3000);
        ASSERT_TRUE(WaitUntil(Settled()));
        ClickAt(-45 + 9, 14);
        EXPECT_EQ(dlg->GetIssuedCommands().back(), SC_RESTORE);
        EXPECT_TRUE(WaitUntil([this] { return !dlg->IsMaximized(); }));
        ASSERT_TRUE(WaitUntil(Settled()));
    }

    ClickAt(-25 + 9, 14);
    EXPECT_EQ(dlg->GetIssuedCommands().back(), SC_CLOSE);
    EXPECT_TRUE(WaitUntil([this] { return dlg->closes == 1; }));
}

TEST_F(SkinDialogDisplay, AnchoredControlsFollowTheSize)
{
    wxWindow* list = GetDlgItem(dlg->GetClientPanel(), IDC_LIST);
    wxWindow* ok = GetDlgItem(dlg->GetClientPanel(), IDOK);
    wxWindow* check = GetDlgItem(dlg->GetClientPanel(), IDC_CHECK);
    ASSERT_TRUE(list && ok && check);
    dlg->SetClientAreaSize(CSize(400, 260));
    ASSERT_TRUE(WaitUntil([this] { return dlg->GetClientAreaSize() == CSize(400, 260); }));
    EXPECT_TRUE(WaitUntil([ok] { return ok->GetPosition() == wxPoint(310, 220); }))
        << ok->GetPosition().x << "," << ok->GetPosition().y;
    EXPECT_EQ(list->GetSize(), wxSize(380, 140));
    EXPECT_EQ(check->GetPosition(), wxPoint(10, 40));
}

TEST_F(SkinDialogDisplay, SkinMeKeepsTheClientSize)
{
    EXPECT_TRUE(dlg->SkinMe(L"CDialog"));
    EXPECT_EQ(dlg->GetClientAreaSize(), CSize(300, 180));
    EXPECT_FALSE(dlg->SkinMe(L"NoSuchWindow"));
    EXPECT_TRUE(dlg->HasSystemFrame());
    EXPECT_EQ(dlg->GetClientAreaSize(), CSize(300, 180));
    EXPECT_EQ(dlg->GetWindowSkin(), nullptr);
    EXPECT_TRUE(dlg->SkinMe(L"CDialog"));
    EXPECT_FALSE(dlg->HasSystemFrame());
    // A reload renews the window skin by name.
    CWindowSkin* before = dlg->GetWindowSkin();
    ASSERT_TRUE(LoadSkin(L"BlueStreak.xml", L""));
    EXPECT_NE(dlg->GetWindowSkin(), nullptr);
    EXPECT_EQ(dlg->GetWindowSkin(), SkinStore().FindWindowSkin(L"CDialog"));
    (void)before;
}

}  // namespace
