#pragma once
// What the local relay asks of the peer-to-peer manager. The relay owns the
// media socket, so probes and NAT answers arrive there; it hands them to the
// hook, answers probes with the hook's user id, and runs the hook's NAT-query
// step once a second on its thread. Without a hook those datagrams are
// dropped.
//
// While a hook is installed, the local relay serves its channels only to
// recorded peers: a connect datagram from a peer's address and port, a TCP
// first frame from a peer's address (every TCP connection has a port of its
// own).
//
// Threads: OnProbe, OnProbeAnswer, OnNATAnswer, GetLocalUserID and
// IsPeerAddress are called on the media socket's receive thread, IsPeerHost
// on a TCP connection's thread, SendNATQuery on the relay thread.
// They must not block and must not install or remove a hook.
#include <cstdint>

class IMediaP2PHook {
public:
    // The signed-in user's id, for the probe answer.
    virtual std::uint32_t GetLocalUserID() = 0;
    // A probe from that user arrived from ip:port (host order). True has the
    // relay answer it twice with [3][local user id].
    virtual bool OnProbe(std::uint32_t userId, std::uint32_t ip, std::uint16_t port) = 0;
    virtual void OnProbeAnswer(std::uint32_t userId, std::uint32_t ip, std::uint16_t port) = 0;
    // A NAT answer of at least 7 bytes, without its type byte, and its source.
    virtual void OnNATAnswer(const char* data, int len, std::uint32_t ip, std::uint16_t port) = 0;
    // Once a second: send the NAT query while one is pending.
    virtual void SendNATQuery() = 0;
    // A recorded peer's public or local address and port.
    virtual bool IsPeerAddress(std::uint32_t ip, std::uint16_t port) = 0;
    // A recorded peer's public or local address.
    virtual bool IsPeerHost(std::uint32_t ip) = 0;

protected:
    ~IMediaP2PHook() = default;
};
