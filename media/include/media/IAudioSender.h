#pragma once
// A sender carries one local audio channel to a platform relay, over UDP
// through the local relay's socket or over a TCP connection of its own
// (directly, through an HTTP CONNECT proxy with Basic authorisation, or
// through SOCKS5 with user and password). The relay enables and disables the
// stream as its receivers come and go; the sender never reconnects by itself:
// the owner polls IsDisconnected, and on true releases it and makes another.
//
// Addresses and ports are host-order numbers; a zero address of a set, and one
// equal to an earlier one, is skipped.
//
// Threads: the owner calls the interface from its own thread; the notify runs
// on the media socket's receive thread (UDP) or the connection's thread (TCP),
// never on the user-interface thread.
#include <cstdint>

#include "interfaces/KVExport.h"

class KV_INTERFACE IAudioSenderNotify {
public:
    // Once: the relay that answered first (UDP) or validated (TCP).
    virtual void OnAudioSenderConnected(std::uint32_t relayIp) = 0;

protected:
    virtual ~IAudioSenderNotify() = default;
};

class KV_INTERFACE IAudioSender {
public:
    // Stops and deletes the sender.
    virtual void ReleaseConnections() = 0;
    // The user's switch; nothing is sent to the relay.
    virtual void Enable(bool enable) = 0;
    virtual bool IsEnable() = 0;
    virtual bool IsDisconnected() = 0;
    // UDP: the value of the relay's last enable; TCP: 0.
    virtual std::uint32_t GetAudioSenderID() = 0;
    // Frames handed to the transport while it was enabled.
    virtual std::uint32_t GetSentFrameCount() = 0;
    virtual std::uint32_t GetBufferingFrameCount() = 0;

protected:
    virtual ~IAudioSender() = default;
};

// Null when no local relay runs, it holds no audio channel of that id, the
// address set is empty or its port 0.
KVLIBMC_API IAudioSender* CreateAudioSenderUDP(IAudioSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                               std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port);
// proxyType: 0 none, 1 HTTP CONNECT, 2 SOCKS5.
KVLIBMC_API IAudioSender* CreateAudioSenderTCP(IAudioSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                               std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port, int proxyType,
                                               const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser,
                                               const char* proxyPassword);
