// Figures of the IM session manager and its message store, each against a
// peer measured in the same run:
//  1. Chat lines from alice to bob through both managers, the server
//     clients and the stand-in servers in this process: lines per second,
//     and p50/p99 from the send to bob's window's OnChatMessage, against a
//     bare server-client MESSAGE between two other users through the same
//     servers (at most 2 ms added at p99). Beside it the send to the line
//     stored in bob's tqa.db, and a bare insert into the same file timed
//     alone: the disk's commit is not the manager's.
//  1b. Peer packets (user data of sub-command 1) from alice's manager to
//     bob's open window the same way: packets per second in a burst and
//     p50/p99 from SendPeerPacket to OnPeerPacket, against a bare
//     server-client USER_DATA between the other two users (at most 1 ms
//     added at p99).
//  2. On a store of 1,000,000 rows: the latest 20 lines of a conversation
//     (at most 5 ms), a 50,000-line conversation read line by line against
//     one ordered select of the same rows (at most 1 s), and a search (at
//     most 1 s and within 3 times SQLite's instr on the same rows).
// Prints the figures and PASS or FAIL per limit; exits 1 on a failure.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchFigures.h"
#include "BigMessageStore.h"
#include "ImUser.h"
#include "base/CppSQLite3.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"

namespace {

using bench::Check;
using bench::Clock;
using bench::Ms;
using bench::Percentile;

// A bare server client: only its MESSAGE arrivals are noted.
class BareNotify : public CKVMTC2SNotifyBase {
public:
    bool connected = false;
    bool signedIn = false;
    int received = 0;
    Clock::time_point last;
    void OnConnected() override { connected = true; }
    void OnLogin(std::uint16_t ret, std::uint32_t) override { signedIn = ret == 0; }
    void OnMessage(std::uint32_t, CCmdPacket&) override
    {
        last = Clock::now();
        ++received;
    }
    void OnUserData(std::uint32_t, CCmdPacket&) override
    {
        lastUserData = Clock::now();
        ++userData;
    }
    int userData = 0;
    Clock::time_point lastUserData;
};

struct BareUser {
    BareNotify notify;
    IKVMTC2S* client = CreateKVClient(notify);
    ~BareUser() { client->Release(); }
};

CCmdPacket Line(int i)
{
    CCmdPacket p;
    p.PutAttrib("msg", PW2A(L"第") + std::to_string(i) + PW2A(L"行：今天下午三点开会"));
    p.PutAttrib("fontface", PW2A(L"宋体"));
    p.PutAttribUL("fontsize", 10);
    p.PutAttribUL("fontcolor", 0);
    p.PutAttribUL("fontflags", 0);
    return p;
}

void ManagersAgainstBareClients()
{
    std::printf("1. chat lines through the managers and the stand-in\n");
    CHeadlessLoop loop;
    SetCurrentThreadLoop(&loop);
    {
        CStandinHarness harness;
        if (!harness.Start()) {
            std::printf("  the stand-in does not start: %s\n", harness.LastError().c_str());
            ++bench::Failures();
            SetCurrentThreadLoop(nullptr);
            return;
        }
        auto pump = [&](const auto& until) { return loop.RunUntil(until, 10000); };
        auto alice = std::make_unique<CImUser>(loop);
        auto bob = std::make_unique<CImUser>(loop);
        BareUser carol, dave;
        bool ok =
            SignInClient(
                *alice->client, harness, "alice", pump, [&] { return alice->connected; },
                [&] { return alice->signedIn; }) &&
            SignInClient(
                *bob->client, harness, "bob", pump, [&] { return bob->connected; }, [&] { return bob->signedIn; }) &&
            SignInClient(
                *carol.client, harness, "carol", pump, [&] { return carol.notify.connected; },
                [&] { return carol.notify.signedIn; }) &&
            SignInClient(
                *dave.client, harness, "dave", pump, [&] { return dave.notify.connected; },
                [&] { return dave.notify.signedIn; }) &&
            pump([&] { return bob->imc.IsFriendListComplete(); });
        if (!ok) {
            std::printf("  sign-in failed\n");
            ++bench::Failures();
            SetCurrentThreadLoop(nullptr);
            return;
        }
        Clock::time_point shown, stored;
        int shownCount = 0, storedCount = 0;
        bob->windows.onChat = [&](const CCmdPacket&, bool isStored) {
            if (isStored) {
                stored = Clock::now();
                ++storedCount;
            } else {
                shown = Clock::now();
                ++shownCount;
            }
        };
        const std::uint32_t bobId = bob->Uid();
        const std::uint32_t daveId = CStandinHarness::Demo("dave").uid;
        constexpr int kRounds = 1000;
        std::vector<double> managed, toStored, bare;
        for (int i = 0; i < kRounds + 20; ++i) {
            // Alternating, so that both paths see the same load.
            CCmdPacket a = Line(i);
            const Clock::time_point t0 = Clock::now();
            alice->imc.SendChatMessage(bobId, a);
            if (!pump([&] { return storedCount == i + 1; }))
                break;
            CCmdPacket b = Line(i);
            const Clock::time_point t1 = Clock::now();
            carol.client->SendMessage(daveId, b);
            if (!pump([&] { return dave.notify.received == i + 1; }))
                break;
            if (i < 20)
                continue;  // warm-up
            managed.push_back(Ms(shown - t0));
            toStored.push_back(Ms(stored - t0));
            bare.push_back(Ms(dave.notify.last - t1));
        }
        if (managed.size() != kRounds) {
            std::printf("  lines were lost\n");
            ++bench::Failures();
        }
        // Throughput: a burst, every line stored.
        constexpr int kBurst = 2000;
        const int before = storedCount;
        const Clock::time_point b0 = Clock::now();
        for (int i = 0; i < kBurst; ++i) {
            CCmdPacket a = Line(i);
            alice->imc.SendChatMessage(bobId, a);
        }
        pump([&] { return storedCount == before + kBurst; });
        const double burstMs = Ms(Clock::now() - b0);

        // A bare insert into bob's tqa.db, the same row, timed alone.
        std::vector<double> inserts;
        {
            CMsgDBManager store;
            store.Open(FSPath2WCS(bob->store.Path()));
            for (int i = 0; i < 500; ++i) {
                const Clock::time_point t = Clock::now();
                store.Insert(1001, bobId, "2024-05-01 08:00:00", Line(i).GetAttrib("msg"), PW2A(L"宋体"), 10, 0, 0, 0);
                inserts.push_back(Ms(Clock::now() - t));
            }
        }
        const double mp50 = Percentile(managed, 0.5), mp99 = Percentile(managed, 0.99);
        const double bp50 = Percentile(bare, 0.5), bp99 = Percentile(bare, 0.99);
        std::printf("  send to OnChatMessage: p50 %.3f ms, p99 %.3f ms (%zu lines)\n", mp50, mp99, managed.size());
        std::printf("  bare MESSAGE between two server clients: p50 %.3f ms, p99 %.3f ms\n", bp50, bp99);
        std::printf("  send to stored in tqa.db: p50 %.3f ms, p99 %.3f ms\n", Percentile(toStored, 0.5),
                    Percentile(toStored, 0.99));
        std::printf("  bare insert into the same tqa.db: p50 %.3f ms, p99 %.3f ms\n", Percentile(inserts, 0.5),
                    Percentile(inserts, 0.99));
        std::printf("  burst of %d lines shown and stored: %.0f ms, %.0f lines/s\n", storedCount - before, burstMs,
                    (storedCount - before) * 1000.0 / burstMs);
        Check(mp99 - bp99 <= 2.0, "the managers add at most 2 ms at p99");
        bob->windows.onChat = nullptr;

        // Peer packets (user data of sub-command 1) from alice's manager to
        // bob's open window, against a bare USER_DATA from carol to dave.
        std::printf("1b. peer packets through the managers and the stand-in\n");
        bob->imc.OpenSessionWindow(alice->Uid(), false);
        const CWindowRecord* window = bob->windows.For(alice->Uid());
        auto peerPacket = [](int i) {
            CCmdPacket p;
            p.PutAttrib("msgtype", "video_mcu_change");
            p.PutAttribUL("seq", static_cast<std::uint32_t>(i));
            return p;
        };
        std::vector<double> peer, bareData;
        for (int i = 0; i < kRounds + 20 && window; ++i) {
            const std::size_t calls = window->calls.size();
            CCmdPacket a = peerPacket(i);
            const Clock::time_point t0 = Clock::now();
            alice->imc.SendPeerPacket(bobId, a);
            if (!pump([&] { return window->calls.size() == calls + 1; }))
                break;
            const Clock::time_point arrived = Clock::now();
            const int seen = dave.notify.userData;
            CCmdPacket b = peerPacket(i);
            b.PutAttribUS("subcmd", 1);
            const Clock::time_point t1 = Clock::now();
            carol.client->SendUserData(daveId, b);
            if (!pump([&] { return dave.notify.userData == seen + 1; }))
                break;
            if (i < 20)
                continue;
            peer.push_back(Ms(arrived - t0));
            bareData.push_back(Ms(dave.notify.lastUserData - t1));
        }
        if (peer.size() != kRounds) {
            std::printf("  peer packets were lost\n");
            ++bench::Failures();
        }
        const std::size_t callsBefore = window ? window->calls.size() : 0;
        const Clock::time_point p0 = Clock::now();
        for (int i = 0; i < kBurst; ++i) {
            CCmdPacket a = peerPacket(i);
            alice->imc.SendPeerPacket(bobId, a);
        }
        pump([&] { return window && window->calls.size() == callsBefore + static_cast<std::size_t>(kBurst); });
        const double peerBurstMs = Ms(Clock::now() - p0);
        const int bareBefore = dave.notify.userData;
        const Clock::time_point q0 = Clock::now();
        for (int i = 0; i < kBurst; ++i) {
            CCmdPacket b = peerPacket(i);
            b.PutAttribUS("subcmd", 1);
            carol.client->SendUserData(daveId, b);
        }
        pump([&] { return dave.notify.userData == bareBefore + kBurst; });
        const double bareBurstMs = Ms(Clock::now() - q0);
        const double pp99 = Percentile(peer, 0.99), dp99 = Percentile(bareData, 0.99);
        std::printf("  SendPeerPacket to OnPeerPacket: p50 %.3f ms, p99 %.3f ms (%zu packets)\n", Percentile(peer, 0.5),
                    pp99, peer.size());
        std::printf("  bare USER_DATA between two server clients: p50 %.3f ms, p99 %.3f ms\n",
                    Percentile(bareData, 0.5), dp99);
        const double peerRate = kBurst * 1000.0 / peerBurstMs, bareRate = kBurst * 1000.0 / bareBurstMs;
        std::printf("  bursts of %d: %.0f peer packets/s, %.0f bare user data/s (ratio %.2f)\n", kBurst, peerRate,
                    bareRate, peerRate / bareRate);
        Check(pp99 - dp99 <= 1.0, "the managers add at most 1 ms at p99 to a peer packet");
        alice.reset();
        bob.reset();
        loop.RunPending();
    }
    SetCurrentThreadLoop(nullptr);
}

// Every row of one statement on a connection of its own, each read as the
// store reads a row: how many, and how long it took.
std::pair<std::size_t, double> TimeSelect(const std::string& path, const char* sql,
                                          const std::function<void(CppSQLite3Statement&)>& bind)
{
    CppSQLite3DB db;
    db.openExisting(FSPath2WCS(path));
    const Clock::time_point t0 = Clock::now();
    CppSQLite3Statement st = db.compileStatement(sql);
    bind(st);
    std::size_t rows = 0;
    for (CppSQLite3Query q = st.execQuery(); !q.eof(); q.nextRow()) {
        tagMsgRecord row;
        row.uid = static_cast<std::uint32_t>(q.getInt64Field(0));
        row.fromid = static_cast<std::uint32_t>(q.getInt64Field(1));
        row.toid = static_cast<std::uint32_t>(q.getInt64Field(2));
        row.datetime = q.getStringField(3);
        row.message = q.getStringField(4);
        row.fontface = q.getStringField(5);
        row.fontsize = static_cast<std::uint32_t>(q.getInt64Field(6));
        row.fontcolor = static_cast<std::uint32_t>(q.getInt64Field(7));
        row.fontflags = static_cast<std::uint32_t>(q.getInt64Field(8));
        ++rows;
    }
    return {rows, Ms(Clock::now() - t0)};
}

// The store of 1,000,000 rows of BigMessageStore.h.
void BigStore()
{
    std::printf("2. a store of 1,000,000 rows\n");
    kvtest::ScratchDir dir;
    CMessageStoreFile file(dir.Path());
    const Clock::time_point f0 = Clock::now();
    FillBigMessageStore(file);
    std::printf("  filled in %.0f ms\n", Ms(Clock::now() - f0));
    CMsgDBManager store;
    if (!store.Open(FSPath2WCS(file.Path()))) {
        std::printf("  the store does not open\n");
        ++bench::Failures();
        return;
    }

    std::vector<double> recent;
    for (int i = 0; i < 1000; ++i) {
        std::list<tagMsgRecord> rows;
        const Clock::time_point t = Clock::now();
        store.RecentConversation(1001, 1002, rows, 20);
        recent.push_back(Ms(Clock::now() - t));
        if (rows.size() != 20) {
            std::printf("  recent lines: %zu, not 20\n", rows.size());
            ++bench::Failures();
            break;
        }
    }
    std::printf("  latest 20 lines: p50 %.3f ms, p99 %.3f ms\n", Percentile(recent, 0.5), Percentile(recent, 0.99));
    Check(Percentile(recent, 0.99) <= 5.0, "the latest 20 lines within 5 ms");

    const Clock::time_point r0 = Clock::now();
    std::size_t lineByLine = 0;
    tagMsgRecord r;
    for (std::uint32_t after = 0; store.NextConversationLine(after, 1001, 1002, r); after = r.uid)
        ++lineByLine;
    const double lineMs = Ms(Clock::now() - r0);
    const auto [oneSelect, selectMs] = TimeSelect(
        file.Path(),
        "select uid, fromid, toid, datetime, message, fontface, fontsize, fontcolor, fontflags from res_msg "
        "where isgroup is null and ((fromid = ?1 and toid = ?2) or (fromid = ?2 and toid = ?1)) order by uid;",
        [](CppSQLite3Statement& st) {
            st.bind(1, 1001);
            st.bind(2, 1002);
        });
    std::printf("  conversation of %zu lines line by line: %.0f ms; one ordered select of %zu: %.0f ms (ratio %.1f)\n",
                lineByLine, lineMs, oneSelect, selectMs, selectMs > 0 ? lineMs / selectMs : 0.0);
    Check(lineByLine == 50000 && oneSelect == 50000, "the whole conversation read both ways");
    Check(lineMs <= 1000.0, "the conversation line by line within 1 s");

    const std::string keyword = PW2A(L"开会");
    std::list<tagMsgRecord> found;
    const Clock::time_point q0 = Clock::now();
    store.SearchAll(keyword, found, 0);
    const double searchMs = Ms(Clock::now() - q0);
    // Bytes against bytes: as text, instr would read GBK as UTF-8.
    const auto [instrRows, instrMs] = TimeSelect(
        file.Path(),
        "select uid, fromid, toid, datetime, message, fontface, fontsize, fontcolor, fontflags from res_msg "
        "where isgroup is null and instr(cast(message as blob), ?1) > 0;",
        [&](CppSQLite3Statement& st) {
            st.bind(1, reinterpret_cast<const unsigned char*>(keyword.data()), static_cast<int>(keyword.size()));
        });
    std::printf("  search for a GBK word: %zu rows in %.0f ms; instr on the bytes: %zu rows in %.0f ms (%.2f times)\n",
                found.size(), searchMs, instrRows, instrMs, instrMs > 0 ? searchMs / instrMs : 0.0);
    Check(found.size() == instrRows && !found.empty(), "the search finds what instr finds");
    Check(searchMs <= 1000.0, "the search within 1 s");
    Check(searchMs <= 3 * instrMs, "the search within 3 times instr");
}

}  // namespace

int main()
{
    ManagersAgainstBareClients();
    BigStore();
    return bench::Failures() == 0 ? 0 : 1;
}
