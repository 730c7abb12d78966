#pragma once
// The socket wrapper every class of the library is built on. Addresses cross
// every interface of the library as host-order IPv4 numbers and ports as
// host-order 16-bit values.
#include <cstdint>
#include <string>

#include "snet/KVLibSNetExport.h"

class KVSNET_API CSocket {
public:
    CSocket() = default;
    // Does not close the handle: the owner calls Close (a handle that has been
    // handed over must survive its first wrapper).
    virtual ~CSocket() = default;
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    void Attach(SOCKET s) { m_hSocket = s; }
    // Forgets the handle without closing it and returns it.
    SOCKET Detach();
    void Close();
    SOCKET GetSocket() const { return m_hSocket; }
    operator SOCKET() const { return m_hSocket; }
    bool IsValid() const { return m_hSocket != INVALID_SOCKET; }

    bool SetNoneBlocking(bool nonBlocking);

    // From the socket's own or peer name; 0 when there is no socket or the
    // name cannot be had.
    std::uint32_t GetLocalAddress() const;
    std::uint16_t GetLocalPort() const;
    std::uint32_t GetRemoteAddress() const;
    std::uint16_t GetRemotePort() const;

    // A dotted address, or else the first IPv4 address of the host name; 0
    // when neither works.
    static std::uint32_t GetIPAddress(const char* name);
    static std::string GetDottedDecimal(std::uint32_t ip);
    // The cached local address, else the first address of the interface list
    // (CNetInterface), which is then cached; 0 when none is known (looked up
    // again on the next call).
    static std::uint32_t GetLocalIP();
    static void SetLocalIP(std::uint32_t ip);
    static std::string GetLocalHostName();

protected:
    SOCKET m_hSocket = INVALID_SOCKET;
};
