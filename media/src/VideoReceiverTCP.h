#pragma once
// The video receiver from a platform relay over the TCP media client:
// handshake type 8 with 22 bytes (channel, source relay fields, user) to every
// address of the chosen set at once; the answer names the channel and the
// sink. Frames of more than one byte are whole frames for the owner; the
// receiver's state travels as 1-byte frames (0x04 enable, 0x05 disable, 0x06
// key-frame request) and is repeated on an idle link instead of a keep-alive.
//
// Threads: the link's notifications on the select-loop thread; the interface
// from the owner's thread.
#include <atomic>
#include <cstdint>

#include "RelaySet.h"
#include "media/ClientTCP.h"
#include "media/VideoReceiver.h"

class CVideoReceiverTCP : public CVideoReceiver, public kvmedia::CClientTCPNotify {
public:
    CVideoReceiverTCP(IVideoReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId);

    bool Connect(const kvmedia::CRelaySet& a, const kvmedia::CRelaySet& b, int proxyType, const char* proxyHost,
                 std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword);

    void ReleaseConnections() override;
    void Enable(bool enable) override;
    bool IsDisconnected() override;
    void RequestKeyFrame() override;
    std::uint32_t GetVideoSinkID() override { return m_sinkId.load(); }

    bool OnValidate(std::uint32_t type, const void* data, int len) override;
    void OnConnected(std::uint32_t relayIp) override;
    void OnReceivedFrame(const char* data, int len) override;
    bool OnKeepAlive() override;

private:
    void SendControl(char code);

    kvmedia::CClientTCP* m_link = nullptr;
    std::atomic<std::uint32_t> m_sinkId{0};
};
