#pragma once
// The audio sender to a platform relay over a TCP connection of its own (KVNet,
// directly or through a proxy): the raw first frame of type 2 names the
// channel, the relay's answer must echo exactly its id; then every frame is
// one TCP frame, and the relay switches the stream with 1-byte frames (0x00
// enable, 0x01 disable).
//
// Threads: the connection's notifications on its own thread; frames on the
// encoding thread; the interface from the owner's thread.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "media/TcpIdle.h"
#include "kvnet/ITcpClient.h"
#include "media/AudioSender.h"

class CAudioSenderTCP : public CAudioSender, public ITcpClientNotify {
public:
    CAudioSenderTCP(CAudioChannel& channel, IAudioSenderNotify& notify);

    // Connects to the first non-zero address of the set.
    bool Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port, int proxyType,
                 const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword);

    void ReleaseConnections() override;
    bool IsDisconnected() override;
    std::uint32_t GetAudioSenderID() override { return 0; }
    std::uint32_t GetBufferingFrameCount() override { return QueuedFrames(); }
    bool IsTransportEnable() override;

    void OnTcpClientNotifyConnected() override;
    bool OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len) override;
    bool OnTcpClientNotifyReceivedFrame(const char* data, int len) override;

protected:
    void SendFrame(const char* data, int len) override;
    std::uint32_t QueuedFrames() override;

private:
    ITcpClient* Client();

    std::mutex m_mutex;
    ITcpClient* m_client = nullptr;  // under m_mutex while it is being made
    std::atomic<bool> m_bValidated{false};
    kvmedia::CTcpIdle m_idle{11};
};
