#pragma once
// The one source of media ids of the library: channel ids drawn for an id of
// 0, receiver, sink and whiteboard session ids, sender tokens. Each id is a
// random non-zero 32-bit value from the system's random source, never 1 (the
// id of the owner's own whiteboard participant), and drawn again while a live
// object of its table holds it. Counters and clock readings would collide
// between threads and let an outsider guess the ids that name streams.
//
// Threads: any thread; each table has its own lock.
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_set>

enum class EMediaIdKind : std::uint8_t {
    AudioChannel,
    VideoChannel,
    DesktopChannel,
    FileChannel,
    WBChannel,
    AudioReceiver,
    VideoReceiver,
    DesktopReceiver,
    FileReceiver,
    AudioSink,
    VideoSink,
    DesktopSink,
    FileSink,
    WBSession,
    SenderToken,
    Count,
};

class CMediaIdTable {
public:
    using Draw = std::function<std::uint32_t()>;

    // Draws from the system's random source.
    CMediaIdTable();
    // Draws from draw (tests).
    explicit CMediaIdTable(Draw draw);
    CMediaIdTable(const CMediaIdTable&) = delete;
    CMediaIdTable& operator=(const CMediaIdTable&) = delete;

    // A fresh id, live until Release.
    std::uint32_t Acquire();
    void Release(std::uint32_t id);
    bool IsLive(std::uint32_t id);

    // The table of one kind of object in this process.
    static CMediaIdTable& Of(EMediaIdKind kind);

private:
    std::mutex m_mutex;
    std::unordered_set<std::uint32_t> m_live;  // under m_mutex
    Draw m_draw;
};

// An id held for the lifetime of the object that owns this member.
class CMediaId {
public:
    explicit CMediaId(EMediaIdKind kind) : m_table(CMediaIdTable::Of(kind)), m_id(m_table.Acquire()) {}
    ~CMediaId() { m_table.Release(m_id); }
    CMediaId(const CMediaId&) = delete;
    CMediaId& operator=(const CMediaId&) = delete;

    std::uint32_t Get() const { return m_id; }

private:
    CMediaIdTable& m_table;
    const std::uint32_t m_id;
};
