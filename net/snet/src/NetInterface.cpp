/*
 * Lists the machine's IPv4 addresses in host byte order and wraps each usable one in an object
 * holding its dotted text. The addresses come from a provider if one is set, otherwise from
 * getifaddrs. Setting a provider also clears the local address cached by CSocket, so the next
 * query enumerates again.
 */
#include "snet/NetInterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>

#include "snet/Socket.h"

namespace {

std::mutex g_providerMutex;
CNetInterface::Provider g_provider;

constexpr std::size_t kMaxDotted = 127;

// Applied to both sources, because a provider's list has not been through the loopback filter of
// SystemInterfaces.
bool IsSkipped(std::uint32_t ip)
{
    return ip == 0 || ip == INADDR_LOOPBACK;
}

std::vector<std::uint32_t> SystemInterfaces()
{
    std::vector<std::uint32_t> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
        // An entry may carry no address at all, so the pointer is checked before its family is
        // read.
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        if ((p->ifa_flags & IFF_UP) == 0 || (p->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        out.push_back(ntohl(reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr));
    }
    ::freeifaddrs(list);
    return out;
}

}  // namespace

CNetInterface::CNetInterface(const char* dotted)
{
    if (dotted != nullptr) {
        m_dotted = dotted;
        if (m_dotted.size() > kMaxDotted)
            m_dotted.resize(kMaxDotted);
    }
}

// Appends to the list without clearing it; the caller must delete the objects.
void CNetInterface::Interfaces(std::list<CNetInterface*>& out)
{
    std::vector<std::uint32_t> addresses;
    {
        std::lock_guard<std::mutex> lock(g_providerMutex);
        // The provider runs with the mutex held, so it must not call Interfaces or SetProvider
        // itself: std::mutex is not recursive.
        addresses = g_provider ? g_provider() : SystemInterfaces();
    }
    for (std::uint32_t ip : addresses) {
        if (IsSkipped(ip))
            continue;
        out.push_back(new CNetInterface(CSocket::GetDottedDecimal(ip).c_str()));
    }
}

void CNetInterface::SetProvider(Provider provider)
{
    {
        std::lock_guard<std::mutex> lock(g_providerMutex);
        g_provider = std::move(provider);
    }
    CSocket::SetLocalIP(0);
}
