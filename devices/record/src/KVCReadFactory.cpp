/*
 * Reads a finished recording record by record and seeks in it by time. Open checks the file and
 * keeps its TIME and INDX tables in memory; after that the caller alternates ReadRecordHeader and
 * ReadRecordData through the data area. m_position mirrors the file position during these reads,
 * and Seek sets both again after its replay has moved the file elsewhere. Close deletes the
 * object, so it must be the last call.
 */
#include "KVCReadFactory.h"

#include <cstdint>
#include <new>
#include <string>

#include "interfaces/KVExport.h"

namespace kvrecord {

namespace {

// The smallest finished file: head, an empty TIME block, an INDX head and
// "OVER".
constexpr std::uint64_t kMinFileLength = kKVCFileHeadSize + kKVCTimeHeadSize + kKVCIndexHeadSize + 4;

}  // namespace

bool CKVCReadFactory::Open(const char* path, IKVCReadEvent* event)
{
    if (m_open || !path || !m_file.Open(std::string(path), std::string("rb")))
        return false;
    if (!Validate()) {
        // ReadTrailer may have filled part of the tables before it failed. They are emptied so
        // that another Open on this object does not append to them.
        m_file.Close();
        m_streams.clear();
        m_times.clear();
        return false;
    }
    m_open = true;
    m_event = event;
    m_currentTime = m_times.empty() ? 0 : m_times.front().time;
    // Validate leaves the file position at the end of the file, so reading has to be set to the
    // first record.
    MoveTo(kKVCFileHeadSize);
    return true;
}

bool CKVCReadFactory::Validate()
{
    // Beyond 4 GiB the length reads as 0xFFFFFFFF: no recording is that big.
    m_fileLength = m_file.GetLength();
    if (m_fileLength < kMinFileLength || m_fileLength == 0xFFFFFFFFu)
        return false;
    std::uint8_t bytes[kKVCFileHeadSize];
    KVC_FILE_HEAD head;
    // The length stored in the head must equal the real one, which refuses a file that was cut
    // short or has grown.
    if (m_file.Read(bytes, sizeof bytes) != static_cast<int>(sizeof bytes) || !ReadKVCFileHead(bytes, head) ||
        head.fileLength != m_fileLength)
        return false;
    m_dataLength = head.dataLength;
    // Summed in 64 bits, since a data length near 2^32 would wrap and pass the check below. Once
    // that check holds, DataEnd() is below the file length and fits 32 bits.
    const std::uint64_t tailStart = kKVCFileHeadSize + static_cast<std::uint64_t>(m_dataLength);
    if (tailStart + kKVCTimeHeadSize + kKVCIndexHeadSize + 4 > m_fileLength ||
        m_fileLength - tailStart > static_cast<std::uint64_t>(INT32_MAX))
        return false;

    // TIME, INDX and OVER are read in one piece: its size is what the file
    // holds after the data area, never a count taken from the file.
    std::vector<std::uint8_t> tail;
    try {
        tail.resize(static_cast<std::size_t>(m_fileLength - tailStart));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (m_file.Seek(static_cast<std::int64_t>(tailStart), SEEK_SET) != 0 ||
        m_file.Read(tail.data(), static_cast<int>(tail.size())) != static_cast<int>(tail.size()))
        return false;
    return ReadTrailer(tail);
}

bool CKVCReadFactory::ReadTrailer(const std::vector<std::uint8_t>& tail)
{
    const std::uint8_t* p = tail.data();
    const std::uint64_t size = tail.size();
    if (!kvc::IsTag(p, kKVCTimeTag))
        return false;
    m_timeCount = kvc::GetU32(p + 4);
    // The count comes from the file, so the product is formed in 64 bits and compared with the
    // bytes present before anything is reserved by it.
    const std::uint64_t indexAt = kKVCTimeHeadSize + kKVCTimeEntrySize * static_cast<std::uint64_t>(m_timeCount);
    if (indexAt + kKVCIndexHeadSize + 4 > size || !kvc::IsTag(p + indexAt, kKVCIndexTag))
        return false;
    m_streamCount = kvc::GetU32(p + indexAt + 4);
    m_indexLength = kvc::GetU32(p + indexAt + 8);

    // Every offset must lie inside the data area: a TIME offset on a record
    // boundary or its end, an index offset on a whole record head.
    const std::uint32_t dataEnd = DataEnd();
    std::uint64_t at = indexAt + kKVCIndexHeadSize;
    for (std::uint32_t i = 0; i < m_streamCount; ++i) {
        // The extra 4 bytes keep room for the closing tag, so the tag check after the loop stays
        // inside the tail.
        if (at + kKVCStreamBlockHeadSize + 4 > size)
            return false;
        CStreamIndex stream;
        if (!ReadKVCStreamHead(p + at, stream.head))
            return false;
        const std::uint32_t count = kvc::GetU32(p + at + kKVCStreamHeadSize);
        at += kKVCStreamBlockHeadSize;
        if (at + kKVCIndexEntrySize * static_cast<std::uint64_t>(count) + 4 > size)
            return false;
        stream.entries.reserve(count);
        for (std::uint32_t e = 0; e < count; ++e, at += kKVCIndexEntrySize) {
            const KVC_INDEX_ENTRY entry = ReadKVCIndexEntry(p + at);
            // The data length is tested before the subtraction, so that the limit cannot fall
            // below the start of the data area. An offset exactly at the limit is a record with an
            // empty payload.
            if (entry.offset < kKVCFileHeadSize || m_dataLength < kKVCRecordHeadSize ||
                entry.offset > dataEnd - kKVCRecordHeadSize)
                return false;
            stream.entries.push_back(entry);
        }
        m_streams.push_back(std::move(stream));
    }
    if (!kvc::IsTag(p + at, kKVCOverTag))
        return false;

    m_times.reserve(m_timeCount);
    for (std::uint32_t i = 0; i < m_timeCount; ++i) {
        const KVC_TIME_ENTRY entry = ReadKVCTimeEntry(p + kKVCTimeHeadSize + kKVCTimeEntrySize * i);
        if (entry.offset < kKVCFileHeadSize || entry.offset > dataEnd)
            return false;
        m_times.push_back(entry);
    }
    return true;
}

void CKVCReadFactory::Close()
{
    m_file.Close();
    delete this;
}

void CKVCReadFactory::MoveTo(std::uint32_t position)
{
    // A failed seek counts as the end of the data: IsEnd turns true and later reads return -1
    // instead of continuing from an unknown place.
    m_position = m_file.Seek(position, SEEK_SET) == 0 ? position : DataEnd();
}

// Returns the payload length, where 0 is a valid empty record, and -1 at the end or on a bad head.
// A bad head also moves to the end, so a scan stops there. The payload must be consumed before the
// next call, because nothing here skips it.
int CKVCReadFactory::ReadRecordHeader(KVC_RECORD_HEAD* head)
{
    if (!head || !m_open || m_position >= DataEnd())
        return -1;
    std::uint8_t bytes[kKVCRecordHeadSize];
    if (DataEnd() - m_position < kKVCRecordHeadSize ||
        m_file.Read(bytes, sizeof bytes) != static_cast<int>(sizeof bytes)) {
        MoveTo(DataEnd());
        return -1;
    }
    const KVC_RECORD_HEAD h = ReadKVCRecordHead(bytes);
    const std::uint32_t payloadAt = m_position + static_cast<std::uint32_t>(kKVCRecordHeadSize);
    // A negative length ends a scan; one that runs past the data area would
    // hand out the TIME block as media.
    if (h.length < 0 || static_cast<std::uint32_t>(h.length) > DataEnd() - payloadAt) {
        MoveTo(DataEnd());
        return -1;
    }
    m_position = payloadAt;
    m_currentTime = h.time;
    *head = h;
    return h.length;
}

int CKVCReadFactory::ReadRecordData(std::uint8_t* buffer, int length)
{
    if (!buffer || length <= 0 || !m_open || m_position > DataEnd() ||
        static_cast<std::uint32_t>(length) > DataEnd() - m_position)
        return -1;
    const int n = m_file.Read(buffer, length);
    // A short read still advances m_position, keeping it in step with the file even though the
    // call returns -1.
    if (n > 0)
        m_position += static_cast<std::uint32_t>(n);
    return n == length ? length : -1;
}

bool CKVCReadFactory::IsEnd()
{
    return m_position >= DataEnd();
}

bool CKVCReadFactory::Seek(std::uint32_t ms)
{
    if (!m_open || m_times.empty())
        return true;
    if (ms == 1)
        ms = 0;
    // In 64 bits: a target past 2^32 is past every entry, not near the start.
    const std::uint64_t target = static_cast<std::uint64_t>(m_times.front().time) + ms;
    // Finds the first entry at or after the target; reading then starts one entry earlier. With
    // entries at 1000, 1050 and 1100, ms 70 gives target 1070, stops at 1100 and starts from 1050.
    // An exact hit also steps back: ms 50 starts from 1000.
    std::size_t e = 0;
    while (e < m_times.size() && m_times[e].time < target)
        ++e;
    std::uint32_t bound;
    std::uint32_t position;
    if (e == m_times.size()) {
        bound = m_times.back().time;
        position = m_times.back().offset;
    } else {
        const KVC_TIME_ENTRY& before = m_times[e == 0 ? 0 : e - 1];
        m_currentTime = before.time;
        if (before.offset != 0) {
            // The cast loses nothing: entry e has a 32-bit time that is not below the target.
            bound = static_cast<std::uint32_t>(target);
            position = before.offset;
        } else {
            bound = m_times[e].time;
            position = m_times[e].offset;
        }
    }
    // The replay moves the file position to indexed records, so it has to run before MoveTo sets
    // the place for the next read.
    if (m_event)
        Replay(bound);
    MoveTo(position);
    return true;
}

void CKVCReadFactory::Replay(std::uint32_t bound)
{
    for (const CStreamIndex& stream : m_streams) {
        if (IsKVCIndexedKind(stream.head.kind) && stream.head.startTime <= bound && bound <= stream.head.endTime)
            ReplayStream(stream, bound);
    }
}

void CKVCReadFactory::ReplayStream(const CStreamIndex& stream, std::uint32_t bound)
{
    const std::vector<KVC_INDEX_ENTRY>& entries = stream.entries;
    if (entries.empty())
        return;
    // The last key entry before the bound; else the first key entry; else
    // the first entry.
    std::size_t start = entries.size();
    // The last match wins, and the comparison is strict. With key entries at 1000 and 3000, a
    // bound of 3000 starts at 1000 and replays up to and including 3000.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].flag != 0 && entries[i].time < bound)
            start = i;
    }
    if (start == entries.size()) {
        start = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].flag != 0) {
                start = i;
                break;
            }
        }
    }
    // Numbering starts at the index of the first replayed entry. A record skipped for its negative
    // length uses up no number.
    int counter = static_cast<int>(start);
    // When the fallback entry chosen above is already later than the bound, nothing is delivered.
    for (std::size_t i = start; i < entries.size() && entries[i].time <= bound; ++i) {
        std::uint8_t bytes[kKVCRecordHeadSize];
        if (m_file.Seek(entries[i].offset, SEEK_SET) != 0 ||
            m_file.Read(bytes, sizeof bytes) != static_cast<int>(sizeof bytes))
            return;
        KVC_RECORD_HEAD head = ReadKVCRecordHead(bytes);
        if (head.length < 0)
            continue;
        std::uint8_t* data = nullptr;
        if (head.length > 0) {
            // Open checked that the head lies inside the data area; the
            // payload must as well.
            const std::uint32_t payloadAt = entries[i].offset + static_cast<std::uint32_t>(kKVCRecordHeadSize);
            if (static_cast<std::uint32_t>(head.length) > DataEnd() - payloadAt)
                return;
            // The buffer only grows and is reused for each record, so the event must copy what it
            // wants to keep beyond its call.
            if (m_replayBuffer.size() < static_cast<std::size_t>(head.length))
                m_replayBuffer.resize(static_cast<std::size_t>(head.length));
            if (m_file.Read(m_replayBuffer.data(), head.length) != head.length)
                return;
            data = m_replayBuffer.data();
        }
        m_event->OnReadRecord(counter++, &head, data, head.length);
    }
}

std::uint32_t CKVCReadFactory::GetTotalTime()
{
    // A last entry earlier than the first would make the unsigned difference wrap to a huge
    // duration, so it yields 0.
    if (m_times.empty() || m_times.back().time < m_times.front().time)
        return 0;
    return m_times.back().time - m_times.front().time;
}

std::uint32_t CKVCReadFactory::GetCurrentTime()
{
    // Times are reported relative to the first entry: with a first entry at 5000, a record at 5200
    // gives 200. A record stamped before the first entry gives 0 instead of wrapping.
    if (m_currentTime == 0 || m_times.empty() || m_currentTime < m_times.front().time)
        return 0;
    return m_currentTime - m_times.front().time;
}

}  // namespace kvrecord

// On failed allocation the result is false and *factory is null. The destructor is private, so the
// object is given back through Close.
bool CreateKVCReadFactory(IKVCReadFactory** factory)
{
    if (!factory)
        return false;
    *factory = new (std::nothrow) kvrecord::CKVCReadFactory();
    return *factory != nullptr;
}
