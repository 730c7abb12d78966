#pragma once
// An attempt through an HTTP proxy: CONNECT with Basic authorisation.
#include "ProxyConnectThread.h"

class CHttpConnectThread : public CProxyConnectThread {
public:
    using CProxyConnectThread::CProxyConnectThread;

protected:
    bool Run() override;
};
