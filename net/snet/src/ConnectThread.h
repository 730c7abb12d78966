#pragma once
// One connect attempt of a connector, on a thread of its own: this class
// connects directly; the proxy attempts derive from it.
#include <cstdint>

#include "StoppableSocket.h"
#include "base/Thread.h"

class CConnectTCPGroup;

class CConnectThread : public CThread {
public:
    CConnectThread(CConnectTCPGroup& group, std::uint32_t ip, std::uint16_t port, std::uint32_t localIp);
    ~CConnectThread() override;

    // Any thread: ends the attempt at once, also in the middle of a connect
    // or a proxy exchange. The owner joins it with WaitForStop.
    void Stop() { m_socket.Stop(); }
    std::uint32_t GetIP() const { return m_ulIP; }
    std::uint16_t GetPort() const { return m_usPort; }

protected:
    void ThreadProcMain() override;
    // Runs the attempt on the attempt's thread; true when the socket is
    // connected to the target and ready for the caller's bytes.
    virtual bool Run();

    CConnectTCPGroup& m_rGroup;
    CStoppableSocket m_socket;
    const std::uint32_t m_ulIP;
    const std::uint16_t m_usPort;
    const std::uint32_t m_ulLocalIP;
};
