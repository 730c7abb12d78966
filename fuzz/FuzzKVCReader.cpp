// Recordings arrive by file transfer: the reader must refuse or read any
// bytes without reading outside the file. The first byte chooses between
// the bytes as they come and a file built around them whose lengths, counts
// and offsets agree with the bytes, so that the reading loop, the seeks and
// the replays meet hostile records, heads and index entries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzRecordFile.h"
#include "interfaces/KVCRecordFormat.h"

namespace {

std::uint32_t Take32(const std::uint8_t*& p, const std::uint8_t* end)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && p < end; ++i)
        v |= static_cast<std::uint32_t>(*p++) << (8 * i);
    return v;
}

// [2 bytes data length][data][N][N x (time, offset)][M][per stream: head
// fields, E, E x (offset, time, flag)]; offsets are folded into the data
// area so that Open takes the file.
std::vector<std::uint8_t> Assemble(const std::uint8_t* p, const std::uint8_t* end)
{
    const std::uint32_t wanted = p + 2 <= end ? static_cast<std::uint32_t>(p[0] | p[1] << 8) : 0;
    p += p + 2 <= end ? 2 : 0;
    const std::uint32_t d = std::min<std::uint32_t>(wanted, static_cast<std::uint32_t>(end - p));
    std::vector<std::uint8_t> file(kKVCFileHeadSize);
    file.insert(file.end(), p, p + d);
    p += d;

    std::uint8_t b[kKVCStreamHeadSize];
    kvc::PutTag(b, kKVCTimeTag);
    const std::uint32_t n = Take32(p, end) % 64;
    kvc::PutU32(b + 4, n);
    file.insert(file.end(), b, b + 8);
    for (std::uint32_t i = 0; i < n; ++i) {
        KVC_TIME_ENTRY e{Take32(p, end), 0};
        e.offset = kKVCFileHeadSize + Take32(p, end) % (d + 1);
        WriteKVCTimeEntry(e, b);
        file.insert(file.end(), b, b + kKVCTimeEntrySize);
    }
    const std::size_t indexAt = file.size();
    kvc::PutTag(b, kKVCIndexTag);
    const std::uint32_t m = d >= kKVCRecordHeadSize ? Take32(p, end) % 8 : 0;
    kvc::PutU32(b + 4, m);
    kvc::PutU32(b + 8, 0);
    file.insert(file.end(), b, b + kKVCIndexHeadSize);
    for (std::uint32_t s = 0; s < m; ++s) {
        KVC_STREAM_HEAD h;
        h.kind = static_cast<std::uint8_t>(Take32(p, end) % 8);
        h.sequence = 1;
        h.startTime = Take32(p, end);
        h.endTime = Take32(p, end);
        WriteKVCStreamHead(h, b);
        file.insert(file.end(), b, b + kKVCStreamHeadSize);
        const std::uint32_t count = Take32(p, end) % 32;
        kvc::PutU32(b, count);
        file.insert(file.end(), b, b + 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            KVC_INDEX_ENTRY e;
            e.offset = kKVCFileHeadSize + Take32(p, end) % (d - kKVCRecordHeadSize + 1);
            e.time = Take32(p, end);
            e.flag = Take32(p, end) & 1;
            WriteKVCIndexEntry(e, b);
            file.insert(file.end(), b, b + kKVCIndexEntrySize);
        }
    }
    kvc::PutU32(file.data() + indexAt + 8, static_cast<std::uint32_t>(file.size() - indexAt));
    kvc::PutTag(b, kKVCOverTag);
    file.insert(file.end(), b, b + 4);
    KVC_FILE_HEAD head;
    head.fileLength = static_cast<std::uint32_t>(file.size());
    head.dataLength = d;
    WriteKVCFileHead(head, file.data());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const std::uint8_t* end = data + size;
    std::vector<std::uint8_t> file;
    if (data[0] & 1)
        file = Assemble(data + 1, end);
    else
        file.assign(data + 1, end);
    if (!WriteFuzzRecord(file))
        return 0;
    std::vector<std::uint32_t> seeks = {0, 1, 0xFFFFFFFFu};
    for (std::size_t i = 1; i + 4 <= size && seeks.size() < 8; i += size / 5 + 4)
        seeks.push_back(kvc::GetU32(data + i));
    ReadFuzzRecord(seeks);
    return 0;
}
