#pragma once
// One bound UDP socket and the thread that delivers its datagrams.
//
// Threads: OnReceivedFrom runs on the receiver's own thread; sending on its
// socket may happen on any thread.
#include <atomic>
#include <cstdint>

#include "base/Thread.h"
#include "snet/SocketUDP.h"

class KVSNET_API CUDPReceiverNotify {
public:
    // One datagram; data is valid only during the call.
    virtual void OnReceivedFrom(const char* data, int len, SOCKET s, std::uint32_t ip,
                                std::uint16_t port) = 0;

protected:
    virtual ~CUDPReceiverNotify() = default;
};

class KVSNET_API CUDPReceiver : public CThread {
public:
    explicit CUDPReceiver(CUDPReceiverNotify& notify);
    ~CUDPReceiver() override;

    // Binds without address reuse (CSocketUDP::Bind) and remembers the
    // address. StartThread starts receiving.
    bool Connect(std::uint32_t ip, std::uint16_t port);
    // Stops the thread, waits for it and closes the socket.
    void ReleaseConnections();
    std::uint16_t GetPort() const;
    std::uint32_t GetIP() const { return m_ulIP; }
    SOCKET GetSocket() const { return m_socket.GetSocket(); }
    operator SOCKET() const { return m_socket.GetSocket(); }

protected:
    void ThreadProcMain() override;

private:
    CUDPReceiverNotify& m_rNotify;
    CSocketUDP m_socket;
    std::uint32_t m_ulIP = 0;
    std::atomic<bool> m_bStop{false};
    int m_wakeFd = -1;
};
