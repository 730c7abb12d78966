#pragma once
// The ground the media transport benchmarks stand on: the local relay
// manager, a stand-in relay with one endpoint, the road between them delayed
// or lossy both ways, and the direct way to the peer's local relay.
#include <cstdint>
#include <cstdio>
#include <string>

#include "BenchFigures.h"
#include "base/CmdPacket.h"
#include "interfaces/ILocalMcuMgr.h"
#include "interfaces/IP2P.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace bench {

// The endpoint's road both ways with that impairment; none by default.
inline void Impair(CStandinRelay& relay, std::uint16_t port, const CRelayImpairment& impairment = CRelayImpairment())
{
    relay.SetImpairment(port, true, impairment);
    relay.SetImpairment(port, false, impairment);
}

inline CRelayImpairment Delay(std::uint32_t delayMs, double loss = 0)
{
    CRelayImpairment impairment;
    impairment.delayMs = delayMs;
    impairment.loss = loss;
    return impairment;
}

// Starts the manager and the relay, opens the endpoint of that user and runs
// body(manager, relay, port); 2 when either cannot start, else 1 when a check
// failed and 0 when all held.
template <class Body>
int RunOnRelay(const char* program, std::uint32_t uid, Body&& body)
{
    ILocalMcuMgr* manager = CreateLocalMcuMgr(0);
    CStandinRelay relay;
    std::string error;
    if (!manager || !relay.Start(CRelaySettings(), error)) {
        std::fprintf(stderr, "%s: cannot start: %s\n", program, error.c_str());
        return 2;
    }
    const std::uint16_t port = relay.OpenEndpoint(1, uid);
    body(*manager, relay, port);
    relay.Stop();
    manager->ReleaseConnections();
    return Failures() == 0 ? 0 : 1;
}

// The direct way in one process: the peer-to-peer manager of this thread's
// loop, its host behind the same public address as the peer, so that a
// direct receiver reaches the peer's local relay (this process's own, over
// loopback) once Answer has given the manager the peer's addresses.
class CDirectWay final : public IP2PNotify {
public:
    static constexpr std::uint32_t kOwnPublic = 0x01020304;

    CDirectWay(ILocalMcuMgr& local, std::uint32_t peer) : m_local(local), m_peer(peer), m_p2p(CreateP2P(*this)) {}
    ~CDirectWay() { Release(); }
    CDirectWay(const CDirectWay&) = delete;
    CDirectWay& operator=(const CDirectWay&) = delete;

    bool IsMade() const { return m_p2p != nullptr; }
    // Before the local relay goes.
    void Release()
    {
        if (m_p2p)
            m_p2p->Release();
        m_p2p = nullptr;
    }
    // The peer's answer to the manager's fetch of its addresses.
    void Answer()
    {
        if (!m_p2p)
            return;
        CCmdPacket answer;
        answer.SetVud("VUD_IM");
        answer.SetFromUID(m_peer);
        answer.PutAttrib("p2ptype", "P2P_FETCH_ACK");
        answer.PutAttribUL("natip", kOwnPublic);
        answer.PutAttribUS("natudpport", m_local.GetUDPPort());
        answer.PutAttribUL("localip", nettest::kLoopback);
        answer.PutAttribUS("localudpport", m_local.GetUDPPort());
        answer.PutAttribBL("upnp", false);
        m_p2p->OnP2PCommand(answer);
    }

    void SendP2PCommand(std::uint32_t, CCmdPacket&) override {}
    void GetLocalNetInfo(P2P_NET_INFO& info) override { info = P2P_NET_INFO{0x0a000001, kOwnPublic, 5000, 6000, 3, 1}; }
    std::uint32_t GetLocalUserID() override { return 1001; }
    void OnNATAddress(std::uint32_t, std::uint16_t) override {}

private:
    ILocalMcuMgr& m_local;
    const std::uint32_t m_peer;
    IP2P* m_p2p;
};

}  // namespace bench
