#pragma once
// An attempt through an HTTP proxy: CONNECT with Basic authorisation.
#include <string>

#include "ConnectThread.h"

class CHttpConnectThread : public CConnectThread {
public:
    CHttpConnectThread(CConnectTCPGroup& group, std::uint32_t ip, std::uint16_t port, std::string proxyHost,
                       std::uint16_t proxyPort, std::string user, std::string password);
    ~CHttpConnectThread() override;

protected:
    bool Run() override;

private:
    std::string m_strProxyHost;
    std::uint16_t m_usProxyPort;
    std::string m_strUser;
    std::string m_strPassword;
};
