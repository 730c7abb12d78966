/*
 * Counts dropped media input by cause and reports it on stderr, at a limited rate for each cause.
 * CountMediaDrop raises a counter on every call but prints only when that cause's interval has run
 * out, so the printed total includes the drops that stayed silent. Counters and log times are
 * relaxed atomics shared by all threads, with no lock.
 */
#include "media/MediaDrops.h"

#include <atomic>
#include <cstdio>

#include "base/Clock.h"

namespace {

constexpr std::uint32_t kLogIntervalMs = 60000;
constexpr auto kCauses = static_cast<std::size_t>(EMediaDrop::Count);

struct Cause {
    std::atomic<std::uint64_t> count{0};
    // 0 before the first line; else bit 32 set and the clock reading of the
    // last line in the low half.
    std::atomic<std::uint64_t> logged{0};
};

Cause g_causes[kCauses];

// Indexed by the EMediaDrop value, so the order must follow the enum; a cause without an entry
// would leave a null name.
constexpr const char* kNames[kCauses] = {
    "empty datagram",
    "unknown media type",
    "short datagram",
    "unknown command",
    "wrong length",
    "unknown id",
    "probe length",
    "NAT answer length",
    "no peer-to-peer manager",
    "TCP type",
    "TCP data length",
    "TCP unknown channel",
    "short session packet",
    "session version",
    "session command",
    "session packet too far ahead",
    "oversized frame",
    "broken frame",
    "wrong source",
    "frame over the cap",
    "TCP answer",
    "video queue overflow",
    "peer-to-peer command",
    "probe from a stranger",
    "NAT answer source",
    "not a peer",
    "consumer cut at its queue bound",
    "short whiteboard block",
    "whiteboard field outside its payload",
    "whiteboard store full",
};

}  // namespace

std::uint64_t GetMediaDropCount(EMediaDrop cause)
{
    const auto i = static_cast<std::size_t>(cause);
    return i < kCauses ? g_causes[i].count.load(std::memory_order_relaxed) : 0;
}

const char* MediaDropName(EMediaDrop cause)
{
    const auto i = static_cast<std::size_t>(cause);
    return i < kCauses ? kNames[i] : "";
}

void CountMediaDrop(EMediaDrop cause)
{
    const auto i = static_cast<std::size_t>(cause);
    if (i >= kCauses)
        return;
    Cause& c = g_causes[i];
    const std::uint64_t n = c.count.fetch_add(1, std::memory_order_relaxed) + 1;
    const std::uint32_t now = GetTimestamp();
    std::uint64_t last = c.logged.load(std::memory_order_relaxed);
    // Unsigned subtraction survives the clock's wrap: with last 4294960000 and now 52704 the
    // difference is 60000, so a line is due. Testing the whole 64-bit value against 0 keeps a
    // clock reading of 0 apart from "never logged".
    if (last != 0 && now - static_cast<std::uint32_t>(last) < kLogIntervalMs)
        return;
    // One thread wins the minute's line.
    if (!c.logged.compare_exchange_strong(last, (std::uint64_t{1} << 32) | now, std::memory_order_relaxed))
        return;
    std::fprintf(stderr, "KVLibMC: dropped %s (%llu so far)\n", kNames[i], static_cast<unsigned long long>(n));
}
