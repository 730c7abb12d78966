// The conversation history's links under the pointer: a web address and a
// received file's path (code 411) reach the desktop's opener, a recording
// xdg-open first on the PATH that notes what it was asked to open (a script
// only by its folder); and closing the window with a file offer open asks
// first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "DlgMsg.h"
#include "DlgMsgView.h"
#include "MsgRichEditView.h"
#include "NullDlgMsgNotify.h"
#include "SkinnedGui.h"
#include "TempFolder.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

std::unique_ptr<CWxThreadLoop> g_loop;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::SkinnedGui("dlgmsg_links_display_tests", wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring(), g_loop)));

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bob's window with alice, and xdg-open recording into a file.
class HistoryLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(dir.Path() + "/Languages");
        {
            std::ofstream s(bin + "/xdg-open");
            s << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record << "'\n";
        }
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        bob = new CDlgMsg(host, TestUser(1, L"alice", L"艾丽丝", 1), TestUser(2, L"bob", L"鲍勃", 1),
                          wxString::FromUTF8(dir.Path() + "/").ToStdWstring(), *g_loop);
        bob->Create();
        bob->ShowSession(false);
        ASSERT_TRUE(WaitUntil([&] { return bob->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        wxWeakRef<wxWindow> ref(bob);
        bob->Release();
        EXPECT_TRUE(WaitUntil([&] { return !ref; }));
    }
    // A click with the pointer in the middle of the history's text.
    void ClickOn(const std::wstring& text)
    {
        CMsgRichEditView* history = bob->GetHistory();
        ASSERT_TRUE(WaitUntil(Settled()));
        const std::size_t found = history->GetValue().ToStdWstring().rfind(text);
        ASSERT_NE(found, std::wstring::npos);
        // Just right of the caret's place a few characters into the text
        // (a long text wraps: its leaf has no box of its own).
        wxRect caret;
        ASSERT_TRUE(history->GetCaretPositionForIndex(static_cast<long>(found + 3), caret));
        const wxPoint inside = history->GetPhysicalPoint(wxPoint(caret.x + 3, caret.y + caret.height / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(history->ClientToScreen(inside));
        ASSERT_TRUE(WaitUntil(Settled()));
        sim.MouseClick();
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    std::string Opened() const { return ReadAll(record); }

    CTempFolder dir;
    const std::string bin = dir.Path() + "/bin";
    const std::string record = dir.Path() + "/opened.txt";
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    RecordingDlgMsgNotify host;
    CDlgMsg* bob = nullptr;
};

TEST_F(HistoryLinks, AWebAddressClickedReachesTheDesktopOpener)
{
    const std::wstring address = L"http://example.invalid/page?id=7";
    bob->GetHistory()->AppendPeerMessage(L"艾丽丝", L"看 " + address + L" 吧", L"Tahoma", 12, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ClickOn(address));
    EXPECT_TRUE(WaitUntil([&] { return !Opened().empty(); }, 5000));
    EXPECT_EQ(Opened(), wxString(address).ToStdString() + "\n");
}

TEST_F(HistoryLinks, AReceivedFilesPathOpensItAScriptOnlyByItsFolder)
{
    const std::string doc = dir.Path() + "/report.txt";
    std::ofstream(doc) << "plain words\n";
    std::filesystem::create_directories(dir.Path() + "/files");
    const std::string script = dir.Path() + "/files/run.sh";
    std::ofstream(script) << "#!/bin/sh\necho hi\n";
    CDlgMsgView* view = bob->GetView();
    view->Asks().ShowFileReceived(wxString::FromUTF8(doc).ToStdWstring());
    ASSERT_NO_FATAL_FAILURE(ClickOn(wxString::FromUTF8(doc).ToStdWstring()));
    EXPECT_TRUE(WaitUntil([&] { return Opened() == doc + "\n"; }, 5000)) << Opened();
    view->Asks().ShowFileReceived(wxString::FromUTF8(script).ToStdWstring());
    ASSERT_NO_FATAL_FAILURE(ClickOn(wxString::FromUTF8(script).ToStdWstring()));
    EXPECT_TRUE(WaitUntil([&] { return Opened() == doc + "\n" + dir.Path() + "/files\n"; }, 5000)) << Opened();
}

// Answers the window's question as the user would, noting it.
class QuestionAnswer : public wxModalDialogHook {
public:
    explicit QuestionAnswer(int answer) : m_answer(answer) { Register(); }
    ~QuestionAnswer() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            asked.push_back(box->GetMessage().ToStdWstring());
        return m_answer;
    }
    void Exit(wxDialog*) override {}
    std::vector<std::wstring> asked;

private:
    int m_answer;
};

TEST_F(HistoryLinks, ClosingWithAFileOfferOpenAsksFirst)
{
    bob->GetView()->Asks().ShowFileOfferReceived(L"plan.doc", 2048, 7);
    {
        QuestionAnswer no(wxID_NO);
        bob->Close();
        ASSERT_TRUE(WaitUntil(Settled()));
        ASSERT_EQ(no.asked.size(), 1u);
        EXPECT_EQ(no.asked[0], L"您正在传送文件，是否关闭？");
        EXPECT_TRUE(bob->IsShown());
    }
    QuestionAnswer yes(wxID_YES);
    bob->Close();
    ASSERT_TRUE(WaitUntil([&] { return !bob->IsShown(); }));
    EXPECT_EQ(yes.asked.size(), 1u);
}

}  // namespace
