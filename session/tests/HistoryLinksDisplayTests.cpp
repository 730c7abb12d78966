// A web address in a line of the conversation history, clicked with the
// pointer, reaches the desktop's opener: a recording xdg-open first on the
// PATH notes what it was asked to open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <wx/richtext/richtextbuffer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "DlgMsg.h"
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

TEST(HistoryLinks, AWebAddressClickedReachesTheDesktopOpener)
{
    CTempFolder dir;
    const std::string bin = dir.Path() + "/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(dir.Path() + "/Languages");
    const std::string record = dir.Path() + "/opened.txt";
    {
        std::ofstream s(bin + "/xdg-open");
        s << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record << "'\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    NullDlgMsgNotify host;
    auto* bob = new CDlgMsg(host, TestUser(1, L"alice", L"艾丽丝", 1), TestUser(2, L"bob", L"鲍勃", 1),
                            wxString::FromUTF8(dir.Path() + "/").ToStdWstring(), *g_loop);
    bob->Create();
    bob->ShowSession(false);
    ASSERT_TRUE(WaitUntil([&] { return bob->IsShownOnScreen(); }));
    CMsgRichEditView* history = bob->GetHistory();
    const std::wstring address = L"http://example.invalid/page?id=7";
    history->AppendPeerMessage(L"艾丽丝", L"看 " + address + L" 吧", L"Tahoma", 12, 0, 0);
    ASSERT_TRUE(WaitUntil(Settled()));

    // The middle of the address, from its leaf in the buffer.
    const long at = static_cast<long>(history->GetValue().ToStdWstring().find(address)) + 10;
    wxRichTextObject* leaf = history->GetBuffer().GetLeafObjectAtPosition(at);
    ASSERT_NE(leaf, nullptr);
    wxRect box = leaf->GetRect();
    ASSERT_GT(box.width, 0);
    const wxPoint inside = history->GetPhysicalPoint(wxPoint(box.x + box.width / 2, box.y + box.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(history->ClientToScreen(inside));
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick();
    EXPECT_TRUE(WaitUntil([&] { return !ReadAll(record).empty(); }, 5000));
    EXPECT_EQ(ReadAll(record), wxString(address).ToStdString() + "\n");
    setenv("PATH", oldPath.c_str(), 1);

    wxWeakRef<wxWindow> ref(bob);
    bob->Release();
    EXPECT_TRUE(WaitUntil([&] { return !ref; }));
}

}  // namespace
