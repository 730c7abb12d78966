#pragma once
// The relay dialogue every UDP receiver runs, audio and video alike: the
// connect to the chosen relay set, the first answer that binds the receiver
// to one relay and sink, the enable or disable state repeated twice at once
// and on every 12th poll, the silence limits (30 s connecting, 180 s
// connected) and the disconnect sent three times at the end.
//
// No hijack: the first connect answer is taken only from an address the
// connect went to, at that set's port; afterwards only the bound relay, port
// and sink are heard. Once a poll found the link silent too long, nothing is
// heard any more: the owner releases it.
//
// A peer-to-peer link talks to the peer's local relay instead: its 14-byte
// connect carries the local user's id and goes to the peer's recorded
// addresses once the peer-to-peer manager has the path up; while the path is
// probed the link waits without a limit, once probing has failed it gives up
// after 4 s.
//
// Threads: the answers on the media socket's receive thread, which then
// polls; Poll, SetState and Close on the owner's thread too. The binding
// under one lock; the wanted state under another, held while it is sent, so
// that whatever the two threads do at once the relay hears the owner's last
// word last.
#include <cstdint>
#include <mutex>

#include "RelaySet.h"

namespace kvmedia {

// enable and disable are the state the receiver repeats (a desktop or file
// receiver's keep-alive, in both), sent stateCopies times.
struct UdpReceiverCodes {
    std::uint8_t type, connect, enable, disable, disconnect;
    int stateCopies = 2;
};

class CUdpReceiverLink {
public:
    static constexpr std::uint32_t kConnectingMs = 30000;
    static constexpr std::uint32_t kConnectedMs = 180000;
    static constexpr std::uint32_t kPeerFailedMs = 4000;
    static constexpr std::uint8_t kPollStart = 100;
    static constexpr std::uint8_t kRepeatAbove = 10;

    CUdpReceiverLink(const UdpReceiverCodes& codes, std::uint32_t receiverId, std::uint32_t channelId,
                     std::uint32_t userId, const CRelaySet& a, const CRelaySet& b);
    // To the local relay of that peer.
    CUdpReceiverLink(const UdpReceiverCodes& codes, std::uint32_t receiverId, std::uint32_t channelId,
                     std::uint32_t peerUserId);

    void SendConnect();
    enum class EAnswer { Ignored, First, Again };
    // A connect answer; on First or Again the caller runs Poll at once.
    EAnswer OnConnectAnswer(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port);
    // Enable, disable answers and data: true (and last-heard refreshed) when
    // they come from the bound relay and sink.
    bool Hear(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port);
    // The state the owner wants (on until told), sent at once to the bound
    // relay; before the binding it goes with the first answer's poll.
    void SetState(bool enable);
    // The owner's poll: repeats connect or state, true when silent too long.
    bool Poll();
    // The disconnect (three times unless told), when bound.
    void Close(int times = 3);
    // The limit while connecting (30 s unless told).
    void SetConnectingLimit(std::uint32_t ms) { m_connectingMs = ms; }

    std::uint32_t SinkID();
    // The bound relay's address and port (0 before the first answer and
    // once silence made the receiver disconnected).
    bool Bound(std::uint32_t& ip, std::uint16_t& port);

private:
    // Peer-to-peer: the connect to the peer's addresses; whether its path is
    // up, has failed, or is still probed.
    enum class EPath { Up, Failed, Probing };
    EPath PeerPath();
    void SendPeerConnect();
    bool IsFromPeer(std::uint32_t ip, std::uint16_t port);
    void SendToRelay(std::uint8_t command, std::uint32_t ip, std::uint16_t port, int times);
    // Under m_stateMutex.
    void SendStateLocked();

    const UdpReceiverCodes m_codes;
    const std::uint32_t m_receiverId;
    const std::uint32_t m_channelId;
    const std::uint32_t m_userId;  // peer-to-peer: the peer
    const bool m_peerToPeer = false;
    const CRelayTarget m_target;
    std::mutex m_mutex;
    std::uint32_t m_sinkId = 0;  // under m_mutex, as the rest below
    std::uint32_t m_relayIp = 0;
    std::uint16_t m_relayPort = 0;
    std::uint32_t m_lastHeard;
    std::uint8_t m_poll = kPollStart;
    bool m_peerFailedSeen = false;  // owner's thread only
    std::uint32_t m_connectingMs = kConnectingMs;
    bool m_dead = false;      // under m_mutex: once silent too long, nothing is heard again
    std::mutex m_stateMutex;  // taken before m_mutex, never inside it
    bool m_enable = true;     // under m_stateMutex
};

}  // namespace kvmedia
