/*
 * Opens two thousand client connections to an echoing listener in the same process and event loop,
 * sends one distinct frame on each and checks that each client gets its own text back. The
 * open-file limit is raised for the test and restored at the end. Clients are released before
 * their notifies, and the listener before the loop.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SNetTestUtil.h"
#include "base/testing/WaitUntil.h"
#include "nettest/LoopbackPort.h"
#include "snet/Connection.h"
#include "snet/TCPClient.h"
#include "snet/TCPListener.h"

namespace {

constexpr int kConnections = 2000;

class CEchoConnection : public CConnection {
public:
    explicit CEchoConnection(SOCKET s) : CConnection(s) {}

protected:
    void OnReceivedFrame(const char* data, int len) override
    {
        SetDataBuffer(Buffer(std::string(data, static_cast<std::size_t>(len))));
    }
};

// Accepts into echoing framed connections, all in the one loop.
class CEchoListener : public CTCPListener {
public:
    ~CEchoListener() override
    {
        for (auto* c : accepted) {
            c->ReleaseConnections();
            delete c;
        }
    }
    std::vector<CEchoConnection*> accepted;  // loop thread until released

protected:
    // The new connection takes over the socket, and the listener keeps the pointer for its
    // destructor.
    void OnAccept(SOCKET s) override { accepted.push_back(new CEchoConnection(s)); }
};

TEST(ManyConnections, TwoThousandLoopbackConnectionsInOneLoop)
{
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Both ends live in this process, so each connection costs two descriptors: 2 * 2000 + 200 =
    // 4200.
    const rlim_t need = 2 * kConnections + 200;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < need)
        GTEST_SKIP() << "the hard limit of open files (" << limit.rlim_max << ") is below " << need;
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

    CLoopGuard loop;
    ASSERT_TRUE(loop.ok);
    auto listener = std::make_unique<CEchoListener>();
    ASSERT_TRUE(listener->Connect(0));
    const std::uint16_t port = listener->GetPort();

    std::vector<std::unique_ptr<CRecordingNotify>> notifies;
    std::vector<CTCPClient*> clients;
    for (int i = 0; i < kConnections; ++i) {
        int fd = nettest::ConnectLoopback(port);
        ASSERT_GE(fd, 0) << i;
        // Held by pointer because the client keeps a reference, which must stay valid as the
        // vector grows.
        notifies.push_back(std::make_unique<CRecordingNotify>());
        clients.push_back(new CTCPClient(*notifies.back(), fd));
    }
    // Sending starts after the last connect, so all connections are open at once.
    for (int i = 0; i < kConnections; ++i)
        clients[i]->SetDataBuffer(Buffer("client " + std::to_string(i)));
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (auto& n : notifies)
                if (n->FrameCount() == 0)
                    return false;
            return true;
        },
        30000));
    for (int i = 0; i < kConnections; ++i) {
        auto frames = notifies[i]->Frames();
        // Exactly one frame with the client's own number rules out duplicates and mixed-up
        // connections.
        ASSERT_EQ(frames.size(), 1u) << i;
        EXPECT_EQ(frames[0], "client " + std::to_string(i));
    }
    for (CTCPClient* c : clients) {
        c->ReleaseConnections();
        delete c;
    }
    listener->ReleaseConnections();
    listener.reset();
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace
