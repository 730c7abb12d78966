#pragma once
// Limits that protect a KVNet endpoint from its peers. The plain factories use
// the defaults; the *Ex factories take them from the caller (the tests pass
// short limits instead of driving a clock).
#include <cstdint>

struct KVNetLimits {
    // A validation record or frame announcing more payload than this closes
    // the connection before anything is allocated for it.
    std::uint32_t maxRecordLength = 64u * 1024u * 1024u;
    // An accepted session that has not delivered its validation record within
    // this time is closed (0: no limit).
    std::uint32_t validateTimeoutMs = 30000;
    // Accepted sessions still waiting for their validation record; a
    // connection accepted beyond this number is closed at once.
    std::uint32_t maxUnvalidatedSessions = 256;
    // Pause before the listener accepts again after an error such as running
    // out of descriptors.
    std::uint32_t acceptRetryMs = 100;
    // Send buffer of each TCP socket in bytes (0: the system's).
    std::uint32_t sendBufferBytes = 0;
};
