// The peer-to-peer link set-up between two mediapeer processes signed in to
// the stand-in servers on loopback: the time from StartLink on one side to
// the link connected on both, against a "MESSAGE" round trip to oneself
// through the same command server and the same client library, taken by the
// same process just before. The link costs one command round trip (START, START_ACK) and one
// probe round trip, so its median may be at most 3 times the message's.
// Exit status 1 when the limit is missed.
//
// Usage: bench_p2p_link [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "PeerProcess.h"
#include "standin/StandinHarness.h"

namespace {

long long Field(const std::string& line)
{
    const std::size_t space = line.rfind(' ');
    return space == std::string::npos ? -1 : std::stoll(line.substr(space + 1));
}

bool SignIn(CPeerProcess& peer, CStandinHarness& harness, const std::string& user)
{
    const CDemoAccount account = CStandinHarness::Demo(user);
    return peer.Start({MEDIAPEER_PATH, "127.0.0.1", std::to_string(harness.NodePort()), account.username,
                       account.password, CStandinHarness::DemoDomain(), harness.VersionText()}) &&
           !peer.WaitLine("login 0 ").empty() && !peer.WaitLine("nat ").empty();
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    CStandinHarness harness;
    if (!harness.Start()) {
        std::fprintf(stderr, "the stand-in servers do not start: %s\n", harness.LastError().c_str());
        return 2;
    }
    const std::string aliceUid = std::to_string(CStandinHarness::Demo("alice").uid);
    const std::string bobUid = std::to_string(CStandinHarness::Demo("bob").uid);
    // A link once connected stays so until it is replaced: every round signs
    // in a new pair of processes, so that each set-up starts from nothing.
    std::vector<double> links, echoes;
    for (int i = 0; i < rounds; ++i) {
        CPeerProcess alice, bob;
        if (!SignIn(alice, harness, "alice") || !SignIn(bob, harness, "bob")) {
            std::fprintf(stderr, "round %d: a peer does not sign in\n", i);
            break;
        }
        std::size_t b = bob.LineCount();
        bob.Send("echo");
        const std::string echo = bob.WaitLine("echo ", b);
        if (echo.empty())
            break;
        echoes.push_back(static_cast<double>(Field(echo)) / 1000);

        const std::size_t a = alice.LineCount();
        b = bob.LineCount();
        alice.Send("await " + bobUid);
        if (alice.WaitLine("awaiting ", a).empty())
            break;
        bob.Send("linktime " + aliceUid);
        const std::string started = bob.WaitLine("started ", b);
        const std::string bobLinked = bob.WaitLine("linked ", b);
        const std::string aliceLinked = alice.WaitLine("linked ", a);
        if (started.empty() || bobLinked.empty() || aliceLinked.empty()) {
            std::fprintf(stderr, "round %d: the link was not connected on both sides\n", i);
            break;
        }
        links.push_back(static_cast<double>(std::max(Field(bobLinked), Field(aliceLinked)) - Field(started)) / 1000);
        alice.Send("quit");
        bob.Send("quit");
        alice.Finish();
        bob.Finish();
    }
    harness.Stop();

    const double link = bench::Percentile(links, 0.5);
    const double echo = bench::Percentile(echoes, 0.5);
    std::printf("peer-to-peer link set-up on loopback, %zu rounds\n", links.size());
    std::printf("  StartLink to connected on both sides: p50 %.3f ms, p90 %.3f ms\n", link,
                bench::Percentile(links, 0.9));
    std::printf("  MESSAGE round trip to oneself:        p50 %.3f ms, p90 %.3f ms\n", echo,
                bench::Percentile(echoes, 0.9));
    std::printf("  ratio of the medians: %.2f (limit 3)\n", echo > 0 ? link / echo : 0);
    bench::Check(!links.empty() && static_cast<int>(links.size()) == rounds, "every round linked");
    bench::Check(echo > 0 && link <= 3 * echo, "link set-up at most 3x a message round trip");
    return bench::Failures() ? 1 : 0;
}
