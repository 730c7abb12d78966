/*
 * Keeps the shared state of a whiteboard and passes commands between its sessions. OnWBData splits
 * a block into head and payload and picks a handler, which updates the store and usually relays
 * the block to everyone but its sender. New objects take a longer path: an announcement is
 * answered with a request, the object's content is stored, and only then is it announced to the
 * others, who can request it in turn. The object lock guards the records, background, byte total
 * and limits, and a separate lock guards the session list.
 */
#include "media/WBChannel.h"

#include <algorithm>
#include <cstdio>

#include "media/MediaDrops.h"

using namespace kvmedia;
using wbrecord::GetLe32;
using wbrecord::PutLe32;

namespace {

std::uint32_t Kind(const std::string& record)
{
    // A record too short to hold its kind reads as 0, which the edit handlers refuse because their
    // kinds start at 1.
    return record.size() >= 4 ? GetLe32(record.data()) : 0;
}

// Adds (dx, dy) to the pair at offset; the caller checked it lies inside.
void Shift(std::string& s, std::size_t at, std::int32_t dx, std::int32_t dy)
{
    // Unsigned addition wraps, so negative moves work without signed overflow: 10 moved by -5 adds
    // 0xFFFFFFFB and gives 5.
    PutLe32(&s[at], GetLe32(&s[at]) + static_cast<std::uint32_t>(dx));
    PutLe32(&s[at + 4], GetLe32(&s[at + 4]) + static_cast<std::uint32_t>(dy));
}

// The whole 4-byte ids of a list from skip on; trailing bytes are counted.
std::vector<std::uint32_t> Ids(const char* payload, std::size_t n, std::size_t skip)
{
    std::vector<std::uint32_t> ids;
    if (n < skip)
        return ids;
    // With n = 14 and skip = 4, ten bytes remain: the ids at 4 and 8 are returned, and the last
    // two bytes count as one drop.
    if ((n - skip) % 4 != 0)
        CountMediaDrop(EMediaDrop::WBBadField);
    for (std::size_t at = skip; at + 4 <= n; at += 4)
        ids.push_back(GetLe32(payload + at));
    return ids;
}

// A move over one stored record, or nothing when a field it moves lies
// outside: the points move with the rectangle, or neither does.
void Move(std::string& s, std::int32_t dx, std::int32_t dy)
{
    const std::uint32_t kind = Kind(s);
    const std::size_t rect = wbrecord::RectOffset(kind);
    // Offset 0 stands for a kind without a rectangle, which a move leaves alone.
    if (rect == 0)
        return;
    // Every range is checked before the first write, because a later failure would leave the
    // record half moved.
    if (rect + 16 > s.size()) {
        CountMediaDrop(EMediaDrop::WBBadField);
        return;
    }
    if (kind == 1 || kind == 2) {
        if (s.size() < wbrecord::kPointsAt) {
            CountMediaDrop(EMediaDrop::WBBadField);
            return;
        }
        // The count comes from the record, so it is widened to 64 bits: 8 times the largest 32-bit
        // count cannot wrap and slip past the size check. A count of 3 needs 24 bytes after
        // kPointsAt.
        const std::uint64_t count = GetLe32(&s[wbrecord::kPointCountAt]);
        if (wbrecord::kPointsAt + 8 * count > s.size()) {
            CountMediaDrop(EMediaDrop::WBBadField);
            return;
        }
        for (std::uint64_t i = 0; i < count; ++i)
            Shift(s, wbrecord::kPointsAt + 8 * static_cast<std::size_t>(i), dx, dy);
    }
    // The rectangle is two pairs, 16 bytes in all. Shifting both by the same amount keeps its
    // size.
    Shift(s, rect, dx, dy);
    Shift(s, rect + 8, dx, dy);
}

std::string BlockBytes(std::uint32_t command, const WB_COMMAND_HEAD& head, const char* payload, std::size_t n)
{
    return wbrecord::WriteBlock(command, head.id, head.page, payload, n);
}

}  // namespace

CWBDataTransCenter::CWBDataTransCenter() = default;

CWBDataTransCenter::CWBDataTransCenter(const CWBDataTransCenter& other)
{
    CopyFrom(other);
}

CWBDataTransCenter& CWBDataTransCenter::operator=(const CWBDataTransCenter& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CWBDataTransCenter::CopyFrom(const CWBDataTransCenter& other)
{
    // The cast is needed only to take the source's lock; its data is not changed.
    auto& from = const_cast<CWBDataTransCenter&>(other);
    std::map<std::uint32_t, WB_COMMAND> objects;
    std::string background;
    std::uint64_t bytes = 0;
    CWBStoreLimits limits;
    {
        // The source is copied into locals under its own lock, and the target is filled under the
        // other. The two locks are never held together, so two stores assigned to each other at
        // once cannot deadlock.
        CAutoLock lock(&from.m_csObjects);
        objects = from.m_objects;
        background = from.m_background;
        bytes = from.m_bytes;
        limits = from.m_limits;
    }
    CAutoLock lock(&m_csObjects);
    // The session list is not copied: sessions belong to the store they joined.
    m_objects = std::move(objects);
    m_background = std::move(background);
    m_bytes = bytes;
    m_limits = limits;
    m_bLocked.store(other.m_bLocked.load());
}

CWBDataTransCenter::~CWBDataTransCenter() = default;

void CWBDataTransCenter::SetLimits(const CWBStoreLimits& limits)
{
    CAutoLock lock(&m_csObjects);
    m_limits = limits;
}

std::size_t CWBDataTransCenter::GetObjectCount()
{
    CAutoLock lock(&m_csObjects);
    return m_objects.size();
}

std::uint64_t CWBDataTransCenter::GetStoredBytes()
{
    CAutoLock lock(&m_csObjects);
    return m_bytes;
}

void CWBDataTransCenter::AddSession(std::uint32_t sessionId)
{
    {
        CAutoLock lock(&m_csSessions);
        // A session already listed gets no second entry and no second copy of the state.
        if (std::find(m_sessions.begin(), m_sessions.end(), sessionId) != m_sessions.end())
            return;
        m_sessions.push_back(sessionId);
    }
    // A newcomer gets the stored ids, then the lock state, then the background. It can then
    // request the objects it lacks. Neither lock is held across these sends.
    SendAllObjID(sessionId);
    SendLock(sessionId);
    std::string background;
    {
        CAutoLock lock(&m_csObjects);
        // Copied out so that the send below does not hold up other users of the store.
        background = m_background;
    }
    if (!background.empty())
        SendWBCommand(sessionId, background.data(), static_cast<int>(background.size()));
}

void CWBDataTransCenter::RemoveSession(std::uint32_t sessionId)
{
    CAutoLock lock(&m_csSessions);
    auto it = std::find(m_sessions.begin(), m_sessions.end(), sessionId);
    if (it != m_sessions.end())
        m_sessions.erase(it);
}

bool CWBDataTransCenter::GetSessionID(std::uint32_t sessionId)
{
    CAutoLock lock(&m_csSessions);
    return std::find(m_sessions.begin(), m_sessions.end(), sessionId) != m_sessions.end();
}

void CWBDataTransCenter::SendGroupWBCommand(std::uint32_t except, const char* data, int len)
{
    // The list stays locked for the whole walk, so no session can join or leave midway.
    // SendWBCommand must therefore not call back into anything that changes the list.
    CAutoLock lock(&m_csSessions);
    for (std::uint32_t id : m_sessions)
        if (id != except)
            SendWBCommand(id, data, len);
}

void CWBDataTransCenter::SendWBCommand(std::uint32_t sessionId, std::uint32_t command, const WB_COMMAND_HEAD& head,
                                       const char* payload, std::size_t len)
{
    const std::string block = BlockBytes(command, head, payload, len);
    SendWBCommand(sessionId, block.data(), static_cast<int>(block.size()));
}

std::vector<std::uint32_t> CWBDataTransCenter::GetAllObjID()
{
    CAutoLock lock(&m_csObjects);
    std::vector<std::uint32_t> ids;
    ids.reserve(m_objects.size());
    for (const auto& entry : m_objects)
        ids.push_back(entry.first);
    return ids;
}

void CWBDataTransCenter::SendAllObjID(std::uint32_t sessionId)
{
    const std::vector<std::uint32_t> ids = GetAllObjID();
    // An empty store sends no list at all.
    if (ids.empty())
        return;
    // Four bytes per id: three stored objects make a 12-byte payload.
    std::string payload(4 * ids.size(), '\0');
    for (std::size_t i = 0; i < ids.size(); ++i)
        PutLe32(&payload[4 * i], ids[i]);
    SendWBCommand(sessionId, kWBStoredIds, WB_COMMAND_HEAD{}, payload.data(), payload.size());
}

void CWBDataTransCenter::SendLock(std::uint32_t sessionId)
{
    // Only a locked board is reported; silence means unlocked.
    if (!m_bLocked.load())
        return;
    const char one = 1;
    SendWBCommand(sessionId, kWBLock, WB_COMMAND_HEAD{}, &one, 1);
}

bool CWBDataTransCenter::GetWBCommandExist(std::uint32_t objectId)
{
    CAutoLock lock(&m_csObjects);
    return m_objects.count(objectId) != 0;
}

bool CWBDataTransCenter::GetWBCommand(std::uint32_t objectId, WB_COMMAND& out)
{
    CAutoLock lock(&m_csObjects);
    auto it = m_objects.find(objectId);
    if (it == m_objects.end())
        return false;
    out = it->second;
    return true;
}

void CWBDataTransCenter::ClearAllObject()
{
    CAutoLock lock(&m_csObjects);
    m_objects.clear();
    // The total covers the background as well as the objects, and the background survives this
    // clear.
    m_bytes = m_background.size();
}

void CWBDataTransCenter::Full(const char* which)
{
    // The caller holds the object lock, which also protects the logged flag. Each refusal is
    // counted, but only the first one is printed.
    CountMediaDrop(EMediaDrop::WBStoreFull);
    if (!m_bFullLogged) {
        m_bFullLogged = true;
        std::fprintf(stderr, "KVLibMC: whiteboard store full (%s): new content is relayed, not stored\n", which);
    }
}

bool CWBDataTransCenter::Store(std::uint32_t id, const WB_COMMAND_HEAD& head, const char* payload, std::size_t n)
{
    // The caller holds the object lock and has made sure the id is not stored. Replacing an entry
    // here would add its new size without taking off the old one.
    if (m_objects.size() >= m_limits.maxObjects) {
        Full("objects");
        return false;
    }
    // With maxBytes 1000 and 900 in use, a payload of 100 fits and one of 101 is refused. Only
    // payload bytes count, not the heads.
    if (m_bytes + n > m_limits.maxBytes) {
        Full("bytes");
        return false;
    }
    WB_COMMAND& object = m_objects[id];
    object.head = head;
    object.payload.assign(payload, n);
    m_bytes += n;
    return true;
}

void CWBDataTransCenter::Remove(std::map<std::uint32_t, WB_COMMAND>::iterator it)
{
    // The size has to be taken off before the erase, which destroys the payload and invalidates
    // the iterator.
    m_bytes -= it->second.payload.size();
    m_objects.erase(it);
}

void CWBDataTransCenter::OnWBData(std::uint32_t sessionId, const char* data, int len)
{
    // This check also rejects negative lengths, so the unsigned subtraction for the payload size
    // below cannot wrap.
    if (!data || len < static_cast<int>(kWBBlockHeadSize)) {
        CountMediaDrop(EMediaDrop::WBShortBlock);
        return;
    }
    CBlock b;
    b.sender = sessionId;
    b.command = GetLe32(data);
    b.head.id = GetLe32(data + 4);
    b.head.page = GetLe32(data + 8);
    // The payload points into the caller's buffer and is valid only during this call, so handlers
    // copy what they keep.
    b.payload = data + kWBBlockHeadSize;
    b.n = static_cast<std::size_t>(len) - kWBBlockHeadSize;
    b.data = data;
    b.len = len;
    switch (b.command) {
    case kWBObjectAdded:
        OnAddObj(b, kWBRequestObject);
        return;
    case kWBRequestObject:
        OnObjRequest(b, kWBObject);
        return;
    case kWBObject:
        OnObjResponse(b, kWBObjectAdded);
        return;
    case kWBDeleteObjects:
        OnDeleteObject(b);
        return;
    case kWBClearPage:
        OnDeleteAll(b);
        return;
    case kWBMoveObjects:
        OnMoveObj(b);
        return;
    case kWBObjectRect:
    case kWBObjectsColor:
    case kWBObjectsFont:
    case kWBObjectsPenWidth:
    case kWBObjectText:
        OnEditObj(b);
        return;
    case kWBScroll:
        OnScroll(b);
        return;
    case kWBPage:
        OnPageChanged(b);
        return;
    case kWBBoardFile:
        OnLoadFile(b);
        return;
    case kWBBackgroundPicture:
    case kWBBackgroundColor:
        OnBackground(b);
        return;
    case kWBStoredIds:
        OnTransObjAll(b);
        return;
    case kWBLock:
        OnLocked(b);
        return;
    case kWBDocObjectAdded:
        OnAddDocObj(b);
        return;
    case kWBRequestDocObject:
        OnDocObjRequest(b);
        return;
    case kWBDocObject:
        OnDocObjResponse(b);
        return;
    default:
        // Unknown commands are relayed unchanged and leave the store as it is.
        SendGroupWBCommand(b.sender, b.data, b.len);
        return;
    }
}

void CWBDataTransCenter::OnAddObj(const CBlock& b, std::uint32_t request)
{
    // Only an id not yet stored is asked for, and only from the session that announced it. Nothing
    // is relayed until the content arrives.
    if (!GetWBCommandExist(b.head.id))
        SendWBCommand(b.sender, request, b.head, nullptr, 0);
}

void CWBDataTransCenter::OnObjRequest(const CBlock& b, std::uint32_t answer)
{
    // The lock is held through the send because the head and payload are read straight from the
    // stored entry. An unknown id gets no answer.
    CAutoLock lock(&m_csObjects);
    auto it = m_objects.find(b.head.id);
    if (it != m_objects.end())
        SendWBCommand(b.sender, answer, it->second.head, it->second.payload.data(), it->second.payload.size());
}

void CWBDataTransCenter::OnObjResponse(const CBlock& b, std::uint32_t announce)
{
    {
        CAutoLock lock(&m_csObjects);
        // The first content stored under an id stays; a later response for the same id neither
        // replaces it nor is announced again.
        if (m_objects.count(b.head.id) || !Store(b.head.id, b.head, b.payload, b.n))
            return;
    }
    // The others get only the head, without payload, and fetch the content by request.
    const std::string block = BlockBytes(announce, b.head, nullptr, 0);
    SendGroupWBCommand(b.sender, block.data(), static_cast<int>(block.size()));
}

void CWBDataTransCenter::OnDeleteObject(const CBlock& b)
{
    {
        CAutoLock lock(&m_csObjects);
        for (std::uint32_t id : Ids(b.payload, b.n, 0)) {
            auto it = m_objects.find(id);
            if (it != m_objects.end())
                Remove(it);
        }
    }
    // The block is relayed whole, including ids this store never had, since a session may still
    // hold them.
    SendGroupWBCommand(b.sender, b.data, b.len);
}

// A page clear: the shapes stored for its page go, its document pages stay.
void CWBDataTransCenter::OnDeleteAll(const CBlock& b)
{
    {
        CAutoLock lock(&m_csObjects);
        for (auto it = m_objects.begin(); it != m_objects.end();) {
            // The successor is taken first, because Remove invalidates the current iterator.
            auto next = std::next(it);
            if (it->second.head.page == b.head.page && Kind(it->second.payload) != wbrecord::kKindDocPage)
                Remove(it);
            it = next;
        }
    }
    SendGroupWBCommand(b.sender, b.data, b.len);
}

void CWBDataTransCenter::OnMoveObj(const CBlock& b)
{
    // Two 4-byte offsets come first and the ids follow: a 16-byte payload moves two objects. A
    // shorter payload than 8 changes nothing here but is still relayed.
    if (b.n >= 8) {
        const auto dx = static_cast<std::int32_t>(GetLe32(b.payload));
        const auto dy = static_cast<std::int32_t>(GetLe32(b.payload + 4));
        CAutoLock lock(&m_csObjects);
        for (std::uint32_t id : Ids(b.payload, b.n, 8)) {
            auto it = m_objects.find(id);
            if (it != m_objects.end())
                Move(it->second.payload, dx, dy);
        }
    } else {
        CountMediaDrop(EMediaDrop::WBBadField);
    }
    SendGroupWBCommand(b.sender, b.data, b.len);
}

// Rectangle (6), colour (8), font (9), pen width (10) and text (11): each
// writes exactly its field of a stored record that has it whole.
void CWBDataTransCenter::OnEditObj(const CBlock& b)
{
    {
        CAutoLock lock(&m_csObjects);
        // Finds a record whose kind lies in the given range and which holds the field whole. A
        // missing id or another kind is skipped quietly; a matching record that is too short
        // counts as a drop. The pointer returned is good only while the object lock is held and
        // the entry stays.
        auto field = [&](std::uint32_t id, std::size_t at, std::size_t size, std::uint32_t firstKind,
                         std::uint32_t lastKind) -> std::string* {
            auto it = m_objects.find(id);
            if (it == m_objects.end())
                return nullptr;
            std::string& s = it->second.payload;
            const std::uint32_t kind = Kind(s);
            if (kind < firstKind || kind > lastKind)
                return nullptr;
            if (at + size > s.size()) {
                CountMediaDrop(EMediaDrop::WBBadField);
                return nullptr;
            }
            return &s;
        };
        switch (b.command) {
        case kWBObjectRect:
            if (b.n < 16) {
                CountMediaDrop(EMediaDrop::WBBadField);
                break;
            }
            if (auto it = m_objects.find(b.head.id); it != m_objects.end()) {
                // The rectangle's place depends on the kind, so it is looked up first; 0 means
                // there is none to write.
                const std::size_t at = wbrecord::RectOffset(Kind(it->second.payload));
                if (at != 0 && field(b.head.id, at, 16, 1, 10))
                    it->second.payload.replace(at, 16, b.payload, 16);
            }
            break;
        case kWBObjectsColor:
        case kWBObjectsPenWidth: {
            if (b.n < 4) {
                CountMediaDrop(EMediaDrop::WBBadField);
                break;
            }
            const bool colour = b.command == kWBObjectsColor;
            // The new value leads the payload and the ids follow it, so a 12-byte payload changes
            // two objects.
            const std::uint32_t value = GetLe32(b.payload);
            const std::size_t at = colour ? wbrecord::kColourAt : wbrecord::kPenWidthAt;
            const std::uint32_t last = colour ? wbrecord::kColourLastKind : wbrecord::kPenWidthLastKind;
            for (std::uint32_t id : Ids(b.payload, b.n, 4))
                if (std::string* s = field(id, at, 4, 1, last))
                    PutLe32(&(*s)[at], value);
            break;
        }
        case kWBObjectsFont:
            if (b.n < wbrecord::kFontSize) {
                CountMediaDrop(EMediaDrop::WBBadField);
                break;
            }
            // The font bytes replace an equal number, so the record's length and the byte total
            // stay the same.
            for (std::uint32_t id : Ids(b.payload, b.n, wbrecord::kFontSize))
                if (std::string* s =
                        field(id, wbrecord::kFontAt, wbrecord::kFontSize, wbrecord::kKindText, wbrecord::kKindText))
                    s->replace(wbrecord::kFontAt, wbrecord::kFontSize, b.payload, wbrecord::kFontSize);
            break;
        case kWBObjectText:
            if (std::string* s = field(b.head.id, wbrecord::kTextAt, 0, wbrecord::kKindText, wbrecord::kKindText)) {
                // The field check with size 0 guarantees the record reaches kTextAt, so this
                // cannot go below zero.
                const std::size_t old = s->size() - wbrecord::kTextAt;
                // Only growth is tested against the limit: going from 10 to 25 bytes needs room
                // for 15, while a shorter text is accepted even in a full store.
                if (b.n > old && m_bytes + (b.n - old) > m_limits.maxBytes) {
                    Full("bytes");
                    break;
                }
                // Total, text, text count and record length change together under the lock, since
                // a reader relies on the stored counts matching the bytes.
                m_bytes = m_bytes - old + b.n;
                s->resize(wbrecord::kTextAt);
                s->append(b.payload, b.n);
                PutLe32(&(*s)[wbrecord::kTextCountAt], static_cast<std::uint32_t>(b.n));
                PutLe32(&(*s)[wbrecord::kLengthAt], wbrecord::kTextLengthBase + static_cast<std::uint32_t>(b.n));
            }
            break;
        default:
            break;
        }
    }
    SendGroupWBCommand(b.sender, b.data, b.len);
}

void CWBDataTransCenter::OnScroll(const CBlock& b)
{
    SendGroupWBCommand(b.sender, b.data, b.len);
}

void CWBDataTransCenter::OnPageChanged(const CBlock& b)
{
    SendGroupWBCommand(b.sender, b.data, b.len);
}

void CWBDataTransCenter::OnLoadFile(const CBlock& b)
{
    {
        CAutoLock lock(&m_csObjects);
        // Loading a file drops the objects of all pages but keeps the background, so its bytes
        // remain in the total. The clear comes first, so the new block is measured against an
        // otherwise empty store.
        m_objects.clear();
        m_bytes = m_background.size();
        Store(b.head.id, b.head, b.payload, b.n);
    }
    SendGroupWBCommand(b.sender, b.data, b.len);
}

void CWBDataTransCenter::OnBackground(const CBlock& b)
{
    {
        CAutoLock lock(&m_csObjects);
        // The old background is taken out before the test, as the new one replaces it. With 1000
        // bytes in use, 200 of them background, a 300-byte block gives 800 + 300 = 1100. If that
        // is over the limit, the old background stays.
        const std::uint64_t rest = m_bytes - m_background.size();
        if (rest + static_cast<std::uint64_t>(b.len) > m_limits.maxBytes) {
            Full("bytes");
        } else {
            // The whole block is kept, head included, so AddSession can send it as it is. Picture
            // and colour share this one slot, and the latest wins.
            m_background.assign(b.data, static_cast<std::size_t>(b.len));
            m_bytes = rest + m_background.size();
        }
    }
    SendGroupWBCommand(b.sender, b.data, b.len);
}

// An id list: every listed id not stored is asked for, no more than the
// store can still take. Nothing is relayed.
void CWBDataTransCenter::OnTransObjAll(const CBlock& b)
{
    std::vector<std::uint32_t> wanted;
    {
        CAutoLock lock(&m_csObjects);
        // Guarded against wrapping when the limits were lowered below the present count. With room
        // for 2 and five unknown ids listed, two are requested and the third ends the loop.
        std::size_t room = m_limits.maxObjects > m_objects.size() ? m_limits.maxObjects - m_objects.size() : 0;
        for (std::uint32_t id : Ids(b.payload, b.n, 0)) {
            if (m_objects.count(id))
                continue;
            if (room == 0) {
                Full("objects");
                break;
            }
            --room;
            wanted.push_back(id);
        }
    }
    // The requests go out after the object lock is released; the objects arrive later as separate
    // responses and are checked again by Store.
    for (std::uint32_t id : wanted)
        SendWBCommand(b.sender, kWBRequestObject, WB_COMMAND_HEAD{id, 0}, nullptr, 0);
}

// A lock block without payload changes nothing and is not relayed.
void CWBDataTransCenter::OnLocked(const CBlock& b)
{
    if (b.n < 1) {
        CountMediaDrop(EMediaDrop::WBShortBlock);
        return;
    }
    // The flag is only kept for sessions that join later; this class does not refuse edits because
    // of it.
    m_bLocked.store(b.payload[0] != 0);
    SendGroupWBCommand(b.sender, b.data, b.len);
}
