#pragma once
// The recording file ("KVC ", extensions ".kvc", ".kvv" and ".kva"): the
// records that make it up and their byte layouts. Calls, vodozads and voice
// mail are recorded into it by the recording library's writer and played back
// and repaired by its reader and repairer; recordings also arrive by file
// transfer, so every reader treats the bytes as outside input.
//
// A finished file (D = data length, N = TIME entries, L = INDX length):
//   0               40           KVC_FILE_HEAD
//   40              D            records: KVC_RECORD_HEAD + payload, no padding
//   40 + D          8 + 8N       "TIME", N, N x KVC_TIME_ENTRY
//   48 + D + 8N     L            "INDX", M, L, M stream blocks
//   48 + D + 8N + L 4            "OVER"
// A stream block is a KVC_STREAM_HEAD, the entry count E and E x
// KVC_INDEX_ENTRY (32 + 12E bytes). A file is finished exactly when the file
// length at offset 28 equals its real length.
//
// Every multi-byte number is unsigned little-endian (the record length is
// read as signed); tags are four ASCII bytes in the order written. The
// records are written and read here field by field; the functions are plain
// functions on bytes, callable from any thread.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvc {

inline void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline std::uint16_t GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void PutTag(std::uint8_t* p, const char* tag)
{
    std::memcpy(p, tag, 4);
}

inline bool IsTag(const std::uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

}  // namespace kvc

inline constexpr char kKVCMagic[] = "KVC ";  // the fourth byte is a blank
inline constexpr char kKVCDataTag[] = "DATA";
inline constexpr char kKVCTimeTag[] = "TIME";
inline constexpr char kKVCIndexTag[] = "INDX";
inline constexpr char kKVCOverTag[] = "OVER";

constexpr std::size_t kKVCFileHeadSize = 40;
constexpr std::size_t kKVCRecordHeadSize = 20;
constexpr std::size_t kKVCTimeEntrySize = 8;
constexpr std::size_t kKVCStreamHeadSize = 28;
constexpr std::size_t kKVCIndexEntrySize = 12;
// "TIME" and N.
constexpr std::size_t kKVCTimeHeadSize = 8;
// "INDX", M and L.
constexpr std::size_t kKVCIndexHeadSize = 12;
// A stream head and its entry count.
constexpr std::size_t kKVCStreamBlockHeadSize = kKVCStreamHeadSize + 4;
constexpr std::size_t kKVCOwnerHeaderSize = 24;

// Offsets inside the file head that the writer and the repairer fill in last.
constexpr std::size_t kKVCFileLengthOffset = 28;
constexpr std::size_t kKVCDataLengthOffset = 36;

// Record kinds. Kinds 0 and 5 to 7 are media kinds with a per-stream index;
// 1 and 8 to 255 are media kinds without one.
enum KVC_RECORD_KIND : std::uint8_t {
    KVC_KIND_VIDEO = 0,
    KVC_KIND_AUDIO = 1,
    KVC_KIND_TIME_MARK = 2,
    KVC_KIND_STREAM_OPEN = 3,
    KVC_KIND_STREAM_CLOSE = 4,
    KVC_KIND_VODOZAD = 5,
};

constexpr bool IsKVCIndexedKind(std::uint32_t kind)
{
    return kind == 0 || (kind >= 5 && kind <= 7);
}

// A kind a stream may carry: anything but the three structural kinds.
constexpr bool IsKVCMediaKind(std::uint32_t kind)
{
    return kind <= 255 && (kind < KVC_KIND_TIME_MARK || kind > KVC_KIND_STREAM_CLOSE);
}

struct KVC_FILE_HEAD {
    // Handed to StartRecord and stored unchanged; the system's writers pass
    // zeros and no reader interprets them.
    std::uint8_t owner[kKVCOwnerHeaderSize] = {};
    // The whole file's length, "OVER" included; 0 until finished.
    std::uint32_t fileLength = 0;
    // D; 0 until finished.
    std::uint32_t dataLength = 0;
};

struct KVC_RECORD_HEAD {
    std::uint8_t kind = 0;
    // Media records: the owner's byte (the key-frame byte for video). Stream
    // open and close: the stream's kind. Time marks: 0.
    std::uint8_t flag = 0;
    std::uint16_t sequence = 0;
    // The owner's value; in a time mark the file offset noted with the mark.
    std::uint32_t source = 0;
    std::uint32_t subId = 0;
    std::uint32_t time = 0;
    // Payload bytes; a negative length ends every scan.
    std::int32_t length = 0;
};

struct KVC_TIME_ENTRY {
    std::uint32_t time = 0;
    // Where the data area ended when the mark was taken: a record boundary.
    std::uint32_t offset = 0;
};

struct KVC_STREAM_HEAD {
    std::uint8_t kind = 0;
    std::uint16_t sequence = 0;
    std::uint32_t source = 0;
    std::uint32_t subId = 0;
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
    // 32 + 12E; 0 in a repaired file.
    std::uint32_t blockLength = 0;
};

struct KVC_INDEX_ENTRY {
    // Of the record's head.
    std::uint32_t offset = 0;
    std::uint32_t time = 0;
    // The record's flag byte; non-zero: the stream decodes from here.
    std::uint32_t flag = 0;
};

// --- writers: each fills exactly its record's size at out ---

inline void WriteKVCFileHead(const KVC_FILE_HEAD& h, std::uint8_t* out)
{
    kvc::PutTag(out, kKVCMagic);
    std::memcpy(out + 4, h.owner, kKVCOwnerHeaderSize);
    kvc::PutU32(out + kKVCFileLengthOffset, h.fileLength);
    kvc::PutTag(out + 32, kKVCDataTag);
    kvc::PutU32(out + kKVCDataLengthOffset, h.dataLength);
}

inline void WriteKVCRecordHead(const KVC_RECORD_HEAD& h, std::uint8_t* out)
{
    out[0] = h.kind;
    out[1] = h.flag;
    kvc::PutU16(out + 2, h.sequence);
    kvc::PutU32(out + 4, h.source);
    kvc::PutU32(out + 8, h.subId);
    kvc::PutU32(out + 12, h.time);
    kvc::PutU32(out + 16, static_cast<std::uint32_t>(h.length));
}

inline void WriteKVCTimeEntry(const KVC_TIME_ENTRY& e, std::uint8_t* out)
{
    kvc::PutU32(out, e.time);
    kvc::PutU32(out + 4, e.offset);
}

inline void WriteKVCStreamHead(const KVC_STREAM_HEAD& h, std::uint8_t* out)
{
    kvc::PutTag(out, kKVCIndexTag);
    out[4] = h.kind;
    out[5] = 0;
    kvc::PutU16(out + 6, h.sequence);
    kvc::PutU32(out + 8, h.source);
    kvc::PutU32(out + 12, h.subId);
    kvc::PutU32(out + 16, h.startTime);
    kvc::PutU32(out + 20, h.endTime);
    kvc::PutU32(out + 24, h.blockLength);
}

inline void WriteKVCIndexEntry(const KVC_INDEX_ENTRY& e, std::uint8_t* out)
{
    kvc::PutU32(out, e.offset);
    kvc::PutU32(out + 4, e.time);
    kvc::PutU32(out + 8, e.flag);
}

// --- readers: each reads exactly its record's size at in ---

// False when the magic or the "DATA" tag is not there; h untouched then.
inline bool ReadKVCFileHead(const std::uint8_t* in, KVC_FILE_HEAD& h)
{
    if (!kvc::IsTag(in, kKVCMagic) || !kvc::IsTag(in + 32, kKVCDataTag))
        return false;
    std::memcpy(h.owner, in + 4, kKVCOwnerHeaderSize);
    h.fileLength = kvc::GetU32(in + kKVCFileLengthOffset);
    h.dataLength = kvc::GetU32(in + kKVCDataLengthOffset);
    return true;
}

inline KVC_RECORD_HEAD ReadKVCRecordHead(const std::uint8_t* in)
{
    KVC_RECORD_HEAD h;
    h.kind = in[0];
    h.flag = in[1];
    h.sequence = kvc::GetU16(in + 2);
    h.source = kvc::GetU32(in + 4);
    h.subId = kvc::GetU32(in + 8);
    h.time = kvc::GetU32(in + 12);
    h.length = static_cast<std::int32_t>(kvc::GetU32(in + 16));
    return h;
}

inline KVC_TIME_ENTRY ReadKVCTimeEntry(const std::uint8_t* in)
{
    return KVC_TIME_ENTRY{kvc::GetU32(in), kvc::GetU32(in + 4)};
}

// False when the block does not begin with "INDX"; h untouched then.
inline bool ReadKVCStreamHead(const std::uint8_t* in, KVC_STREAM_HEAD& h)
{
    if (!kvc::IsTag(in, kKVCIndexTag))
        return false;
    h.kind = in[4];
    h.sequence = kvc::GetU16(in + 6);
    h.source = kvc::GetU32(in + 8);
    h.subId = kvc::GetU32(in + 12);
    h.startTime = kvc::GetU32(in + 16);
    h.endTime = kvc::GetU32(in + 20);
    h.blockLength = kvc::GetU32(in + 24);
    return true;
}

inline KVC_INDEX_ENTRY ReadKVCIndexEntry(const std::uint8_t* in)
{
    return KVC_INDEX_ENTRY{kvc::GetU32(in), kvc::GetU32(in + 4), kvc::GetU32(in + 8)};
}
