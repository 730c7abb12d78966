#pragma once
// The peer-to-peer link manager: swaps two clients' addresses through the
// command server, punches through their NATs with probes from the media
// socket, asks the NAT discovery server for the own public address, and
// tells the endpoints whether a peer can be reached directly. One manager
// lives per process; endpoints and the local relay reach it through
// Instance.
//
// Who is heard: a probe is answered, and marks a record connected, only
// when its user has a record and it comes from the record's public or
// local address (from the public address at another port it takes that
// port, the one the peer's NAT really used). The other side's first probes
// race its answer to our StartLink through the server and arrive before we
// know its addresses: while that link is pending their sources are held,
// unanswered, and judged by the same rule once the answer makes the record
// (the link is then connected without waiting for a later probe). A NAT
// answer is heard only from the NAT discovery server's address and port.
// A link that StartLink began and that is not connected 20 s later, and a
// FetchPeer unanswered for 20 s, count as failed, so that endpoints give up
// instead of waiting for a peer that is offline.
//
// Other libraries hold the manager through CreateP2P's pointer (Instance
// reads this library's own copy).
//
// Threads: the manager is bound to the loop of the thread that made it, and
// every IP2PNotify call runs there: OnP2PCommand, SetNATServer and Release
// are called there; StartLink and FetchPeer from endpoint threads post their
// commands to it; probes arrive on the media socket's receive thread and the
// NAT answer posts its report to the loop; SendNATQuery runs on the relay
// thread. The local user id and the network information the receive thread
// needs are cached on the loop. The peer table is under one lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/CritSec.h"
#include "base/ThreadLoop.h"
#include "interfaces/IP2P.h"
#include "interfaces/KVExport.h"
#include "media/LiveInstance.h"
#include "media/MediaP2PHook.h"

struct P2P_PEER {
    enum EState : std::uint8_t { Probing = 0, Connected = 1, Failed = 2 };

    std::uint32_t natip = 0;
    std::uint16_t natport = 0;
    std::uint32_t localip = 0;
    std::uint16_t localport = 0;
    std::uint8_t state = Probing;
    std::uint8_t rounds = 0;
    bool upnp = false;
};

class KVLIBMC_API CMTP2P final : public IP2P, public IMediaP2PHook, public CLiveInstance<CMTP2P> {
public:
    static constexpr std::uint8_t kProbeRounds = 3;
    static constexpr int kProbesPerAddress = 3;
    // How long a started link or an address request may go unanswered.
    static constexpr std::uint32_t kAnswerLimitMs = 20000;

    CMTP2P(IP2PNotify& notify, IThreadLoop& loop);

    using CLiveInstance<CMTP2P>::Instance;

    // IP2P, on the loop's thread.
    void OnP2PCommand(CCmdPacket& packet) override;
    void Release() override;
    void SetNATServer(std::uint32_t ip, std::uint16_t port) override;
    void OnUserOffline(std::uint32_t userid) override;
    void OnSignedOut() override;

    // For the endpoints, any thread.
    void StartLink(std::uint32_t peer, const std::string& vud);
    std::optional<P2P_PEER> FetchPeer(std::uint32_t peer);
    // A copy taken under the lock.
    std::optional<P2P_PEER> GetPeer(std::uint32_t peer);
    // The host's own addresses as last read on the loop (at the manager's
    // start and whenever it sends a command).
    P2P_NET_INFO GetLocalNetInfo();
    bool IsPeerConnected(std::uint32_t peer);
    bool IsPeerFailed(std::uint32_t peer);

    // IMediaP2PHook, on the media socket's receive thread and the relay thread.
    std::uint32_t GetLocalUserID() override { return m_localUser.load(); }
    bool OnProbe(std::uint32_t userId, std::uint32_t ip, std::uint16_t port) override;
    void OnProbeAnswer(std::uint32_t userId, std::uint32_t ip, std::uint16_t port) override;
    void OnNATAnswer(const char* data, int len, std::uint32_t ip, std::uint16_t port) override;
    void SendNATQuery() override;
    bool IsPeerAddress(std::uint32_t ip, std::uint16_t port) override;
    bool IsPeerHost(std::uint32_t ip) override;

private:
    ~CMTP2P();

    // Asked of a peer and not yet answered: since when, and whether a link
    // (until connected) or only the addresses (until their answer).
    struct CPending {
        std::uint32_t since = 0;
        bool linking = false;
        // Sources of probes that came before the peer's record (linking only).
        std::vector<std::pair<std::uint32_t, std::uint16_t>> early;
    };
    // The other side probes each of our two addresses: room for both.
    static constexpr std::size_t kMaxEarlyProbes = 2 * kProbesPerAddress;

    // On the loop's thread.
    void CacheHost();
    void Send(std::uint32_t peer, const std::string& type, const std::string& vud, bool withAddresses);
    void ReplaceRecord(std::uint32_t peer, const CCmdPacket& packet);
    void RunProbeRound(std::uint32_t peer);
    bool HasRecord(std::uint32_t peer);
    bool IsSettled(std::uint32_t peer);
    // On the receive thread: true, and the record connected, when the source
    // is one of the record's addresses.
    bool Hear(std::uint32_t userId, std::uint32_t ip, std::uint16_t port, bool probe);
    // Under m_cs: the record connected, and the NAT's port taken, when the
    // source is one of its addresses.
    static bool Accept(P2P_PEER& record, std::uint32_t ip, std::uint16_t port);
    // Answers the held probes of a link whose record has just been made from
    // a source the record names; the rest count as strangers.
    void JudgeEarlyProbes(std::uint32_t peer);
    // Under m_cs: the record (null when none), marked failed once its link
    // ran past the limit; failed is set when the peer counts as failed.
    P2P_PEER* Find(std::uint32_t peer, bool* failed = nullptr);

    IP2PNotify& m_notify;
    std::atomic<std::uint32_t> m_localUser{0};
    std::atomic<std::uint32_t> m_natIp{0};
    std::atomic<std::uint16_t> m_natPort{0};
    std::atomic<bool> m_natPending{false};
    CCritSec m_cs;
    std::map<std::uint32_t, P2P_PEER> m_peers;    // under m_cs
    std::map<std::uint32_t, CPending> m_pending;  // under m_cs
    P2P_NET_INFO m_localInfo;                     // under m_cs
    CLoopToken m_token;
};
