#pragma once
// The outgoing TCP connection of KVNet: direct, through an HTTP CONNECT proxy
// or through a SOCKS5 proxy. The stream carries one validation record each way
// ([u32 BE type][u32 BE length][data]) and then frames ([u32 BE length][data]).
//
// Threads: every ITcpClientNotify call is made on the client's own thread.
// SendData, GetBufferedCount, GetLocalAddress, GetRemoteAddress, ClearBuffers
// and IsClosed may be called from any thread. Release may be called from any
// thread; from inside a notify call it only closes the client and the object
// is destroyed once that call has returned. After Release no notify call is
// made any more.
#include <cstdint>
#include <string>

#include "kvnet/KVNetExport.h"
#include "kvnet/KVNetLimits.h"

class KVNET_API ITcpClientNotify {
public:
    // The connection (through the proxy, if any) is open; send the validation
    // record now with SendData(..., raw = true).
    virtual void OnTcpClientNotifyConnected() = 0;
    // The server's validation record; false closes the connection.
    virtual bool OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len) = 0;
    // One frame; data is valid only during the call. False closes.
    virtual bool OnTcpClientNotifyReceivedFrame(const char* data, int len) = 0;

protected:
    ~ITcpClientNotify() = default;
};

class KVNET_API ITcpClient {
public:
    // True once the connection has failed or been closed; never false again.
    virtual bool IsClosed() = 0;
    virtual void Release() = 0;
    // raw: the bytes unchanged (the validation record); otherwise one frame.
    // Ignored before OnTcpClientNotifyConnected and once closed.
    virtual void SendData(const char* data, int len, bool raw) = 0;
    // Sends queued and not yet started.
    virtual int GetBufferedCount() = 0;
    // IPv4 addresses of the socket in host order; 0 while not connected.
    virtual std::uint32_t GetLocalAddress() = 0;
    virtual std::uint32_t GetRemoteAddress() = 0;
    // Drops every queued send not yet started; a write in progress completes.
    virtual void ClearBuffers() = 0;

protected:
    ~ITcpClient() = default;
};

// Proxy types of CreateTcpClient; any other value connects directly.
constexpr int KVNET_PROXY_HTTP = 1;
constexpr int KVNET_PROXY_SOCKS5 = 2;

extern "C" {
// Starts the client thread, which connects. Success is reported by
// OnTcpClientNotifyConnected, failure only by IsClosed() turning true.
// Null when the thread cannot be started.
KVNET_API ITcpClient* CreateTcpClient(ITcpClientNotify& notify, const std::string& host, std::uint16_t port,
                                      int proxyType, const std::string& proxyHost, std::uint16_t proxyPort,
                                      const std::string& user, const std::string& password);
// As CreateTcpClient with the caller's limits (null: the defaults).
KVNET_API ITcpClient* CreateTcpClientEx(ITcpClientNotify& notify, const std::string& host, std::uint16_t port,
                                        int proxyType, const std::string& proxyHost, std::uint16_t proxyPort,
                                        const std::string& user, const std::string& password,
                                        const KVNetLimits* limits);
}

// Dotted-decimal text of a host-order IPv4 number.
KVNET_API std::string GetIpAddr(std::uint32_t ip);
// Dotted text or host name to the first IPv4 result in host order; 0 when the
// name cannot be resolved to IPv4.
KVNET_API std::uint32_t GetIpAddr(const std::string& host);
