#pragma once
// The video twin of IAudioReceiver: whole frames behind their video frame
// header; the owner may ask the sender for a key frame and, over UDP, scale
// the reliable session's receiver window.
//
// Threads: as IAudioReceiver.
#include <cstdint>
#include <string>

#include "interfaces/KVExport.h"

class KV_INTERFACE IVideoReceiverNotify {
public:
    virtual void OnVideoReceiverData(char* data, int len) = 0;
    virtual void OnVideoReceiverConnected(std::uint32_t relayIp) = 0;

protected:
    virtual ~IVideoReceiverNotify() = default;
};

class KV_INTERFACE IVideoReceiver {
public:
    virtual void ReleaseConnections() = 0;
    virtual void Enable(bool enable) = 0;
    virtual bool IsEnable() = 0;
    virtual bool IsDisconnected() = 0;
    virtual void RequestKeyFrame() = 0;
    // UDP: the receiver window × 1.25 when good, × 0.5 when not, within
    // 16..160; TCP: nothing.
    virtual void AdjustReceiverWindow(bool good) = 0;

protected:
    virtual ~IVideoReceiver() = default;
};

KVLIBMC_API IVideoReceiver* CreateVideoReceiverUDP(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                   std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                   std::uint32_t b3, std::uint16_t bPort, std::uint32_t userId);
KVLIBMC_API IVideoReceiver* CreateVideoReceiverTCP(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                   std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                   std::uint32_t b3, std::uint16_t bPort, std::uint32_t userId,
                                                   int proxyType, const char* proxyHost, std::uint16_t proxyPort,
                                                   const char* proxyUser, const char* proxyPassword);
// From the local relay of that peer, over the path the peer-to-peer manager
// sets up with a command in namespace vud ("VUD_IM" in a one-to-one
// session). Null when no local relay or peer-to-peer manager runs.
KVLIBMC_API IVideoReceiver* CreateVideoReceiverP2P(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t peerUserId, const std::string& vud);
