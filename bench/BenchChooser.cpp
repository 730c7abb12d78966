// The target-user chooser's organisation tree on an X server (run it under
// Xvfb): one department of 2,000 users, seeded into the stand-in servers in
// this process, is opened in the chooser until every user's node is in the
// tree and drawn, against the department manager's fetch of the same
// members alone (its answers counted as they arrive). Prints both times and
// their ratio per round; exit status 1 when a round's chooser takes more
// than 500 ms.
//
// bench_chooser [rounds]   (5 by default)
#include <wx/app.h>
#include <wx/image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "BenchFigures.h"
#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "im/DlgUserInfoSelect.h"
#include "interfaces/IKVMTC2S.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "org/DepartMgrCImpl.h"
#include "standin/StandinHarness.h"

namespace {

using bench::Check;
using bench::Clock;
using bench::Ms;

// Both waits below test for exactly this number, answers in one and child nodes in the other, so
// the seed may put no other user into kDepart.
constexpr int kUsers = 2000;
constexpr std::uint32_t kDepart = 2;
constexpr std::uint32_t kFirstUser = 5000;

// A company with one large department; the signed-in user heads it.
std::string WriteSeed(const std::filesystem::path& dir)
{
    const std::filesystem::path path = dir / "chooser-seed.ini";
    std::ofstream out(path);
    // Department 2 hangs under department 1, so the chooser has to open 1 before the node that is
    // measured can turn up.
    out << "[Domain]\nName = bench\n[Depart 1]\nName = 公司\nParent = 0\n[Depart 2]\nName = 大部门\nParent = 1\n";
    out << "[User 4999]\nUserName = boss\nPassword = boss-bench\nNickName = 经理\nDepart = 1\n";
    // The ids run from 5000 for u0 to 6999 for u1999, just clear of the manager's 4999.
    for (int i = 0; i < kUsers; ++i)
        out << "[User " << kFirstUser + i << "]\nUserName = u" << i << "\nPassword = p" << i << "\nNickName = 用户" << i
            << "\nDepart = " << kDepart << "\n";
    return path.string();
}

// Takes the server client's notifications and hands that same client to the department manager.
// The callbacks only set flags, which main polls through its pump, so no further step is started
// from inside a callback.
class Session : public CKVMTC2SNotifyBase, public IDepartMgrHost {
public:
    void OnConnected() override { connected = true; }
    void OnLogin(std::uint16_t ret, std::uint32_t uid) override
    {
        // A result of 0 is success. The id is stored whatever the result, so ownId counts only
        // once signedIn is true.
        signedIn = ret == 0;
        ownId = uid;
    }
    // Null until main has created the client, which happens after the department manager is
    // constructed; departs.Start() therefore comes after the sign-in.
    IKVMTC2S* GetServerClient() override { return client; }
    void ShowDepartTree(const std::vector<tagDEPART_ITEM>&, const std::vector<tagDEPART_MEMBER_ITEM>&) override {}

    IKVMTC2S* client = nullptr;
    bool connected = false;
    bool signedIn = false;
    std::uint32_t ownId = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        // Status 2 keeps a missing display apart from a missed limit, which ends in 1.
        return 2;
    }
    wxInitAllImageHandlers();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv-bench-chooser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        CHeadlessLoop loop;
        SetCurrentThreadLoop(&loop);
        CStandinSettings settings = CStandinHarness::TestSettings();
        settings.seedPath = WriteSeed(dir);
        CStandinHarness harness(settings);
        // No main loop runs here, so each pass turns the thread's loop and the wx events by hand
        // until the condition holds or the time is up. The condition is tested once more at the
        // end, so success in the last pass still counts.
        auto pump = [&](const std::function<bool()>& until, int ms = 20000) {
            const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
            while (!until() && Clock::now() < end) {
                loop.RunPending();
                wxTheApp->Yield(true);
            }
            return until();
        };
        Session session;
        CDepartMgrCImpl departs(session, loop);
        int memberAnswers = 0;
        CDlgUserInfoSelect* dlg = nullptr;
        // The listeners see dlg by reference. While it is null an answer is only counted, which
        // gives the fetch alone; once a chooser is open the same answers also fill its tree.
        departs.SetAnswerListeners(
            [&](const tagDEPART_ITEM& d) {
                if (dlg)
                    dlg->AddDepartItem(d);
            },
            [&](const tagDEPART_MEMBER_ITEM& m) {
                ++memberAnswers;
                if (dlg)
                    dlg->AddDepartMember(m);
            });
        bool ok = harness.Start();
        if (ok) {
            session.client = CreateKVClient(session);
            ok = session.client->Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", "") &&
                 pump([&] { return session.connected; });
            if (ok) {
                session.client->Login("boss", "boss-bench", "bench", harness.VersionText(), "");
                ok = pump([&] { return session.signedIn; }) && departs.Start();
            }
        }
        if (!ok) {
            std::printf("the stand-in or the sign-in failed: %s\n", harness.LastError().c_str());
            // Counted instead of returned, so that the teardown below still runs.
            ++bench::Failures();
        }
        for (int r = 0; ok && r < rounds; ++r) {
            // The department manager's fetch alone.
            memberAnswers = 0;
            const Clock::time_point f0 = Clock::now();
            departs.FetchDepartMemberItem(kDepart);
            if (!pump([&] { return memberAnswers == kUsers; })) {
                std::printf("round %d: the members did not all come\n", r);
                ++bench::Failures();
                break;
            }
            const double fetchMs = Ms(Clock::now() - f0);

            // The chooser: its top levels first, then the department opened.
            CUserChooserServices services;
            services.ownUserId = session.ownId;
            // A null department means the top level and is asked for as id 0. The answers come
            // back through the listeners above.
            services.fetchDepart = [&](const tagDEPART_ITEM* d) {
                departs.FetchDepartItem(d ? d->departid : 0);
                departs.FetchDepartMemberItem(d ? d->departid : 0);
            };
            dlg = new CDlgUserInfoSelect(nullptr, services);
            dlg->Show();
            std::list<tagUserInfo> none;
            dlg->Begin(none);
            CTreeGroupMember* org = dlg->GetOrgTree();
            pump([&] { return org->FindDepartNode(1).IsOk(); });
            dlg->GetOrgTree()->ActivateNode(org->FindDepartNode(1));
            if (!pump([&] { return org->FindDepartNode(kDepart).IsOk(); })) {
                std::printf("round %d: the department did not come\n", r);
                ++bench::Failures();
                break;
            }
            // Opening the upper levels also brought member answers, so the count starts again
            // here.
            memberAnswers = 0;
            const Clock::time_point c0 = Clock::now();
            org->ActivateNode(org->FindDepartNode(kDepart));
            // With the manager's own answer arriving late, 2,000 answers can mean 1,999 users of
            // this department, so the node count has to agree as well.
            const bool all = pump([&] {
                // The head of the company may still come from the level above.
                return memberAnswers >= kUsers &&
                       org->GetChildrenCount(org->FindDepartNode(kDepart), false) == static_cast<std::size_t>(kUsers);
            });
            // Paints at once whatever is still invalid, so that the drawing falls inside the
            // measured time.
            org->Update();
            const double chooserMs = Ms(Clock::now() - c0);
            // A timeout does not end the round: its time is then above 20,000 ms, so the limit
            // below fails too.
            if (!all) {
                std::printf("round %d: the chooser did not show every member (%d answers, %zu nodes)\n", r,
                            memberAnswers, org->GetChildrenCount(org->FindDepartNode(kDepart), false));
                ++bench::Failures();
            }
            std::printf("round %d: %d members in the chooser %.1f ms, the fetch alone %.1f ms (ratio %.2f)\n", r,
                        kUsers, chooserMs, fetchMs, chooserMs / fetchMs);
            Check(chooserMs <= 500.0, "the department shows within 500 ms");
            // The deletion of a top-level window is deferred. With dlg cleared before events run
            // again, a late answer is not handed to the dying chooser.
            dlg->Destroy();
            dlg = nullptr;
            wxTheApp->Yield(true);
        }
        // The manager stops while its client still exists, and the client is released before the
        // servers stop. What they leave queued runs while the loop is still this thread's current
        // one.
        departs.Stop();
        if (session.client)
            session.client->Release();
        loop.RunPending();
        SetCurrentThreadLoop(nullptr);
        harness.Stop();
    }
    std::filesystem::remove_all(dir);
    wxEntryCleanup();
    return bench::Failures() == 0 ? 0 : 1;
}
