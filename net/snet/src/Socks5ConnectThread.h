#pragma once
// An attempt through a SOCKS5 proxy (RFC 1928), with the user name and
// password method of RFC 1929 when a user name is given.
#include "ProxyConnectThread.h"

class CSocks5ConnectThread : public CProxyConnectThread {
public:
    using CProxyConnectThread::CProxyConnectThread;

protected:
    bool Run() override;

private:
    bool Authenticate();
    bool Request();
};
