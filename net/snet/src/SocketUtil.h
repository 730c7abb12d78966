#pragma once
// Small socket helpers shared inside the library.
#include <netinet/in.h>

#include <cstdint>

#include "snet/KVLibSNetExport.h"

namespace snet {

// The type-of-service byte of the suite's media and command traffic.
constexpr int kTypeOfService = 0xA0;

sockaddr_in MakeAddr(std::uint32_t ip, std::uint16_t port);
// A new close-on-exec TCP socket with Nagle's algorithm off (frames are
// small and latency matters); INVALID_SOCKET on failure.
SOCKET NewTcpSocket();
void SetNoDelay(SOCKET s);
void SetTypeOfService(SOCKET s);
// Binds to localIp:0 with address reuse; false on failure.
bool BindLocal(SOCKET s, std::uint32_t localIp);
// errno values after which a non-blocking call is simply retried later.
bool IsTransient(int err);

}  // namespace snet
