#pragma once
// What the attempts through a proxy share: the proxy's address and the
// credentials, and the connection to the proxy that opens every exchange.
#include <string>

#include "ConnectThread.h"

class CProxyConnectThread : public CConnectThread {
public:
    CProxyConnectThread(CConnectTCPGroup& group, std::uint32_t ip, std::uint16_t port, std::string proxyHost,
                        std::uint16_t proxyPort, std::string user, std::string password);
    ~CProxyConnectThread() override;

protected:
    // On the attempt's thread: resolves the proxy's host and connects to it;
    // false when either fails (or the attempt was stopped).
    bool ConnectToProxy();

    const std::string m_strProxyHost;
    const std::uint16_t m_usProxyPort;
    const std::string m_strUser;
    const std::string m_strPassword;
};
