#pragma once
// The TCP listener of KVNet. Every accepted connection becomes an ITcpSession
// with its own thread; its first record is the peer's validation record
// ([u32 BE type][u32 BE length][data]), handed to ITcpServerNotify.
//
// Threads: OnTcpSessionNotifyValidate and OnTcpSessionNotifyReceivedFrame are
// called on the session's own thread, so different sessions call concurrently.
// Every other operation may be called from any thread. A session's Release
// from inside its own notify call only closes it; the object is destroyed once
// that call has returned. ITcpServer::Release must not be called from inside
// OnTcpSessionNotifyValidate.
#include <cstdint>

#include "kvnet/KVNetExport.h"
#include "kvnet/KVNetLimits.h"

class KVNET_API ITcpSessionNotify {
public:
    // One frame; data is valid only during the call. False closes the session.
    virtual bool OnTcpSessionNotifyReceivedFrame(const char* data, int len) = 0;

protected:
    ~ITcpSessionNotify() = default;
};

class KVNET_API ITcpSession {
public:
    // Closed and no read or write of it still outstanding.
    virtual bool IsClosed() = 0;
    virtual void Release() = 0;
    // raw: the bytes unchanged (the answer to the validation record);
    // otherwise one frame. Ignored once closed.
    virtual void SendData(const char* data, int len, bool raw) = 0;
    // Receiver of later frames; null drops them.
    virtual void SetNotify(ITcpSessionNotify* notify) = 0;
    virtual int GetBufferedCount() = 0;
    // The connecting side's IPv4 address (host order), 0 when not IPv4.
    virtual std::uint32_t GetRemoteIP() = 0;

protected:
    ~ITcpSession() = default;
};

class KVNET_API ITcpServerNotify {
public:
    // The peer's validation record. True keeps the session, false closes it.
    // Here the user usually calls RemoveSession, SetNotify and SendData(raw).
    virtual bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len) = 0;

protected:
    ~ITcpServerNotify() = default;
};

class KVNET_API ITcpServer {
public:
    // Stops accepting and releases every session still kept.
    virtual void Release() = 0;
    // Stops keeping the session; the caller owns it and must Release it.
    // False when the server does not keep it.
    virtual bool RemoveSession(ITcpSession* session) = 0;
    // Releases every kept session that IsClosed. The user calls it now and then.
    virtual void DoCheck() = 0;
    virtual std::uint16_t GetPort() = 0;

protected:
    ~ITcpServer() = default;
};

extern "C" {
// Listens on 0.0.0.0:port (0: the system chooses). Null when the port cannot
// be bound or the thread cannot be started.
KVNET_API ITcpServer* CreateTcpServer(ITcpServerNotify& notify, std::uint16_t port);
// As CreateTcpServer with the caller's limits (null: the defaults).
KVNET_API ITcpServer* CreateTcpServerEx(ITcpServerNotify& notify, std::uint16_t port, const KVNetLimits* limits);
}
