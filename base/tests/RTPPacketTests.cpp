/*
 * Checks how RTPPacket lays out, bounds and interprets the 12-byte RTP header. A packet either
 * gets a new buffer, sized from payload and padding, or wraps received bytes in place, so that a
 * setter on a wrapped packet changes the caller's array. HeaderOf copies the header out for
 * comparison with literal bytes, in which multi-byte fields stand in network order. The usage
 * counts say how much of the buffer is taken as packet.
 */
#include "base/RTPPacket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes HeaderOf(const RTPPacket& p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p.GetPacketData());
    return Bytes(b, b + RTPPacket::kHeaderSize);
}

}  // namespace

TEST(RTPPacketHeader, NewPackets)
{
    RTPPacket plain(100, 0, 0);
    EXPECT_EQ(plain.GetPacketAlloc(), 112);
    EXPECT_EQ(HeaderOf(plain), (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(plain.IsValid());
    EXPECT_EQ(plain.GetTotalUsage(), 12);
    EXPECT_EQ(plain.GetPayloadUsage(), 0);
    EXPECT_EQ(plain.GetPayloadSize(), 100);
    EXPECT_EQ(plain.GetPayloadLoc(), plain.GetPacketData() + 12);
    EXPECT_EQ(static_cast<void*>(plain.GetHeader()), static_cast<void*>(plain.GetPacketData()));
    EXPECT_FALSE(plain.IsSequenceSet());
    EXPECT_FALSE(plain.IsRTPTimeSet());

    // 12 + 100 + 4 = 116; the three CSRC entries add nothing. The first byte is 0x80 for version
    // 2, 0x20 for padding and 3 for the count.
    RTPPacket padded(100, 4, 3);
    EXPECT_EQ(padded.GetPacketAlloc(), 116);
    EXPECT_EQ(HeaderOf(padded)[0], 0xA3);
    EXPECT_EQ(padded.GetPaddingFlag(), 1);
    EXPECT_EQ(padded.GetCSRCcount(), 3);
    EXPECT_EQ(padded.GetPadbyteSize(), 4);
    EXPECT_EQ(padded.GetPadbyteLoc(), padded.GetPacketData() + 112);

    RTPPacket wide(0, 0, 0x1F);  // only the low 4 bits of the count
    EXPECT_EQ(HeaderOf(wide)[0], 0x8F);
}

TEST(RTPPacketHeader, FieldBytes)
{
    RTPPacket p(20, 0, 0);
    p.SetMarkerFlag(1);
    p.SetPayloadType(static_cast<RTPPayloadType>(96));
    // The marker is bit 7 and the type the low seven bits: 0x80 | 96 = 0xE0.
    EXPECT_EQ(HeaderOf(p)[1], 0xE0);
    p.SetSequence(0x1234);
    p.SetRTPTime(0x89ABCDEF);
    p.SetSSRC(0x01020304);
    EXPECT_EQ(HeaderOf(p), (Bytes{0x80, 0xE0, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_TRUE(p.IsSequenceSet());
    EXPECT_TRUE(p.IsRTPTimeSet());
    EXPECT_EQ(p.GetSequence(), 0x1234);
    EXPECT_EQ(p.GetRTPTime(), 0x89ABCDEFu);
    EXPECT_EQ(p.GetSSRC(), 0x01020304u);
    EXPECT_EQ(p.GetPayloadType(), RTP_PT_DYNAMIC);
}

TEST(RTPPacketHeader, SettersChangeOnlyTheirBits)
{
    struct Case {
        const char* field;
        void (*set)(RTPPacket&);
        Bytes first2;  // bytes 0 and 1 after setting on an all-ones header
    };
    // Starting from all ones shows a setter that clears a neighbour's bits: CSRC count 2 turns
    // 0xFF into 0xF2, and payload type 8 keeps the marker, giving 0x88. The sequence lies in bytes
    // 2 and 3, so these two stay 0xFF.
    const Case cases[] = {
        {"version 1", [](RTPPacket& p) { p.SetVersion(1); }, {0x7F, 0xFF}},
        {"padding 0", [](RTPPacket& p) { p.SetPaddingFlag(0); }, {0xDF, 0xFF}},
        {"extension 0", [](RTPPacket& p) { p.SetExtFlag(0); }, {0xEF, 0xFF}},
        {"CSRC count 2", [](RTPPacket& p) { p.SetCSRCcount(2); }, {0xF2, 0xFF}},
        {"marker 0", [](RTPPacket& p) { p.SetMarkerFlag(0); }, {0xFF, 0x7F}},
        {"payload type 8", [](RTPPacket& p) { p.SetPayloadType(RTP_PT_PCMA); }, {0xFF, 0x88}},
        {"sequence", [](RTPPacket& p) { p.SetSequence(0); }, {0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        unsigned char wire[12];
        for (auto& b : wire)
            b = 0xFF;
        RTPPacket p(reinterpret_cast<char*>(wire), sizeof wire);
        c.set(p);
        EXPECT_EQ((Bytes{wire[0], wire[1]}), c.first2) << c.field;
    }
}

TEST(RTPPacketHeader, TemplateCopiesAllButSSRC)
{
    RTPPacket templ(10, 2, 5);
    templ.SetExtFlag(1);
    templ.SetMarkerFlag(1);
    templ.SetPayloadType(RTP_PT_H263);
    templ.SetSequence(77);
    templ.SetRTPTime(123456);
    templ.SetSSRC(0xCAFEBABE);

    RTPPacket p(&templ, 50);
    EXPECT_EQ(p.GetPacketAlloc(), 62);
    EXPECT_EQ(p.GetTotalUsage(), 12);
    // 0xB5 is version 2, padding, extension and count 5; 0xA2 is the marker with type 34; 123456
    // is 0x0001E240. The SSRC stays 0 and is the caller's to set.
    EXPECT_EQ(HeaderOf(p), (Bytes{0xB5, 0xA2, 0, 77, 0x00, 0x01, 0xE2, 0x40, 0, 0, 0, 0}));
}

TEST(RTPPacketHeader, UsageStaysInsideTheBuffer)
{
    RTPPacket p(100, 0, 0);
    p.SetPayloadUsage(40);
    EXPECT_EQ(p.GetTotalUsage(), 52);
    EXPECT_EQ(p.GetPayloadUsage(), 40);
    EXPECT_EQ(p.GetUnused(), 60);
    p.SetTotalUsage(112);
    EXPECT_EQ(p.GetUnused(), 0);
    p.SetTotalUsage(500);
    EXPECT_EQ(p.GetTotalUsage(), 112);
    // Adding the 12 header bytes to this value would overflow an int, so the limit has to hold
    // without that plain sum.
    p.SetPayloadUsage(2147483647);
    EXPECT_EQ(p.GetTotalUsage(), 112);
    p.SetTotalUsage(-5);
    EXPECT_EQ(p.GetTotalUsage(), 0);
    EXPECT_FALSE(p.IsValid());
}

TEST(RTPPacketReceived, WrapsWithoutCopying)
{
    unsigned char wire[] = {0x92, 0x60, 0xFF, 0xFE, 0, 0, 0x10, 0, 0xAA, 0xBB, 0xCC, 0xDD,
                            0x11, 0x22, 0x33, 0x44, 'p', 'a', 'y', 0, 0, 3};
    RTPPacket p(reinterpret_cast<char*>(wire), sizeof wire);
    EXPECT_TRUE(p.IsValid());
    EXPECT_EQ(p.GetTotalUsage(), 22);
    // CSRC entries count as payload here: 22 - 12 = 10.
    EXPECT_EQ(p.GetPayloadUsage(), 10);
    EXPECT_EQ(p.GetVersion(), 2);
    EXPECT_EQ(p.GetPaddingFlag(), 0);
    EXPECT_EQ(p.GetExtFlag(), 1);
    EXPECT_EQ(p.GetCSRCcount(), 2);
    EXPECT_EQ(p.GetMarkerFlag(), 0);
    EXPECT_EQ(p.GetPayloadType(), 0x60);
    EXPECT_EQ(p.GetSequence(), 0xFFFE);
    EXPECT_EQ(p.GetRTPTime(), 0x1000u);
    EXPECT_EQ(p.GetSSRC(), 0xAABBCCDDu);
    EXPECT_EQ(p.GetCSRC(0), 0x11223344u);
    // The count says 2 but the text begins after one entry, so entry 1 reads 'p', 'a', 'y' and 0
    // as a number. It lies inside the buffer and is returned.
    EXPECT_EQ(p.GetCSRC(1), 0x70617900u);
    EXPECT_EQ(p.GetCSRC(2), 0u);  // beyond the count
    p.SetCSRC(0x01020304, 1);
    EXPECT_EQ(wire[16], 0x01);
    EXPECT_EQ(p.GetPadbyteSize(), 0);  // no padding flag

    p.SetPaddingFlag(1);
    // With the flag set, the last byte gives the padding size: 3, starting at 22 - 3 = 19.
    EXPECT_EQ(p.GetPadbyteSize(), 3);
    EXPECT_EQ(p.GetPadbyteLoc(), reinterpret_cast<char*>(wire) + 19);
    p.SetSequence(1);
    EXPECT_EQ(wire[2], 0);
    EXPECT_EQ(wire[3], 1);
}

TEST(RTPPacketReceived, MalformedPackets)
{
    struct Case {
        const char* note;
        Bytes wire;
        bool valid;
    };
    // Validity here follows from version 2 and a full header. Padding of 200, or 15 CSRC entries,
    // over two payload bytes still counts as valid, so the accessors have to keep to the bounds
    // themselves.
    const Case cases[] = {
        {"header only", {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"version 1", {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"version 3", {0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"shorter than the header", {0x80, 0x60, 0x12}, false},
        {"one byte", {0x80}, false},
        {"empty", {}, false},
        {"padding longer than the payload", {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200}, true},
        {"CSRC count beyond the buffer", {0x8F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}, true},
    };
    for (const auto& c : cases) {
        Bytes copy = c.wire;
        RTPPacket p(reinterpret_cast<char*>(copy.data()), static_cast<int>(copy.size()));
        EXPECT_EQ(p.IsValid(), c.valid) << c.note;
        // Every accessor stays inside the bytes given (the sanitizer build
        // checks this).
        p.GetSequence();
        p.GetRTPTime();
        p.GetSSRC();
        p.GetPayloadType();
        for (unsigned i = 0; i < 16; ++i)
            p.GetCSRC(i);
        char* pad = p.GetPadbyteLoc();
        if (pad) {
            EXPECT_GE(pad, p.GetPayloadLoc()) << c.note;
        }
        p.SetSSRC(1);
        p.SetCSRC(5, 3);
        p.SetPadbyteSize(250);
        // Below 12 bytes there is no header to point at, and the SSRC still reads 0 although
        // SetSSRC(1) was called.
        if (copy.size() < 12) {
            EXPECT_EQ(p.GetHeader(), nullptr) << c.note;
            EXPECT_EQ(p.GetPayloadLoc(), nullptr) << c.note;
            EXPECT_EQ(p.GetSSRC(), 0u) << c.note;
        }
    }
}
