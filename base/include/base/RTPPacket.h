#pragma once
// A media packet with the fixed 12-byte RTP header (RFC 3550). The payload
// always begins at byte 12: packets built here carry no CSRC list on the wire.
// No lock: a packet belongs to one thread at a time.
#include <cstdint>

#include "base/KVBaseExport.h"

// The 7-bit payload type. The static types of RFC 3551 that the suite's media
// use have names; dynamic types (96-127) are given as numbers.
enum RTPPayloadType : std::uint8_t {
    RTP_PT_PCMU = 0,
    RTP_PT_GSM = 3,
    RTP_PT_G723 = 4,
    RTP_PT_PCMA = 8,
    RTP_PT_G722 = 9,
    RTP_PT_G729 = 18,
    RTP_PT_H263 = 34,
    RTP_PT_DYNAMIC = 96,
};

// The header as it lies in the packet: bytes in network order, nothing that
// depends on the compiler's bit-field or padding rules.
struct RTPHeaderStruct {
    std::uint8_t vpxcc;    // version 7-6, padding 5, extension 4, CSRC count 3-0
    std::uint8_t mpt;      // marker 7, payload type 6-0
    std::uint8_t seq[2];   // big-endian
    std::uint8_t ts[4];    // big-endian
    std::uint8_t ssrc[4];  // big-endian
};
static_assert(sizeof(RTPHeaderStruct) == 12, "the RTP fixed header is 12 bytes");

class KVBASE_API RTPPacket {
public:
    static constexpr int kHeaderSize = 12;

    // A new packet of 12 + payloadLen + padLen zero bytes: version 2, padding
    // flag when padLen > 0, CSRC count = low 4 bits of csrcCount. Total usage 12.
    RTPPacket(int payloadLen, int padLen, int csrcCount);
    // A new packet of 12 + payloadLen bytes whose header copies the template's
    // (all but the SSRC, which stays 0). Total usage 12.
    RTPPacket(const RTPPacket* templ, int payloadLen);
    // Wraps a received packet without copying or owning it; the caller keeps
    // the buffer alive. Total usage = len. A buffer shorter than the header is
    // never valid, and its header fields read as 0.
    RTPPacket(char* data, int len);
    virtual ~RTPPacket();

    RTPPacket(const RTPPacket&) = delete;
    RTPPacket& operator=(const RTPPacket&) = delete;

    // Null when the buffer is shorter than the header.
    RTPHeaderStruct* GetHeader() const;
    char* GetPacketData() const;
    // Buffer + 12; null when the buffer is shorter than the header.
    char* GetPayloadLoc() const;
    int GetPacketAlloc() const;
    int GetUnused() const;

    int GetTotalUsage() const;
    // Usages are kept inside the buffer (0 .. allocated): what a sender sends
    // is never more than the bytes the packet holds.
    void SetTotalUsage(int n);
    int GetPayloadSize() const;
    int GetPayloadUsage() const;
    void SetPayloadUsage(int n);

    void SetVersion(unsigned char v);
    unsigned char GetVersion() const;
    void SetPaddingFlag(unsigned char f);
    unsigned char GetPaddingFlag() const;
    void SetExtFlag(unsigned char f);
    unsigned char GetExtFlag() const;
    void SetCSRCcount(unsigned char n);
    unsigned char GetCSRCcount() const;
    void SetMarkerFlag(unsigned char f);
    unsigned char GetMarkerFlag() const;
    void SetPayloadType(RTPPayloadType pt);
    RTPPayloadType GetPayloadType() const;
    // Host order in and out.
    void SetSequence(unsigned short seq);
    unsigned short GetSequence() const;
    void SetRTPTime(std::uint32_t ts);
    std::uint32_t GetRTPTime() const;
    void SetSSRC(std::uint32_t ssrc);
    std::uint32_t GetSSRC() const;

    bool IsSequenceSet() const { return m_sequenceSet; }
    bool IsRTPTimeSet() const { return m_timeSet; }

    // CSRC word `index` of a received packet, whose list follows the fixed
    // header (RFC 3550 5.1): only indices below the CSRC count and inside the
    // buffer are read or written; others read 0 and are not written.
    std::uint32_t GetCSRC(unsigned int index) const;
    void SetCSRC(std::uint32_t value, unsigned int index);

    // The padding at the end of the buffer. A new packet's padding is the
    // room its constructor reserved; in a received packet with the padding
    // flag it is the count in the last byte (RFC 3550 5.1). SetPadbyteSize
    // sets the flag, and writes the count into the last byte when the padding
    // fits after the header.
    void SetPadbyteSize(unsigned char n);
    unsigned char GetPadbyteSize() const;
    // Start of the padding; null when there is none.
    char* GetPadbyteLoc() const;

    // Total usage above 0, a whole header present and version 2.
    bool IsValid() const;

private:
    bool HasHeader() const { return m_allocated >= kHeaderSize; }

    bool m_sequenceSet = false;
    bool m_timeSet = false;
    char* m_buffer = nullptr;
    bool m_owns = false;
    int m_allocated = 0;
    int m_unused = 0;
    RTPHeaderStruct* m_header = nullptr;
    // Padding reserved by the constructor or set later; a received packet's
    // count is read from its last byte instead.
    int m_padSize = 0;
};
