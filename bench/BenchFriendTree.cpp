// Figures of the friends tree fed by the session manager, each against a
// peer measured in the same run, on an account of 2,000 friends in 40
// groups of a seed written for the run:
//  1. Sign-in until every group caption is right (the manager, its inbox
//     and the tree), against a bare server client receiving the same
//     groups and friends (ratio, and at most 1 s).
//  2. A burst of 1,000 presence changes of 10 friends on line: the latency
//     of calls posted to the user-interface loop every 2 ms meanwhile (p99
//     at most 50 ms), against the same probe while a bare server client
//     receives the same burst (the stand-in and the clients share the
//     process and its cores) and with the loop idle.
// Prints the figures and PASS or FAIL per limit; exits 1 on a failure.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "ImUser.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "standin/StandinHarness.h"

namespace {

using bench::Check;
using bench::Clock;
using bench::Ms;
using bench::Percentile;

constexpr std::uint32_t kOwner = 1;
// The seed numbers the friends from 2 to 2001, as user 1 is the owner; spread over the 40 groups
// they make 50 members each.
constexpr int kFriends = 2000;
constexpr int kGroups = 40;
constexpr int kOnline = 10;
constexpr int kPresenceChanges = 1000;
const char* const kDomain = "bench";

// The seed and the friends' sign-in both take the user name from here, so user 2 is "u2" in both
// places.
std::string Name(std::uint32_t uid)
{
    return "u" + std::to_string(uid);
}

// The organisation: the owner (user 1) with every other user as a friend.
bool WriteSeed(const std::string& path)
{
    std::ofstream out(path);
    out << "[Domain]\nName = " << kDomain << "\n\n[User 1]\nUserName = owner\nPassword = owner-pw\nNickName = 主人\n";
    out << "Friends = ";
    // Writes one comma-separated line, with no comma before the first id: "2, 3, 4" and so on up
    // to 2001.
    for (int i = 0; i < kFriends; ++i)
        out << (i ? ", " : "") << 2 + i;
    out << "\n";
    for (int i = 0; i < kFriends; ++i)
        out << "\n[User " << 2 + i << "]\nUserName = " << Name(2 + i) << "\nPassword = pw\nNickName = 用户" << 2 + i
            << "\n";
    // A failed open or insertion leaves the stream in a failed state, so this one test covers the
    // open and the insertions above.
    return static_cast<bool>(out);
}

// Signs in either kind of client. The caller passes the two conditions to wait for, since a
// managed user and a bare one keep their flags in different places. False means that the
// connection was refused or that one of the waits ran out.
template <typename Client, typename Pump, typename Connected, typename SignedIn>
bool SignIn(Client& client, const CStandinHarness& harness, const std::string& user, const std::string& password,
            Pump pump, Connected connected, SignedIn signedIn)
{
    // The login goes out only once the connected flag has been seen; a refused Connect returns at
    // once, without waiting.
    if (!client.Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", "") || !pump(connected))
        return false;
    client.Login(user, password, kDomain, harness.VersionText(), "");
    return pump(signedIn);
}

// A bare server client: what the friend list brings, counted.
class BareNotify : public CKVMTC2SNotifyBase {
public:
    // The flags and counters are atomic, so the waits can read them whichever thread the callbacks
    // run on.
    std::atomic<bool> connected{false};
    std::atomic<bool> signedIn{false};
    std::atomic<int> users{0};
    std::atomic<int> groups{0};
    std::atomic<bool> ended{false};
    void OnConnected() override { connected = true; }
    // Only a result of 0 counts as signed in. After a refusal the flag stays false, and SignIn
    // fails when its wait runs out.
    void OnLogin(std::uint16_t ret, std::uint32_t) override { signedIn = ret == 0; }
    void OnUserItem(tagUSER_ITEM&) override { ++users; }
    void OnFriendGroupItem(tagContactGroupItem&) override { ++groups; }
    void OnFetchFriendEnd() override { ended = true; }
    // Counts notifications, not friends: ten changes of one friend add ten. A reader that wants
    // one burst must subtract the count from before it.
    void OnUserStatus(std::uint32_t, std::uint8_t) override { ++statuses; }
    std::atomic<int> statuses{0};
};

// The order of the members matters: notify is built before the client that is created with it, and
// the destructor releases the client while notify still exists.
struct BareUser {
    BareNotify notify;
    IKVMTC2S* client = CreateKVClient(notify);
    ~BareUser() { client->Release(); }
};

// Works out each caption afresh from the members the tree holds and compares it with the stored
// one, so it turns true only when the list is complete and the captions have caught up with it.
bool CaptionsRight(CImUser& u)
{
    CFriendTree& tree = u.imc.GetFriendTree();
    // The friend count must match exactly, but the groups need only reach 40, because the tree
    // lists its built-in groups among them.
    if (tree.GetFriendCount() != static_cast<std::size_t>(kFriends) || tree.Groups().size() < kGroups)
        return false;
    for (const CFriendTree::CGroup& g : tree.Groups()) {
        if (g.record.groupid < CFriendTree::kBuiltInGroups)
            continue;
        const int members = static_cast<int>(g.friends.size());
        int present = 0;
        for (const FRIEND_RECORD& f : g.friends)
            present += CFriendTree::IsPresent(f.status) ? 1 : 0;
        // With nobody on line, a group of 50 must read as GroupCaption gives it for 0 present of
        // 50 members.
        if (g.caption != CFriendTree::GroupCaption(g.record.groupname, present, members))
            return false;
    }
    return true;
}

// Calls posted to the loop every 2 ms from another thread until stop; the
// delays until each ran.
class CLoopProbe {
public:
    explicit CLoopProbe(IThreadLoop& loop) : m_loop(loop)
    {
        // The thread starts in the constructor's body, not in the initialiser list, because
        // m_delays is declared after m_thread and must exist before the first posted call can run.
        m_thread = std::thread([this] {
            while (!m_stop) {
                const Clock::time_point posted = Clock::now();
                // The time of posting is copied into the call, so the delay is the time spent
                // waiting in the loop. Only these calls write m_delays, on the loop's thread, so
                // it needs no lock. They hold a pointer to the probe, which must therefore outlive
                // the last of them.
                m_loop.Post([this, posted] { m_delays.push_back(Ms(Clock::now() - posted)); });
                // The pause sets the rate: at 2 ms or more between posts, 500 ms give at most
                // about 250 samples.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~CLoopProbe() { Stop(); }
    void Stop()
    {
        m_stop = true;
        // A second call finds nothing to join, so the destructor may follow an explicit Stop.
        if (m_thread.joinable())
            m_thread.join();
    }
    // User-interface thread, after Stop and a last run of the loop.
    const std::vector<double>& Delays() const { return m_delays; }

private:
    IThreadLoop& m_loop;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<double> m_delays;
};

void Run()
{
    kvtest::ScratchDir dir;
    const std::string seed = dir.File("bench-seed.ini");
    if (!WriteSeed(seed)) {
        std::printf("the seed cannot be written\n");
        ++bench::Failures();
        return;
    }
    CStandinSettings settings = CStandinHarness::TestSettings();
    settings.seedPath = seed;
    CHeadlessLoop loop;
    // The loop is a local of Run, so each return from here on first sets the thread's loop back to
    // null.
    SetCurrentThreadLoop(&loop);
    CStandinHarness harness(settings);
    if (!harness.Start()) {
        std::printf("the stand-in does not start: %s\n", harness.LastError().c_str());
        ++bench::Failures();
        SetCurrentThreadLoop(nullptr);
        return;
    }
    // Every wait of the run shares this one limit; the result tells whether the condition came
    // true.
    auto pump = [&](const auto& until) { return loop.RunUntil(until, 30000); };

    // Setting up: 40 groups, the friends spread over them, through the
    // server as a user would.
    {
        // This session ends with the block, before the timed rounds. Those rely on the groups made
        // here being on the server, since CaptionsRight asks for 40 of them.
        CImUser owner(loop);
        if (!SignIn(
                *owner.client, harness, "owner", "owner-pw", pump, [&] { return owner.connected; },
                [&] { return owner.signedIn; }) ||
            !pump([&] { return owner.imc.IsFriendListComplete(); })) {
            std::printf("the owner cannot sign in\n");
            ++bench::Failures();
            SetCurrentThreadLoop(nullptr);
            return;
        }
        for (int g = 0; g < kGroups; ++g)
            owner.imc.AddFriendGroup(L"组" + std::to_wstring(g + 1));
        std::vector<std::uint32_t> ids;
        pump([&] {
            // The condition is tested again and again while the loop runs, so the list is rebuilt
            // each time; otherwise the same ids would pile up.
            ids.clear();
            for (const auto& g : owner.imc.GetFriendTree().Groups())
                if (g.record.groupid >= CFriendTree::kBuiltInGroups)
                    ids.push_back(g.record.groupid);
            return ids.size() == kGroups;
        });
        // Deals the friends out in turn: friends 2, 42 and 82 go to the first group, 3, 43 and 83
        // to the second, 50 to each in the end.
        for (int i = 0; i < kFriends; ++i)
            owner.imc.UpdateFriendGroup(2 + i, ids[i % kGroups]);
        const bool moved = pump([&] {
            // Group 0 empties as the friends move out of it. The total is tested as well, so that
            // friends missing from the tree do not pass for moved ones.
            return owner.imc.GetFriendTree().GetGroupMemberCount(0) == 0 &&
                   owner.imc.GetFriendTree().GetFriendCount() == kFriends;
        });
        Check(moved, "the friends are spread over the groups");
    }

    std::printf("1. sign-in of an account with %d friends in %d groups\n", kFriends, kGroups);
    std::vector<double> managed, bare;
    // Managed and bare sign-ins alternate, so both medians come from the same stretch of the run.
    // Each round builds new clients, and its clock starts before Connect, after they are built.
    for (int round = 0; round < 5; ++round) {
        {
            CImUser owner(loop);
            const Clock::time_point t0 = Clock::now();
            const bool ok = SignIn(
                                *owner.client, harness, "owner", "owner-pw", pump, [&] { return owner.connected; },
                                [&] { return owner.signedIn; }) &&
                            pump([&] { return owner.imc.IsFriendListComplete() && CaptionsRight(owner); });
            if (!ok) {
                Check(false, "the captions come right");
                break;
            }
            managed.push_back(Ms(Clock::now() - t0));
        }
        {
            BareUser owner;
            const Clock::time_point t0 = Clock::now();
            const bool ok =
                SignIn(
                    *owner.client, harness, "owner", "owner-pw", pump, [&] { return owner.notify.connected.load(); },
                    [&] { return owner.notify.signedIn.load(); }) &&
                [&] {
                    owner.client->FetchFriendGroupList();
                    owner.client->FetchFriendList();
                    return pump([&] {
                        // Groups and friends are separate requests, so the end of the friend list
                        // alone does not show that the groups have come; the counts are tested
                        // too.
                        return owner.notify.ended && owner.notify.users == kFriends && owner.notify.groups >= kGroups;
                    });
                }();
            if (!ok) {
                Check(false, "the bare client gets the list");
                break;
            }
            bare.push_back(Ms(Clock::now() - t0));
        }
    }
    if (!managed.empty() && !bare.empty()) {
        // The median of five rounds keeps one slow round from deciding the result. The ratio is
        // only printed; the limit applies to the managed time.
        const double m = Percentile(managed, 0.5), b = Percentile(bare, 0.5);
        std::printf("  manager and tree: median %.1f ms; bare server client: median %.1f ms; ratio %.2f\n", m, b,
                    m / b);
        Check(m <= 1000.0, "every caption right within 1 s of the sign-in");
    }

    std::printf("2. %d presence changes of %d friends on line\n", kPresenceChanges, kOnline);
    CImUser owner(loop);
    if (!SignIn(
            *owner.client, harness, "owner", "owner-pw", pump, [&] { return owner.connected; },
            [&] { return owner.signedIn; }) ||
        !pump([&] { return owner.imc.IsFriendListComplete() && CaptionsRight(owner); })) {
        Check(false, "the owner signs in");
        SetCurrentThreadLoop(nullptr);
        return;
    }
    // Held by pointer because a BareUser must stay where it is: its client was created with its
    // notify, and a growing vector would move its elements.
    std::vector<std::unique_ptr<BareUser>> online;
    for (int i = 0; i < kOnline; ++i) {
        auto u = std::make_unique<BareUser>();
        if (!SignIn(
                *u->client, harness, Name(2 + i), "pw", pump, [&] { return u->notify.connected.load(); },
                [&] { return u->notify.signedIn.load(); })) {
            Check(false, "the friends sign in");
            SetCurrentThreadLoop(nullptr);
            return;
        }
        online.push_back(std::move(u));
    }
    // Waits until the tree shows all ten friends on line, so that their sign-ins do not disturb
    // the idle measurement.
    pump([&] {
        for (int i = 0; i < kOnline; ++i)
            if (owner.imc.GetUserStatus(2 + i) != 1)
                return false;
        return true;
    });
    // The order is fixed: Stop ends the posting, RunPending runs the calls still queued while the
    // probe exists, and only then are the delays complete. They are copied out because the probe
    // ends with this function.
    auto probeFor = [&](const std::function<bool()>& until) {
        CLoopProbe probe(loop);
        const bool ok = pump(until);
        probe.Stop();
        loop.RunPending();
        return std::make_pair(ok, probe.Delays());
    };
    const Clock::time_point idleEnd = Clock::now() + std::chrono::milliseconds(500);
    const auto idle = probeFor([&] { return Clock::now() >= idleEnd; });
    // Busy and away in turn, the last change of each friend away.
    const Clock::time_point t0 = Clock::now();
    // Each friend gets 100 changes. Changes 0 to 9 send 2, 10 to 19 send 3, and so on; 990 to 999
    // are round 99, an odd one, and send 3. The wait below looks for 3, so kPresenceChanges /
    // kOnline must stay even.
    for (int c = 0; c < kPresenceChanges; ++c)
        online[c % kOnline]->client->UpdateUserStatus(static_cast<std::uint8_t>((c / kOnline) % 2 == 0 ? 2 : 3));
    const auto burst = probeFor([&] {
        for (int i = 0; i < kOnline; ++i)
            if (owner.imc.GetUserStatus(2 + i) != 3)
                return false;
        return true;
    });
    // Counted from before the first change was sent, so it includes the sending as well as the
    // handling.
    const double took = Ms(Clock::now() - t0);
    Check(burst.first, "every friend ends away in the tree");
    if (!idle.second.empty() && !burst.second.empty()) {
        const double p99 = Percentile(burst.second, 0.99);
        std::printf(
            "  burst handled in %.1f ms; loop latency p50 %.2f ms, p99 %.2f ms (%zu probes); idle p99 "
            "%.2f ms\n",
            took, Percentile(burst.second, 0.5), p99, burst.second.size(), Percentile(idle.second, 0.99));
        // Only the latency during the burst has a limit; the idle figure is printed to show what
        // the loop and the probe cost by themselves.
        Check(p99 <= 50.0, "user-interface loop latency p99 within 50 ms during the burst");
    }

    // The same burst to a bare server client of the owner.
    owner.imc.Stop();
    owner.client->Release();
    owner.client = nullptr;
    owner.host.client = nullptr;
    BareUser bareOwner;
    if (!SignIn(
            *bareOwner.client, harness, "owner", "owner-pw", pump, [&] { return bareOwner.notify.connected.load(); },
            [&] { return bareOwner.notify.signedIn.load(); })) {
        Check(false, "the bare owner signs in");
        SetCurrentThreadLoop(nullptr);
        return;
    }
    // Sign-in may already have brought status notifications, so the burst is measured from this
    // count: with 10 before it, the wait ends at 1010.
    const int before = bareOwner.notify.statuses;
    const Clock::time_point b0 = Clock::now();
    for (int c = 0; c < kPresenceChanges; ++c)
        online[c % kOnline]->client->UpdateUserStatus(static_cast<std::uint8_t>((c / kOnline) % 2 == 0 ? 2 : 3));
    const auto bareBurst = probeFor([&] { return bareOwner.notify.statuses >= before + kPresenceChanges; });
    const double bareTook = Ms(Clock::now() - b0);
    if (bareBurst.first && !bareBurst.second.empty())
        std::printf("  bare server client: burst received in %.1f ms; loop latency p50 %.2f ms, p99 %.2f ms\n",
                    bareTook, Percentile(bareBurst.second, 0.5), Percentile(bareBurst.second, 0.99));
    online.clear();
    SetCurrentThreadLoop(nullptr);
}

}  // namespace

int main()
{
    Run();
    // Run returns nothing, even when it gives up early, so the failure count alone decides the
    // exit code.
    return bench::Failures() == 0 ? 0 : 1;
}
