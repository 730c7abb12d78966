#pragma once
// The peer-to-peer link manager of the media transport and what it asks of
// its host. One manager per process.
//
// Threads: the manager belongs to the thread that made it (the main
// window's, in the main program): the host calls IP2P there, and every
// IP2PNotify call runs there, whatever thread the probe, the NAT answer or
// the endpoint that caused it came on.
#include <cstdint>

#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"

// The host's own network view, handed to the manager for its probes. Every
// field is 0 while the host holds no server client.
struct P2P_NET_INFO {
    std::uint32_t localip = 0;
    std::uint32_t natip = 0;
    std::uint16_t localport = 0;  // the relay socket's UDP port
    std::uint16_t natport = 0;
    std::uint16_t nattype = 0;
    std::uint8_t upnp = 0;
};

class KV_INTERFACE IP2PNotify {
public:
    virtual void SendP2PCommand(std::uint32_t touid, CCmdPacket& packet) = 0;
    virtual void GetLocalNetInfo(P2P_NET_INFO& info) = 0;
    virtual std::uint32_t GetLocalUserID() = 0;
    // The public address the NAT discovery found.
    virtual void OnNATAddress(std::uint32_t ip, std::uint16_t port) = 0;

protected:
    ~IP2PNotify() = default;
};

class KV_INTERFACE IP2P {
public:
    // "USER_DATA" with "subcmd" 13, or a monitoring acknowledgement.
    virtual void OnP2PCommand(CCmdPacket& packet) = 0;
    virtual void Release() = 0;
    // Starts the NAT query to that server (the first relay), once a second
    // until it answers.
    virtual void SetNATServer(std::uint32_t ip, std::uint16_t port) = 0;
    // The user's record goes, unless an endpoint still waits for an answer
    // from him (the 20 s limit on an unanswered link ends that wait): his
    // next session has another media socket.
    virtual void OnUserOffline(std::uint32_t userid) = 0;
    // The host's session ended: its media socket and the public address
    // found for it went with it, and so do every record, request and the
    // NAT query made through them. The next sign-in links afresh.
    virtual void OnSignedOut() = 0;

protected:
    ~IP2P() = default;
};

// Made once, at the main window's start-up, bound to the calling thread's
// loop (base/ThreadLoop.h); null when that thread has none or memory runs
// out, which stops the start-up.
KVLIBMC_API IP2P* CreateP2P(IP2PNotify& notify);
