// Figures of a vodozad room of 49 members through the stand-in servers in
// this process, each member a real server client with the room engine
// behind a noting view:
// - a chair's room-wide command (a layout change) from sending until the
//   last of the other 48 engines applied it, p50 and p99 over 200 commands,
//   against the same chair sending one "MESSAGE" to each of the 48 through
//   the same stand-in until the last arrived, in the same run: at most 1.5
//   times at both percentiles;
// - a late joiner in that room, every member with an announced channel and
//   the floor, from its join to the room state applied by its engine, p99
//   over 50 entries: under 100 ms.
// Prints the figures and PASS or FAIL per limit; exits 1 on a failure.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "vodozad/testing/VodozadScenario.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Percentile;

constexpr int kMembers = 49;
constexpr int kCommands = 200;
constexpr int kEntries = 50;
constexpr std::uint32_t kRoom = 1;

}  // namespace

int main()
{
    CStandinHarness::RaiseOpenFileLimit(16 * kMembers + 200);
    CVodozadScenario room;
    if (!room.Start()) {
        std::printf("the stand-in does not start: %s\n", room.Standin().LastError().c_str());
        return 1;
    }
    // alice, the room's creator, chairs; 48 new accounts join her.
    std::vector<CRoomUser*> members;
    if (!room.Enter("alice", kRoom)) {
        std::printf("alice does not enter\n");
        return 1;
    }
    CRoomUser& alice = room.User("alice");
    for (int i = 1; i < kMembers; ++i) {
        const std::string name = "bench" + std::to_string(i);
        CRoomUser* u = room.Register(name, "pw-" + name);
        if (!u || !room.Enter(name, kRoom)) {
            std::printf("%s does not enter\n", name.c_str());
            return 1;
        }
        members.push_back(u);
    }
    if (!room.WaitFor([&] { return alice.engine->GetMemberList().size() == members.size(); }, 20000)) {
        std::printf("alice does not see every member\n");
        return 1;
    }

    std::vector<double> command, message;
    std::vector<std::size_t> seen(members.size(), 0);
    for (int n = 0; n < kCommands; ++n) {
        const std::uint8_t tmtype = static_cast<std::uint8_t>(1 + n % 8);
        auto start = Clock::now();
        room.Do("alice", [&](CVodozadImpl& e) { e.SetVodozadTMType(tmtype); });
        bool applied = room.WaitFor([&] {
            for (CRoomUser* u : members)
                if (u->engine->GetRoomState().scrn1tmtype != tmtype)
                    return false;
            return true;
        });
        command.push_back(Ms(Clock::now() - start));

        start = Clock::now();
        for (CRoomUser* u : members) {
            CCmdPacket m("VUD_IM", "MESSAGE", alice.uid, u->uid);
            m.PutAttrib("text", "n" + std::to_string(n));
            alice.client->SendPacket(m);
        }
        bool relayed = room.WaitFor([&] {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i]->Count("OnMessage") <= seen[i])
                    return false;
            return true;
        });
        message.push_back(Ms(Clock::now() - start));
        for (std::size_t i = 0; i < members.size(); ++i)
            seen[i] = members[i]->Count("OnMessage");
        if (!applied || !relayed) {
            std::printf("round %d: %s\n", n, applied ? "a message was lost" : "a member missed the command");
            return 1;
        }
    }

    // Every member announces a channel and takes the floor.
    for (CRoomUser* u : members) {
        tagMemberRunItem item;
        item.memberid = u->uid;
        item.channeltype = 0;
        item.natip = "127.0.0.1";
        u->engine->SendMemberRunItem(&item);
        room.Do("alice", [&](CVodozadImpl& e) { e.SetSpokenMan(u->uid); });
    }
    if (!room.WaitFor([&] { return alice.engine->IsSpokenMan(members.back()->uid); }, 20000)) {
        std::printf("the floor is not given\n");
        return 1;
    }
    CRoomUser* late = room.Register("latecomer", "pw-latecomer");
    if (!late) {
        std::printf("the late joiner cannot sign in\n");
        return 1;
    }
    std::vector<double> entry;
    for (int n = 0; n < kEntries; ++n) {
        auto start = Clock::now();
        late->joinCode = -1;
        late->client->JoinVodozad(kRoom);
        bool entered =
            room.WaitFor([&] { return late->engine && late->engine->GetRoomState().creatorid == alice.uid; });
        entry.push_back(Ms(Clock::now() - start));
        if (!entered) {
            std::printf("entry %d: no room state\n", n);
            return 1;
        }
        room.Leave("latecomer");
        if (!room.WaitFor([&] { return alice.engine->GetMemberList().size() == members.size(); })) {
            std::printf("entry %d: the leave is not seen\n", n);
            return 1;
        }
    }

    const double c50 = Percentile(command, 0.5), c99 = Percentile(command, 0.99);
    const double m50 = Percentile(message, 0.5), m99 = Percentile(message, 0.99);
    const double e99 = Percentile(entry, 0.99);
    std::printf("room-wide command to %d engines: p50 %.2f ms, p99 %.2f ms\n", kMembers - 1, c50, c99);
    std::printf("%d messages through the stand-in: p50 %.2f ms, p99 %.2f ms\n", kMembers - 1, m50, m99);
    std::printf("late joiner in a room of %d, join to room state: p50 %.2f ms, p99 %.2f ms\n", kMembers,
                Percentile(entry, 0.5), e99);
    bench::Check(c50 <= 1.5 * m50, "room-wide command p50 at most 1.5 times the messages'");
    bench::Check(c99 <= 1.5 * m99, "room-wide command p99 at most 1.5 times the messages'");
    bench::Check(e99 < 100.0, "late joiner's room state p99 under 100 ms");
    return bench::Failures() == 0 ? 0 : 1;
}
