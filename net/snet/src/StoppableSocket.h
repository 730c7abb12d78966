#pragma once
// The socket of one connect attempt. Every wait polls the socket together
// with a wake-up descriptor, so Stop ends a connect or a proxy exchange at
// once from any thread (closing the socket would not wake the waiter).
#include <atomic>
#include <cstdint>

#include "WakeFd.h"
#include "snet/KVLibSNetExport.h"

class CStoppableSocket {
public:
    CStoppableSocket() = default;
    ~CStoppableSocket();
    CStoppableSocket(const CStoppableSocket&) = delete;
    CStoppableSocket& operator=(const CStoppableSocket&) = delete;

    // Connects within the system's connect time-out; a non-zero localIp is
    // bound first (with address reuse).
    bool Connect(std::uint32_t ip, std::uint16_t port, std::uint32_t localIp);
    bool SendAll(const char* data, int len);
    // Reads exactly len bytes, however the peer splits them.
    bool ReadExact(char* buf, int len);

    // Any thread.
    void Stop();
    bool IsStopped() const { return m_bStop.load(); }
    // The connected socket in blocking mode; this object no longer holds it.
    SOCKET Detach();
    void Close();

private:
    // Waits until the socket shows events; false when stopped or when the
    // wait itself fails.
    bool WaitFor(short events);

    SOCKET m_fd = INVALID_SOCKET;
    CWakeFd m_wake;
    std::atomic<bool> m_bStop{false};
};
