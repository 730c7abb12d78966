#pragma once
// The framed connection the server connection and the media transport use
// over a socket whose handshake has completed.
//
// Threads: both notifications run on the select-loop thread with its registry
// lock held; implementations that touch state shared with other threads take
// their own lock, and never release the client from inside a notification.
#include <cstdint>

#include "snet/Connection.h"

class KVSNET_API CTCPClientNotify {
public:
    virtual void OnReceivedFrame(const char* data, int len) = 0;
    virtual void OnDisconnected() = 0;

protected:
    virtual ~CTCPClientNotify() = default;
};

class KVSNET_API CTCPClient : public CConnection {
public:
    CTCPClient(CTCPClientNotify& notify, SOCKET s);
    ~CTCPClient() override;

    void OnDisconnected() override;
    virtual std::uint32_t GetLocalAddress();

protected:
    void OnReceivedFrame(const char* data, int len) override;

private:
    CTCPClientNotify& m_rNotify;
};
