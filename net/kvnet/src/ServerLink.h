#pragma once
// What a TCP session needs of the server that accepted it. Sessions can
// outlive their server (a user takes one over with RemoveSession and keeps
// it), so they share this instead of pointing at the server.
#include <atomic>
#include <cstdint>
#include <shared_mutex>

#include "kvnet/ITcpServer.h"

namespace kvnet::internal {

struct CServerLink {
    // Held shared around every validation call, so that the server's Release
    // can wait for those under way before it forgets its notify.
    std::shared_mutex lock;
    std::atomic<ITcpServerNotify*> notify{nullptr};  // null once the server is released
    // Sessions accepted and still waiting for their validation record.
    std::atomic<std::uint32_t> unvalidated{0};
};

// Depth of validation calls on the current thread: a server released from
// inside one must not wait for the lock that this very call holds.
inline thread_local int t_validateDepth = 0;

}  // namespace kvnet::internal
