/*
 * Rebuilds the tail of an unfinished recording in two steps. ScanRecords walks from record head to
 * record head through a buffered reader, gathering the time marks and, per stream, the positions
 * of its indexed records; BuildRepairTrailer then turns that result into bytes without touching
 * the file. The scan only reads, so cutting the file at dataEnd and writing the trailer there is
 * left to the caller.
 */
#include "RecordScan.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <tuple>

namespace kvrecord {

namespace {

using StreamKey = std::tuple<std::uint8_t, std::uint32_t, std::uint32_t, std::uint16_t>;

// Heads come out of a read window of 1 MiB: most records are small, and one
// large read is far cheaper than a seek and a read for each of them.
class CHeadReader {
public:
    CHeadReader(CLockedFile& file, std::uint32_t length) : m_file(file), m_length(length) {}

    // The 20 bytes at pos, null when fewer remain or the file fails.
    const std::uint8_t* At(std::uint64_t pos)
    {
        // The returned pointer is into the window and holds only until the next call, which may
        // refill it.
        if (pos + kKVCRecordHeadSize > m_length)
            return nullptr;
        if (pos < m_start || pos + kKVCRecordHeadSize > m_start + m_filled) {
            // Never more than the buffer holds, since length - pos is at most length.
            const std::uint64_t want = std::min<std::uint64_t>(kWindow, m_length - pos);
            if (!m_window) {
                // No bigger than the file: most recordings repaired are short.
                m_window.reset(new (std::nothrow) std::uint8_t[std::min<std::uint64_t>(kWindow, m_length)]);
                if (!m_window)
                    return nullptr;
            }
            m_start = pos;
            // Emptied first, so that after a failed seek or read the next call reads again instead
            // of using stale bytes.
            m_filled = 0;
            if (m_file.Seek(static_cast<std::int64_t>(pos), SEEK_SET) != 0)
                return nullptr;
            const int n = m_file.Read(m_window.get(), static_cast<int>(want));
            m_filled = n > 0 ? static_cast<std::uint64_t>(n) : 0;
            if (m_filled < kKVCRecordHeadSize)
                return nullptr;
        }
        return m_window.get() + (pos - m_start);
    }

private:
    static constexpr std::uint64_t kWindow = 1 << 20;
    CLockedFile& m_file;
    const std::uint64_t m_length;
    std::unique_ptr<std::uint8_t[]> m_window;
    std::uint64_t m_start = 0;
    std::uint64_t m_filled = 0;
};

}  // namespace

void ScanRecords(CLockedFile& file, std::uint32_t length, const std::function<void(std::uint32_t)>& progress,
                 CScanResult& result)
{
    result = CScanResult{};
    // The sequence is part of the key: AddStream raises it each time the same kind, source and
    // subId is added, so a reopened stream gets its own index.
    std::map<StreamKey, std::size_t> byKey;
    std::vector<bool> closed;
    CHeadReader heads(file, length);
    std::uint64_t pos = kKVCFileHeadSize;
    while (pos < length) {
        const std::uint8_t* bytes = heads.At(pos);
        if (!bytes || kvc::IsTag(bytes, kKVCTimeTag))
            break;
        const KVC_RECORD_HEAD head = ReadKVCRecordHead(bytes);
        // Tested before the cast: at position 40 a length of -1 would wrap to a next of 59 and
        // could pass the check below.
        if (head.length < 0)
            break;
        // Every record is skipped by its own length, as a reader skips it.
        const std::uint64_t next = pos + kKVCRecordHeadSize + static_cast<std::uint64_t>(head.length);
        if (next > length)
            break;

        switch (head.kind) {
        case KVC_KIND_TIME_MARK:
            // In a time mark, source carries the data end position that TakeMark stored there.
            result.times.push_back(KVC_TIME_ENTRY{head.time, head.source});
            break;
        case KVC_KIND_STREAM_OPEN: {
            CStreamIndex stream;
            // The record's own kind says open, so the stream's media kind travels in flag.
            stream.head.kind = head.flag;
            stream.head.sequence = head.sequence;
            stream.head.source = head.source;
            stream.head.subId = head.subId;
            stream.head.startTime = head.time;
            // A stream opened twice keeps its first index; the second one
            // gets a block of its own but no entries.
            byKey.try_emplace(StreamKey{head.flag, head.source, head.subId, head.sequence}, result.streams.size());
            result.streams.push_back(std::move(stream));
            closed.push_back(false);
            break;
        }
        case KVC_KIND_STREAM_CLOSE: {
            const auto it = byKey.find(StreamKey{head.flag, head.source, head.subId, head.sequence});
            if (it != byKey.end()) {
                result.streams[it->second].head.endTime = head.time;
                closed[it->second] = true;
            }
            break;
        }
        default:
            // A record whose stream has no open record before it stays in the data area but gets
            // no index entry.
            if (IsKVCIndexedKind(head.kind)) {
                const auto it = byKey.find(StreamKey{head.kind, head.source, head.subId, head.sequence});
                if (it != byKey.end())
                    result.streams[it->second].entries.push_back(
                        KVC_INDEX_ENTRY{static_cast<std::uint32_t>(pos), head.time, head.flag});
            }
            break;
        }
        pos = next;
        if (progress)
            progress(static_cast<std::uint32_t>(pos));
    }
    // With 140 bytes, a record at 40 with 30 of payload ends at 90; one there with 40 would end at
    // 150, so dataEnd is 90.
    result.dataEnd = static_cast<std::uint32_t>(pos);

    const std::uint32_t lastTime = result.times.empty() ? 0 : result.times.back().time;
    for (std::size_t i = 0; i < result.streams.size(); ++i) {
        // Also reached by a second opening of the same key, whose close went to the first.
        if (!closed[i])
            result.streams[i].head.endTime = lastTime;
    }
}

std::vector<std::uint8_t> BuildRepairTrailer(const CScanResult& scan)
{
    // Has to equal what the code below writes, since p moves by these same sizes; the last 4 bytes
    // are the closing tag.
    std::size_t size = kKVCTimeHeadSize + kKVCTimeEntrySize * scan.times.size() + kKVCIndexHeadSize + 4;
    for (const CStreamIndex& s : scan.streams)
        size += kKVCStreamBlockHeadSize + kKVCIndexEntrySize * s.entries.size();
    std::vector<std::uint8_t> out(size);
    std::uint8_t* p = out.data();
    kvc::PutTag(p, kKVCTimeTag);
    kvc::PutU32(p + 4, static_cast<std::uint32_t>(scan.times.size()));
    p += kKVCTimeHeadSize;
    for (const KVC_TIME_ENTRY& e : scan.times) {
        WriteKVCTimeEntry(e, p);
        p += kKVCTimeEntrySize;
    }
    kvc::PutTag(p, kKVCIndexTag);
    kvc::PutU32(p + 4, static_cast<std::uint32_t>(scan.streams.size()));
    kvc::PutU32(p + 8, 0);
    p += kKVCIndexHeadSize;
    for (const CStreamIndex& s : scan.streams) {
        KVC_STREAM_HEAD head = s.head;
        head.blockLength = 0;
        WriteKVCStreamHead(head, p);
        kvc::PutU32(p + kKVCStreamHeadSize, static_cast<std::uint32_t>(s.entries.size()));
        p += kKVCStreamBlockHeadSize;
        for (const KVC_INDEX_ENTRY& e : s.entries) {
            WriteKVCIndexEntry(e, p);
            p += kKVCIndexEntrySize;
        }
    }
    kvc::PutTag(p, kKVCOverTag);
    return out;
}

}  // namespace kvrecord
