/*
 * Checks the packet format byte by byte, first as CAudioPacketStream writes it and then as
 * ReadAudioPacket takes it apart. A packet is a 7-byte head (sequence, codec, timestamp, the
 * numbers high byte first), the payload, and one trailer byte. Each stream object carries its own
 * sequence and timestamp from one Write to the next, so the order of packets within a test decides
 * the expected bytes.
 */
#include "interfaces/AudioTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The payload must already sit behind the head space when Write is called; Write fills in the
// bytes around it. The 0xEE filler makes a byte that Write left unset show up in the comparisons.
Bytes Packet(CAudioPacketStream& stream, AUDIO_CODEC_TYPE codec, const Bytes& payload, std::uint32_t step)
{
    Bytes packet(payload.size() + kAudioPacketOverhead, 0xEE);
    std::copy(payload.begin(), payload.end(), packet.begin() + kAudioPacketHeadSize);
    const std::size_t n = stream.Write(codec, packet.data(), payload.size(), step);
    EXPECT_EQ(n, payload.size() + 8);
    return packet;
}

Bytes Head(const Bytes& packet)
{
    return Bytes(packet.begin(), packet.begin() + kAudioPacketHeadSize);
}

}  // namespace

TEST(AudioPacketHead, StreamBytes)
{
    // Speex wide band: 320 samples a frame; narrow band counts at 8000 Hz, 160.
    CAudioPacketStream wb;
    const Bytes first = Packet(wb, AUDIO_CODEC_SPEEX_WB, {0x11, 0x22, 0x33}, 320);
    EXPECT_EQ(first, (Bytes{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0xF0}));
    // A packet carries the samples counted before it: the first has timestamp 0, the second 320,
    // which is 0x0140.
    EXPECT_EQ(Head(Packet(wb, AUDIO_CODEC_SPEEX_WB, {0x44}, 320)), (Bytes{0x00, 0x02, 0x01, 0x00, 0x00, 0x01, 0x40}));

    CAudioPacketStream nb;
    Packet(nb, AUDIO_CODEC_SPEEX_NB, {0x01}, 160);
    EXPECT_EQ(Head(Packet(nb, AUDIO_CODEC_SPEEX_NB, {0x02}, 160)), (Bytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0xA0}));

    // An AMR-WB frame of mode 8 is 61 bytes: a packet of 69.
    CAudioPacketStream amr;
    const Bytes amrPacket = Packet(amr, AUDIO_CODEC_AMR_WB, Bytes(61, 0x44), 320);
    EXPECT_EQ(amrPacket.size(), 69u);
    EXPECT_EQ(amrPacket[2], 0x02);
    EXPECT_EQ(amrPacket.back(), 0xF0);
}

TEST(AudioPacketHead, CountersWrap)
{
    CAudioPacketStream stream;
    // A new stream starts at sequence 1, so the loop uses 1 to 65534; the next packet is 0xFFFF,
    // then 0, then 1.
    for (int i = 0; i < 65534; ++i)
        Packet(stream, AUDIO_CODEC_AAC, {0}, 1024);
    EXPECT_EQ(Head(Packet(stream, AUDIO_CODEC_AAC, {0}, 1024))[0], 0xFF);
    const Bytes wrapped = Packet(stream, AUDIO_CODEC_AAC, {0}, 1024);
    EXPECT_EQ(wrapped[0], 0x00);
    EXPECT_EQ(wrapped[1], 0x00);
    EXPECT_EQ(Head(Packet(stream, AUDIO_CODEC_AAC, {0}, 1024))[1], 0x01);
    // The timestamp keeps counting through the sequence wrap.
    EXPECT_EQ(stream.NextTimestamp(), 65537u * 1024u);

    // The first packet takes sequence 101 (0x65) and the given timestamp unchanged; adding 320
    // then wraps 32 bits, 0xFFFFFFC0 + 0x140 = 0x100.
    CAudioPacketStream late(100, 0xFFFFFFC0);
    EXPECT_EQ(Head(Packet(late, AUDIO_CODEC_SPEEX_WB, {0}, 320)), (Bytes{0x00, 0x65, 0x01, 0xFF, 0xFF, 0xFF, 0xC0}));
    EXPECT_EQ(Head(Packet(late, AUDIO_CODEC_SPEEX_WB, {0}, 320)), (Bytes{0x00, 0x66, 0x01, 0x00, 0x00, 0x01, 0x00}));
}

TEST(AudioPacketHead, ReadPackets)
{
    struct Row {
        const char* what;
        Bytes packet;
        bool accepted;
        std::uint16_t sequence;
        std::uint8_t codec;
        std::uint32_t timestamp;
        std::size_t payloadLength;
    };
    const Row rows[] = {
        {"first wide-band packet", {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xF0}, true, 1, 1, 0, 2},
        {"the trailer is not checked", {0x12, 0x34, 0x04, 0xDE, 0xAD, 0xBE, 0xEF, 0xAA, 0x00}, true, 0x1234, 4,
         0xDEADBEEF, 1},
        {"8 bytes: an empty payload", {0x00, 0x05, 0x02, 0x00, 0x00, 0x06, 0x40, 0xF0}, true, 5, 2, 0x640, 0},
        {"7 bytes carry no payload", {0x00, 0x05, 0x02, 0x00, 0x00, 0x06, 0x40}, false, 0, 0, 0, 0},
        {"nothing", {}, false, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AudioPacketView view;
        // A marker value: a refused packet must leave the caller's head sequence as it was.
        view.head.sequence = 999;
        const bool ok = ReadAudioPacket(row.packet.data(), row.packet.size(), view);
        ASSERT_EQ(ok, row.accepted);
        if (!ok) {
            EXPECT_EQ(view.head.sequence, 999);
            continue;
        }
        EXPECT_EQ(view.head.sequence, row.sequence);
        EXPECT_EQ(view.head.codec, row.codec);
        EXPECT_EQ(view.head.timestamp, row.timestamp);
        // The payload is not copied: the view points into the packet's buffer and is valid only as
        // long as that is.
        EXPECT_EQ(view.payload, row.packet.data() + 7);
        EXPECT_EQ(view.payloadLength, row.payloadLength);
        EXPECT_EQ(view.payloadLength, row.packet.size() - 8);
    }
    AudioPacketView view;
    // A null pointer is refused even with a length that would otherwise suffice.
    EXPECT_FALSE(ReadAudioPacket(nullptr, 100, view));
}
