#pragma once
// A receiver fetches one remote audio stream from a platform relay (over UDP
// through the local relay's socket, or over a TCP connection of its own,
// optionally through a proxy) and hands every packet to its owner. Set A is
// the relay that holds the channel, set B the one through which this client is
// to receive it. A receiver never reconnects by itself: the owner polls
// IsDisconnected and on true releases it and makes another.
//
// Threads: the owner calls the interface from its own thread; the notify runs
// on the media socket's receive thread (UDP) or the connection's thread (TCP),
// never on the user-interface thread.
#include <cstdint>
#include <string>

#include "interfaces/KVExport.h"

class KV_INTERFACE IAudioReceiverNotify {
public:
    // One audio packet; data is valid only during the call.
    virtual void OnAudioReceiverData(char* data, int len) = 0;
    // Once: the relay that answered (TCP: the connection's remote address).
    virtual void OnAudioReceiverConnected(std::uint32_t relayIp) = 0;

protected:
    virtual ~IAudioReceiverNotify() = default;
};

class KV_INTERFACE IAudioReceiver {
public:
    virtual void ReleaseConnections() = 0;
    // Asks the relay to send (true) or to hold the stream (false).
    virtual void Enable(bool enable) = 0;
    virtual bool IsEnable() = 0;
    virtual bool IsDisconnected() = 0;

protected:
    virtual ~IAudioReceiver() = default;
};

// Null only when no local relay runs.
KVLIBMC_API IAudioReceiver* CreateAudioReceiverUDP(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                   std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                   std::uint32_t b3, std::uint16_t bPort, std::uint32_t userId);
// Null when set A is empty or its port 0. proxyType: 0 none, 1 HTTP CONNECT,
// 2 SOCKS5.
KVLIBMC_API IAudioReceiver* CreateAudioReceiverTCP(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                   std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                   std::uint32_t b3, std::uint16_t bPort, std::uint32_t userId,
                                                   int proxyType, const char* proxyHost, std::uint16_t proxyPort,
                                                   const char* proxyUser, const char* proxyPassword);
// From the local relay of that peer, over the path the peer-to-peer manager
// sets up with a command in namespace vud ("VUD_IM" in a one-to-one
// session). Null when no local relay or peer-to-peer manager runs.
KVLIBMC_API IAudioReceiver* CreateAudioReceiverP2P(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t peerUserId, const std::string& vud);
