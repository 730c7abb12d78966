#pragma once
// The audio receiver from a platform relay over a TCP connection of its own
// (KVNet, directly or through a proxy) to the first non-zero address of the
// chosen set: the raw first frame of type 3 with 22 bytes (channel, source
// relay fields, user), an answer of exactly the channel and the sink, then
// packets as frames of more than one byte. The receiver's state travels as
// 1-byte frames (0x00 enable, 0x01 disable), repeated on every 12th idle poll.
//
// Threads: the connection's notifications on its own thread; the interface
// from the owner's thread. The state is read and sent under one lock, so
// that when the owner's Enable meets the first state sent after the answer
// the relay hears the owner's last word last.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "RelaySet.h"
#include "media/TcpIdle.h"
#include "kvnet/ITcpClient.h"
#include "media/AudioReceiver.h"

class CAudioReceiverTCP : public CAudioReceiver, public ITcpClientNotify {
public:
    CAudioReceiverTCP(IAudioReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId);

    bool Connect(const kvmedia::CRelaySet& a, const kvmedia::CRelaySet& b, int proxyType, const char* proxyHost,
                 std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword);

    void ReleaseConnections() override;
    void Enable(bool enable) override;
    bool IsDisconnected() override;
    std::uint32_t GetAudioSinkID() override { return m_sinkId.load(); }

    void OnTcpClientNotifyConnected() override;
    bool OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len) override;
    bool OnTcpClientNotifyReceivedFrame(const char* data, int len) override;

private:
    ITcpClient* Client();
    void SendState();
    void SendStateLocked(bool overtake);

    McuTcpValidate m_first;
    std::mutex m_mutex;
    ITcpClient* m_client = nullptr;  // under m_mutex while it is being made
    std::atomic<std::uint32_t> m_sinkId{0};
    std::atomic<bool> m_bValidated{false};
    std::mutex m_stateMutex;
    kvmedia::CTcpIdle m_idle{12};
};
