#include "ConnectThread.h"

#include "ConnectTCPGroup.h"

CConnectThread::CConnectThread(CConnectTCPGroup& group, std::uint32_t ip, std::uint16_t port,
                               std::uint32_t localIp)
    : m_rGroup(group), m_ulIP(ip), m_usPort(port), m_ulLocalIP(localIp)
{
}

CConnectThread::~CConnectThread() = default;

bool CConnectThread::Run()
{
    return m_socket.Connect(m_ulIP, m_usPort, m_ulLocalIP);
}

void CConnectThread::ThreadProcMain()
{
    // Address 0 is no server: connected to, or named in a proxy request, it
    // would reach a program of this machine. The attempt fails unmade.
    if (m_ulIP != 0 && Run() && !m_socket.IsStopped()) {
        m_rGroup.OnAttemptConnected(this, m_socket.Detach());
        return;
    }
    m_socket.Close();
    m_rGroup.OnAttemptFailed(this);
}
