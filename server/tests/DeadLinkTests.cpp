// A command connection whose path dies: the peer stops taking data, so what
// the client sends stays unacknowledged. With a short limit for that in the
// test's connection settings, the session ends through the watchdog with
// reason 0, once, as it does for a connection the server closed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/CmdPacket.h"
#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "base/testing/WaitUntil.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ScriptedPeer.h"
#include "ClientTCP.h"
#include "KVMTC2SRouter.h"
#include "RecordingNotify.h"

namespace {

using Peer = nettest::CScriptedPeer;

std::string BE32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Header(std::uint32_t type)
{
    return BE32(type) + BE32(0);
}

std::string Frame(const CCmdPacket& packet)
{
    char* bytes = nullptr;
    std::uint32_t n = packet.GetData(&bytes);
    std::string frame = BE32(n) + std::string(bytes, n);
    delete[] bytes;
    return frame;
}

class DeadLink : public ::testing::Test {
protected:
    DeadLink() { SetCurrentThreadLoop(&loop); }
    ~DeadLink() override
    {
        stopped = true;
        SetCurrentThreadLoop(nullptr);
    }

    CHeadlessLoop loop;
    RecordingNotify notify;
    std::atomic<bool> stopped{false};
};

TEST_F(DeadLink, UnacknowledgedDataEndsTheSessionOnceWithReasonZero)
{
    // The command server answers the handshake, then takes no more bytes.
    Peer command([&](nettest::CFd& connection) {
        if (nettest::ReadExactly(connection, 8).size() != 8 || !nettest::WriteAll(connection.Get(), Header(0)))
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stopped && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // The node server names it.
    Peer node([&](nettest::CFd& connection) {
        if (nettest::ReadExactly(connection, 8).size() != 8 || !nettest::WriteAll(connection.Get(), Header(100)))
            return;
        const std::string length = nettest::ReadExactly(connection, 4);
        if (length.size() != 4)
            return;
        const auto* u = reinterpret_cast<const unsigned char*>(length.data());
        nettest::ReadExactly(connection, (std::size_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3]);
        CCmdPacket answer("VUD_C2N", "CONNECT", 0, 0);
        answer.PutAttrib("errcode", "ok");
        answer.PutAttrib("ip", "127.0.0.1");
        answer.PutAttribUS("port", command.Port());
        nettest::WriteAll(connection.Get(), Frame(answer));
        nettest::WaitForClose(connection.Get(), 10000);
    });

    CTcpKeepAlive fast;
    fast.idleS = 1;
    fast.intervalS = 1;
    fast.probes = 1;
    fast.userTimeoutMs = 1000;
    CRouterEnv env = CRouterEnv::Default();
    env.createClient = [fast](CClientTCPNotify& owner, std::uint32_t type) -> IClientTCP* {
        return new CClientTCP(owner, type, fast);
    };
    auto* router = new KVMTC2SRouter(notify, env);
    ASSERT_TRUE(router->Connect("127.0.0.1", node.Port(), 0, "", 0, "", ""));
    ASSERT_TRUE(WaitUntil(loop, [&] { return notify.Count("OnConnected") == 1; }));

    // More than the peer's window and our own buffers hold.
    CCmdPacket big("VUD_IM", "MESSAGE", 0, 0);
    big.PutAttrib("msg", std::string(256 * 1024, 'x'));
    for (int i = 0; i < 64; ++i)
        router->SendCmdPacket(big);
    EXPECT_TRUE(WaitUntil(loop, [&] { return notify.Count("OnDisconnected") == 1; }, 20000));
    EXPECT_EQ(notify.Texts().back(), "OnDisconnected(0)");
    // Nothing further, whatever the connection does next.
    loop.RunUntil([] { return false; }, 1500);
    EXPECT_EQ(notify.Count("OnDisconnected"), 1u);
    stopped = true;
    router->Release();
}

}  // namespace
