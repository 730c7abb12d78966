#pragma once
// The video twin of IAudioSender: whole frames behind their video frame
// header, over the reliable session (UDP) or the TCP media client. A receiver
// behind the relay may ask for a key frame.
//
// Threads: as IAudioSender; OnVideoSenderRequestKeyFrame also runs on the
// network threads, so the owner hands it on to its encoder itself.
#include <cstdint>

#include "interfaces/KVExport.h"

class KV_INTERFACE IVideoSenderNotify {
public:
    virtual void OnVideoSenderConnected(std::uint32_t relayIp) = 0;
    // Make the encoder produce a key frame next.
    virtual void OnVideoSenderRequestKeyFrame() = 0;

protected:
    virtual ~IVideoSenderNotify() = default;
};

class KV_INTERFACE IVideoSender {
public:
    virtual void ReleaseConnections() = 0;
    virtual void Enable(bool enable) = 0;
    virtual bool IsEnable() = 0;
    virtual bool IsDisconnected() = 0;
    // UDP: the value of the relay's last enable; TCP: frames dropped by
    // flushing.
    virtual std::uint32_t GetVideoSenderID() = 0;

protected:
    virtual ~IVideoSender() = default;
};

KVLIBMC_API IVideoSender* CreateVideoSenderUDP(IVideoSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                               std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port);
KVLIBMC_API IVideoSender* CreateVideoSenderTCP(IVideoSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                               std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port, int proxyType,
                                               const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser,
                                               const char* proxyPassword);
