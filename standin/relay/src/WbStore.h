#pragma once
// The whiteboard store of one channel at one relay endpoint: it keeps every
// announced shape and document object, so that a participant who joins late
// fetches the board that the others see, and relays every other block to all
// participants but its sender.
//
// Block: [command u32][object id u32][page u32][payload], little-endian. A
// stored object is its head and the shape record (kind u32 at 0, length u32
// at 4). Besides announcements, requests and contents, the store applies
// what changes a shape that a late joiner must see: rectangles, moves,
// colours, fonts, pen widths and texts; a page clear removes the shapes of
// its page only (document pages stay); the last background block is kept
// and sent to a joiner after the lock state. Every change is made only
// where the field lies inside the stored record.
//
// The store is bounded: objects and stored bytes are capped, and every byte
// is taken from the relay's memory first; at a cap new content is neither
// stored nor announced (relaying goes on).
//
// Threads: the relay's I/O thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RelayMemory.h"

// As the clients' own store: a board of printed pages (about 2.8 MB each)
// fits several documents of 50 pages.
struct CWbStoreLimits {
    std::size_t maxObjects = 100000;
    std::uint64_t maxBytes = 512ull << 20;
};

class CWbStore {
public:
    using DeliverFn = std::function<void(std::uint32_t participant, const std::string& block)>;
    // A cap was hit (the kind of cap, for the log).
    using CapFn = std::function<void(const char* which)>;

    CWbStore(CRelayMemory& memory, const CWbStoreLimits& limits, DeliverFn deliver, CapFn cap);
    ~CWbStore();
    CWbStore(const CWbStore&) = delete;
    CWbStore& operator=(const CWbStore&) = delete;

    // A participant joins: it gets the ids of what is stored (18), the lock
    // state when locked (19) and the last background.
    void Join(std::uint32_t participant);
    void Leave(std::uint32_t participant);
    bool Empty() const { return m_participants.empty(); }
    std::size_t Participants() const { return m_participants.size(); }

    // Every block from a participant.
    void OnBlock(std::uint32_t sender, const char* data, std::size_t len);

    std::size_t ObjectCount() const { return m_objects.size(); }
    std::uint64_t StoredBytes() const { return m_bytes; }
    // The stored record of an object (empty when none), for tests.
    std::string Object(std::uint32_t id) const;

private:
    struct CObject {
        std::uint32_t page = 0;
        std::string payload;
    };

    void Relay(std::uint32_t except, const char* data, std::size_t len);
    void Send(std::uint32_t to, std::uint32_t command, std::uint32_t id, std::uint32_t page,
              const std::string& payload);
    bool Store(std::uint32_t id, std::uint32_t page, std::string payload);
    void Remove(std::map<std::uint32_t, CObject>::iterator it);
    void Clear();
    std::vector<std::uint32_t> Ids(const char* payload, std::size_t len, std::size_t skip) const;
    void Move(CObject& object, std::int32_t dx, std::int32_t dy);
    void SetText(CObject& object, const char* text, std::size_t n);

    CRelayMemory& m_memory;
    CWbStoreLimits m_limits;
    DeliverFn m_deliver;
    CapFn m_cap;
    std::vector<std::uint32_t> m_participants;   // in joining order
    std::map<std::uint32_t, CObject> m_objects;  // by object id
    std::uint64_t m_bytes = 0;                   // stored payloads
    bool m_locked = false;
    std::string m_background;  // the last 16 or 17 block
};
