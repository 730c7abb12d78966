#pragma once
// An attempt through a SOCKS5 proxy (RFC 1928), with the user name and
// password method of RFC 1929 when a user name is given.
#include <string>

#include "ConnectThread.h"

class CSocks5ConnectThread : public CConnectThread {
public:
    CSocks5ConnectThread(CConnectTCPGroup& group, std::uint32_t ip, std::uint16_t port, std::string proxyHost,
                         std::uint16_t proxyPort, std::string user, std::string password);
    ~CSocks5ConnectThread() override;

protected:
    bool Run() override;

private:
    bool Authenticate();
    bool Request();

    std::string m_strProxyHost;
    std::uint16_t m_usProxyPort;
    std::string m_strUser;
    std::string m_strPassword;
};
