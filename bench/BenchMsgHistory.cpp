// The message-history window on an X server (run it under Xvfb), on the
// store of BigMessageStore.h (1,000,000 rows):
//  1. opening the window on bob's 50,000-line conversation until the last
//     page is shown and painted (the list reads it row by row), against one
//     ordered select of the same rows in the same run: the ratio, and at
//     most 1.5 s;
//  2. one "上页" press until the list shows the page (at most 50 ms);
//  3. a search for a GBK word over the million rows until the first page
//     shows (at most 1.5 s);
//  4. the export of the 50,000 loaded rows to a file (at most 1 s).
// Prints the figures and PASS or FAIL per limit; exits 1 on a failure.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/stdpaths.h>

#include "BenchFigures.h"
#include "BigMessageStore.h"
#include "base/CppSQLite3.h"
#include "base/TextConv.h"
#include "im/DlgMsgHisList.h"
#include "im/DlgMsgHistorySearch.h"
#include "im/DlgMsgHistroy.h"
#include "im/MsgDBManager.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"

#include <wx/textctrl.h>

namespace {

using bench::Check;
using bench::Clock;
using bench::Ms;

bool Pump(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > until)
            return false;
        wxTheApp->Yield(true);
    }
    return true;
}

// The rows of one ordered select of the conversation, read to the end.
double OneSelect(const std::string& path, std::size_t& rows)
{
    CppSQLite3DB db;
    db.openExisting(FSPath2WCS(path));
    const Clock::time_point t0 = Clock::now();
    CppSQLite3Statement st = db.compileStatement(
        "select uid, fromid, toid, datetime, message, fontface, fontsize, fontcolor, fontflags from res_msg "
        "where isgroup is null and ((fromid = ?1 and toid = ?2) or (fromid = ?2 and toid = ?1)) order by uid;");
    st.bind(1, 1001);
    st.bind(2, 1002);
    rows = 0;
    for (CppSQLite3Query q = st.execQuery(); !q.eof(); q.nextRow()) {
        tagMsgRecord r;
        r.uid = static_cast<std::uint32_t>(q.getInt64Field(0));
        r.message = q.getStringField(4);
        r.datetime = q.getStringField(3);
        ++rows;
    }
    return Ms(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    {
        InitSkin();
        const std::wstring bin = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().ToStdWstring() + L"/";
        SkinStore().SetBaseFolder(bin + L"Skins/");
        LoadSkin(L"BlueStreak.xml", L"");

        kvtest::ScratchDir dir;
        CMessageStoreFile file(dir.Path());
        const Clock::time_point f0 = Clock::now();
        FillBigMessageStore(file);
        std::printf("a store of 1,000,000 rows filled in %.0f ms\n", Ms(Clock::now() - f0));
        CMsgDBManager store;
        if (!store.Open(FSPath2WCS(file.Path()))) {
            std::printf("the store does not open\n");
            return 1;
        }
        CFriendTree friends([] { return 0u; });
        tagContactGroupItem group;
        group.groupid = 0;
        group.groupname = PW2A(L"我的好友");
        friends.AddOrUpdateGroup(group);
        tagUSER_ITEM bob;
        bob.userid = 1002;
        bob.username = "bob";
        bob.nickname = PW2A(L"鲍勃");
        bob.status = 1;
        friends.AddOrUpdateFriend(bob);
        tagUserInfo self;
        self.userid = 1001;
        self.username = "alice";
        const std::string exportFile = dir.Path() + "/export.txt";

        const MsgHistoryFactory factory = MakeMsgHistoryFactory([&] {
            CMsgHistoryServices s;
            s.store = &store;
            s.friends = [&]() -> const CFriendTree& { return friends; };
            s.self = [&]() -> const tagUserInfo& { return self; };
            s.workGroups = [] { return std::vector<tagGROUP_ITEM>(); };
            s.appFolder = bin;
            s.askExportPath = [&](wxWindow*) { return FSPath2WCS(exportFile); };
            s.askOverwrite = [](wxWindow*, const std::wstring&) { return true; };
            s.tell = [](wxWindow*, const std::wstring&, bool) {};
            return s;
        });
        std::unique_ptr<IMsgHistory> history = factory();

        // 1. Opening until the last page is painted.
        bool painted = false;
        const Clock::time_point o0 = Clock::now();
        history->ShowUserHistory(1002);
        CDlgMsgHistroy* window = GetMsgHistroyWindow(history.get());
        CDlgMsgHisList& list = *window->ListPane();
        // The rows are drawn by a child window of the list.
        for (wxWindow* child : list.List()->GetChildren())
            child->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& ev) {
                painted = true;
                ev.Skip();
            });
        Pump([&] { return painted && window->IsShownOnScreen(); });
        const double openMs = Ms(Clock::now() - o0);
        std::size_t selectRows = 0;
        const double selectMs = OneSelect(file.Path(), selectRows);
        const std::size_t loaded = list.Model().Rows().size();
        std::printf(
            "opening on %zu lines until the last page painted: %.0f ms; one ordered select of %zu: %.0f ms "
            "(ratio %.1f)\n",
            loaded, openMs, selectRows, selectMs, selectMs > 0 ? openMs / selectMs : 0.0);
        // 50,000 rows: the last page holds the 2 after 1,923 full pages.
        Check(loaded == 50000 && selectRows == 50000 && list.List()->GetItemCount() == 2 && list.Model().Page() == 1924,
              "the whole conversation loaded, its last page shown");
        Check(openMs <= 1500.0, "the opening within 1.5 s");

        // 2. One paging press.
        painted = false;
        const Clock::time_point p0 = Clock::now();
        list.OnPrev();
        Pump([&] { return painted; });
        const double pageMs = Ms(Clock::now() - p0);
        std::printf("one paging press until painted: %.1f ms\n", pageMs);
        Check(list.Model().Page() == list.Model().PageCount() - 1, "the press moved one page");
        Check(pageMs <= 50.0, "a paging press within 50 ms");

        // 3. A search over the million rows.
        CDlgMsgHistorySearch& bar = *window->SearchBar();
        bar.Keyword()->SetValue(L"开会");
        painted = false;
        const Clock::time_point s0 = Clock::now();
        bar.OnSearch();
        Pump([&] { return painted; });
        const double searchMs = Ms(Clock::now() - s0);
        std::printf("search for a GBK word over 1,000,000 rows until the first page painted: %zu rows in %.0f ms\n",
                    list.Model().Rows().size(), searchMs);
        Check(!list.Model().Rows().empty() && list.Model().Page() == 1, "the search found lines, first page shown");
        Check(searchMs <= 1500.0, "the search within 1.5 s");

        // 4. The export of the conversation.
        history->ShowUserHistory(1002);
        const Clock::time_point e0 = Clock::now();
        window->OnExport();
        const double exportMs = Ms(Clock::now() - e0);
        const auto bytes = std::filesystem::file_size(exportFile);
        std::printf("export of %zu rows: %llu bytes in %.0f ms\n", list.Model().Rows().size(),
                    static_cast<unsigned long long>(bytes), exportMs);
        Check(bytes > 50000u * 40, "the export holds the rows");
        Check(exportMs <= 1000.0, "the export within 1 s");

        history.reset();
        Pump([] { return wxTopLevelWindows.IsEmpty(); });
        UnInitSkin();
    }
    wxEntryCleanup();
    return bench::Failures() ? 1 : 0;
}
