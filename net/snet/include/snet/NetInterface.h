#pragma once
// The local IPv4 interfaces. They come from the system's interface list, not
// from resolving the host name (which Debian often maps to 127.0.1.1); tests
// replace the list with their own.
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "snet/KVLibSNetExport.h"

class KVSNET_API CNetInterface {
public:
    // Keeps at most the first 127 characters; null gives the empty text.
    explicit CNetInterface(const char* dotted);
    virtual ~CNetInterface() = default;

    const std::string& GetDottedDecimal() const { return m_dotted; }

    // Appends one new object per local interface address that is up, in the
    // system's order, leaving out loopback interfaces, "127.0.0.1" and
    // "0.0.0.0". The caller deletes the objects.
    static void Interfaces(std::list<CNetInterface*>& out);

    // Host-order addresses standing in for the system's list (tests); an
    // empty function restores the system's list. Also forgets the cached
    // CSocket::GetLocalIP.
    using Provider = std::function<std::vector<std::uint32_t>()>;
    static void SetProvider(Provider provider);

private:
    std::string m_dotted;
};
