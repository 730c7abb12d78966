/*
 * Keeps a whiteboard's objects as raw little-endian records and edits them in place as blocks
 * arrive. OnBlock is the entry: it splits off the 12-byte head, then either answers the sender
 * itself (announcements, requests, id lists), stores new content and announces it, or applies a
 * change and passes the block on through Relay. Join hands a newcomer the ids, from which it can
 * request the contents. Every path that alters the stored size keeps three things in step: the
 * records, m_bytes and the amount taken from the shared memory.
 */
#include "WbStore.h"

#include <algorithm>

namespace {

enum : std::uint32_t {
    kAnnounce = 1,
    kRequest = 2,
    kContent = 3,
    kDelete = 4,
    kClearPage = 5,
    kSetRect = 6,
    kMove = 7,
    kColour = 8,
    kFont = 9,
    kPenWidth = 10,
    kText = 11,
    kLoadBoard = 15,
    kBackgroundPicture = 16,
    kBackgroundColour = 17,
    kIdList = 18,
    kLock = 19,
    kDocAnnounce = 20,
    kDocRequest = 21,
    kDocContent = 22,
};

constexpr std::size_t kHead = 12;
// A text record has its font at 32 to 123, the text length at 124 and the text itself from 128.
constexpr std::uint32_t kTextKind = 8;
constexpr std::uint32_t kDocPageKind = 10;
constexpr std::size_t kFontBytes = 92;
constexpr std::size_t kTextAt = 128;

std::uint32_t Le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) | (std::uint32_t(u[2]) << 16) | (std::uint32_t(u[3]) << 24);
}

// Writes exactly four bytes at p; the caller makes sure that they lie inside the buffer.
void PutLe32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>(v >> (8 * i));
}

void AppendLe32(std::string& out, std::uint32_t v)
{
    char b[4];
    PutLe32(b, v);
    out.append(b, 4);
}

// Adds (dx, dy) to the pair of 32-bit values at offset, when they lie inside.
void Shift(std::string& s, std::size_t at, std::int32_t dx, std::int32_t dy)
{
    if (at + 8 > s.size())
        return;
    // The addition is done unsigned, so negative steps work by wrapping: 10 plus -5 is 10 +
    // 0xFFFFFFFB, which leaves 5. Overflow wraps as well and is not undefined.
    PutLe32(&s[at], Le32(&s[at]) + static_cast<std::uint32_t>(dx));
    PutLe32(&s[at + 4], Le32(&s[at + 4]) + static_cast<std::uint32_t>(dy));
}

// A payload too short to hold a kind counts as kind 0, which has no rectangle and is passed over
// by the edits.
std::uint32_t Kind(const std::string& payload)
{
    return payload.size() >= 4 ? Le32(payload.data()) : 0;
}

// Where a kind keeps its rectangle; 0 for kinds without one.
std::size_t RectOffset(std::uint32_t kind)
{
    if (kind >= 1 && kind <= 7)
        return 20;
    if (kind == 8)
        return 16;
    if (kind == 9 || kind == 10)
        return 12;
    return 0;
}

}  // namespace

CWbStore::CWbStore(CRelayMemory& memory, const CWbStoreLimits& limits, DeliverFn deliver, CapFn cap)
    : m_memory(memory), m_limits(limits), m_deliver(std::move(deliver)), m_cap(std::move(cap))
{
}

// The background is not part of m_bytes, so both are given back.
CWbStore::~CWbStore()
{
    m_memory.Give(m_bytes + m_background.size());
}

// Joining twice is ignored and sends nothing again. The ids go out in one block, four bytes each,
// so three objects make a payload of 12 bytes; an empty board sends no list.
void CWbStore::Join(std::uint32_t participant)
{
    if (std::find(m_participants.begin(), m_participants.end(), participant) != m_participants.end())
        return;
    m_participants.push_back(participant);
    if (!m_objects.empty()) {
        std::string ids;
        for (const auto& [id, object] : m_objects)
            AppendLe32(ids, id);
        Send(participant, kIdList, 0, 0, ids);
    }
    if (m_locked)
        Send(participant, kLock, 0, 0, std::string(1, '\1'));
    // The kept background is a whole block with its head, so it is delivered as it is and not
    // through Send.
    if (!m_background.empty())
        m_deliver(participant, m_background);
}

// Only the participant goes; the objects, the lock state and the background stay for those who
// join later.
void CWbStore::Leave(std::uint32_t participant)
{
    auto it = std::find(m_participants.begin(), m_participants.end(), participant);
    if (it != m_participants.end())
        m_participants.erase(it);
}

std::string CWbStore::Object(std::uint32_t id) const
{
    auto it = m_objects.find(id);
    return it == m_objects.end() ? std::string() : it->second.payload;
}

void CWbStore::Send(std::uint32_t to, std::uint32_t command, std::uint32_t id, std::uint32_t page,
                    const std::string& payload)
{
    std::string block;
    block.reserve(kHead + payload.size());
    AppendLe32(block, command);
    AppendLe32(block, id);
    AppendLe32(block, page);
    block += payload;
    m_deliver(to, block);
}

void CWbStore::Relay(std::uint32_t except, const char* data, std::size_t len)
{
    const std::string block(data, len);
    // A copy: a delivery may not change the list, but a participant's leg
    // could leave while the block is handed on.
    const std::vector<std::uint32_t> to = m_participants;
    for (std::uint32_t p : to)
        if (p != except)
            m_deliver(p, block);
}

// Expects an id that is not stored yet: replacing a record here would leave the old one's bytes
// counted. OnBlock checks this for contents and clears the board before a load.
bool CWbStore::Store(std::uint32_t id, std::uint32_t page, std::string payload)
{
    if (m_objects.size() >= m_limits.maxObjects) {
        m_cap("objects");
        return false;
    }
    if (m_bytes + payload.size() > m_limits.maxBytes) {
        m_cap("bytes");
        return false;
    }
    // Memory is taken as the last check, so a refusal by either cap above has nothing to give
    // back.
    if (!m_memory.Take(payload.size())) {
        m_cap("memory");
        return false;
    }
    // Counted before the move below, which leaves payload without its contents.
    m_bytes += payload.size();
    m_objects[id] = CObject{page, std::move(payload)};
    return true;
}

// The size is read while the record still exists; the iterator is invalid afterwards.
void CWbStore::Remove(std::map<std::uint32_t, CObject>::iterator it)
{
    m_bytes -= it->second.payload.size();
    m_memory.Give(it->second.payload.size());
    m_objects.erase(it);
}

void CWbStore::Clear()
{
    m_memory.Give(m_bytes);
    m_bytes = 0;
    m_objects.clear();
}

// Reads ids from offset skip to the end. One to three left-over bytes are ignored, and a payload
// shorter than skip gives an empty list.
std::vector<std::uint32_t> CWbStore::Ids(const char* payload, std::size_t len, std::size_t skip) const
{
    std::vector<std::uint32_t> ids;
    for (std::size_t at = skip; at + 4 <= len; at += 4)
        ids.push_back(Le32(payload + at));
    return ids;
}

// Shifts both corners of the rectangle, and for kinds 1 and 2 the point list too. The record keeps
// its length, so no accounting is needed.
void CWbStore::Move(CObject& object, std::int32_t dx, std::int32_t dy)
{
    std::string& s = object.payload;
    const std::uint32_t kind = Kind(s);
    const std::size_t rect = RectOffset(kind);
    if (rect == 0 || rect + 16 > s.size())
        return;
    if (kind == 1 || kind == 2) {
        // The points move with the rectangle, or neither does.
        if (s.size() < 40)
            return;
        // Points start at 40 with 8 bytes each, so a count of 3 needs a record of at least 64
        // bytes. The 64-bit count keeps 8 * count from wrapping for large values in the record.
        const std::uint64_t count = Le32(&s[36]);
        if (40 + 8 * count > s.size())
            return;
        for (std::uint64_t i = 0; i < count; ++i)
            Shift(s, 40 + 8 * static_cast<std::size_t>(i), dx, dy);
    }
    Shift(s, rect, dx, dy);
    Shift(s, rect + 8, dx, dy);
}

// Replaces the text and adjusts the accounting by the difference only. A record of 138 bytes holds
// 10 bytes of text: 25 new bytes take 15 more, 4 new bytes give 6 back.
void CWbStore::SetText(CObject& object, const char* text, std::size_t n)
{
    std::string& s = object.payload;
    if (Kind(s) != kTextKind || s.size() < kTextAt)
        return;
    if (n > s.size() - kTextAt) {
        const std::size_t grow = n - (s.size() - kTextAt);
        // On refusal the old text stays in the store, while OnBlock still relays the block to the
        // others.
        if (m_bytes + grow > m_limits.maxBytes || !m_memory.Take(grow)) {
            m_cap("bytes");
            return;
        }
        m_bytes += grow;
    } else {
        const std::size_t shrink = (s.size() - kTextAt) - n;
        m_bytes -= shrink;
        m_memory.Give(shrink);
    }
    s.resize(kTextAt);
    s.append(text, n);
    PutLe32(&s[124], static_cast<std::uint32_t>(n));
    // The length at 4 does not count the 8 bytes of kind and length: 128 + n - 8 is 120 + n.
    PutLe32(&s[4], static_cast<std::uint32_t>(120 + n));
}

// Cases that break fall through to the Relay at the end, even if the store found nothing to
// change; cases that return are settled between the store and single participants.
void CWbStore::OnBlock(std::uint32_t sender, const char* data, std::size_t len)
{
    if (data == nullptr || len < kHead)
        return;
    const std::uint32_t command = Le32(data);
    const std::uint32_t id = Le32(data + 4);
    const std::uint32_t page = Le32(data + 8);
    const char* payload = data + kHead;
    const std::size_t n = len - kHead;
    switch (command) {
    case kAnnounce:
    case kDocAnnounce:
        // Contents are fetched from the announcer only when the id is unknown. The others hear of
        // the object once its content has been stored.
        if (!m_objects.count(id))
            Send(sender, command == kAnnounce ? kRequest : kDocRequest, id, page, std::string());
        return;
    case kRequest:
    case kDocRequest: {
        auto it = m_objects.find(id);
        if (it != m_objects.end())
            Send(sender, command == kRequest ? kContent : kDocContent, id, it->second.page, it->second.payload);
        return;
    }
    case kContent:
    case kDocContent:
        // The first content for an id wins; a duplicate or one refused at a cap is neither stored
        // nor announced.
        if (m_objects.count(id) || !Store(id, page, std::string(payload, n)))
            return;
        // Iterates over a copy, as Relay does, because a participant could leave during a
        // delivery.
        for (std::uint32_t p : std::vector<std::uint32_t>(m_participants))
            if (p != sender)
                Send(p, command == kContent ? kAnnounce : kDocAnnounce, id, page, std::string());
        return;
    case kDelete:
        for (std::uint32_t victim : Ids(payload, n, 0)) {
            auto it = m_objects.find(victim);
            if (it != m_objects.end())
                Remove(it);
        }
        break;
    case kClearPage:
        for (auto it = m_objects.begin(); it != m_objects.end();) {
            // Remove erases the element and invalidates its iterator, so the successor is taken
            // first.
            auto next = std::next(it);
            if (it->second.page == page && Kind(it->second.payload) != kDocPageKind)
                Remove(it);
            it = next;
        }
        break;
    case kSetRect:
        if (n >= 16) {
            auto it = m_objects.find(id);
            if (it != m_objects.end()) {
                std::string& s = it->second.payload;
                const std::size_t rect = RectOffset(Kind(s));
                // 16 bytes replace 16, so the record size and the accounting stay the same.
                if (rect != 0 && rect + 16 <= s.size())
                    s.replace(rect, 16, payload, 16);
            }
        }
        break;
    case kMove:
        // The payload is dx, dy and then the ids, which is why the ids are read from offset 8.
        if (n >= 8) {
            const auto dx = static_cast<std::int32_t>(Le32(payload));
            const auto dy = static_cast<std::int32_t>(Le32(payload + 4));
            for (std::uint32_t target : Ids(payload, n, 8)) {
                auto it = m_objects.find(target);
                if (it != m_objects.end())
                    Move(it->second, dx, dy);
            }
        }
        break;
    case kColour:
    case kPenWidth:
        if (n >= 4) {
            const std::uint32_t value = Le32(payload);
            // The limits protect rectangles: kinds 9 and 10 keep theirs at 12, where the colour
            // would go, and kind 8 has its own at 16, where the pen width would go.
            const std::uint32_t lastKind = command == kColour ? 8 : 7;
            const std::size_t at = command == kColour ? 12 : 16;
            for (std::uint32_t target : Ids(payload, n, 4)) {
                auto it = m_objects.find(target);
                if (it == m_objects.end())
                    continue;
                std::string& s = it->second.payload;
                const std::uint32_t kind = Kind(s);
                if (kind >= 1 && kind <= lastKind && at + 4 <= s.size())
                    PutLe32(&s[at], value);
            }
        }
        break;
    case kFont:
        // The payload starts with the 92 bytes of the font, followed by the ids it applies to.
        if (n >= kFontBytes) {
            for (std::uint32_t target : Ids(payload, n, kFontBytes)) {
                auto it = m_objects.find(target);
                if (it == m_objects.end())
                    continue;
                std::string& s = it->second.payload;
                if (Kind(s) == kTextKind && 32 + kFontBytes <= s.size())
                    s.replace(32, kFontBytes, payload, kFontBytes);
            }
        }
        break;
    case kText: {
        auto it = m_objects.find(id);
        if (it != m_objects.end())
            SetText(it->second, payload, n);
        break;
    }
    case kLoadBoard:
        // Clearing first frees the space the new board may need and meets Store's demand for an
        // unused id. The block is relayed even if Store refuses it.
        Clear();
        Store(id, page, std::string(payload, n));
        break;
    case kBackgroundPicture:
    case kBackgroundColour:
        // Only the difference is taken or given: after a block of 1000 bytes, one of 1500 takes
        // 500 and one of 400 gives back 600. If memory is refused, the previous background stays.
        if (len > m_background.size() && !m_memory.Take(len - m_background.size())) {
            m_cap("memory");
        } else {
            if (len < m_background.size())
                m_memory.Give(m_background.size() - len);
            m_background.assign(data, len);
        }
        break;
    case kIdList: {
        // Asks for no more than the store can still take.
        std::size_t room = m_limits.maxObjects > m_objects.size() ? m_limits.maxObjects - m_objects.size() : 0;
        for (std::uint32_t wanted : Ids(payload, n, 0)) {
            if (m_objects.count(wanted))
                continue;
            if (room == 0) {
                m_cap("objects");
                break;
            }
            --room;
            Send(sender, kRequest, wanted, 0, std::string());
        }
        return;
    }
    case kLock:
        // A lock block without payload changes nothing and is not relayed.
        if (n < 1)
            return;
        m_locked = payload[0] != 0;
        break;
    // Unknown commands leave the store alone and are still passed on.
    default:
        break;
    }
    Relay(sender, data, len);
}
