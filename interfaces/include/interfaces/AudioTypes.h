#pragma once
// The audio vocabulary shared by everything that captures, encodes, sends,
// stores or plays audio: the codec choice and AUDIO_PACKET_HEAD, the layout
// of every audio packet.
//
// The audio engine works on 16-bit signed mono PCM at 16000 Hz in 20 ms
// frames (320 samples, 640 bytes). A packet is a wire and file format and
// travels unchanged through the media transport and recordings; it is read
// and written here field by field, multi-byte fields big-endian. The
// functions are plain functions on bytes, callable from any thread; a
// CAudioPacketStream belongs to the one thread that writes its stream.
#include <cstddef>
#include <cstdint>

// A 32-bit enumeration in function arguments, one byte inside a packet.
// Value 5 and every value not listed are unsupported: encoder and decoder
// creation fail for them.
enum AUDIO_CODEC_TYPE : std::int32_t {
    AUDIO_CODEC_SPEEX_NB = 0,  // 8000 Hz, resampled from and to 16000 Hz
    AUDIO_CODEC_SPEEX_WB = 1,
    AUDIO_CODEC_AMR_WB = 2,    // always mode index 8 (23.85 kbit/s)
    AUDIO_CODEC_G7221 = 3,     // 16000 Hz, 320-sample frames, 24000 bit/s
    AUDIO_CODEC_AAC = 4,       // decoded on arrival, no jitter buffer
    AUDIO_CODEC_ILBC = 6,      // 8000 Hz, resampled from and to 16000 Hz
    AUDIO_CODEC_NONE = 11,     // no codec selected yet
};

constexpr int kAudioSampleRate = 16000;
constexpr int kAudioFrameSamples = 320;
constexpr int kAudioFrameBytes = kAudioFrameSamples * 2;

// AUDIO_PACKET_HEAD on the wire:
//   0      2  sequence, big-endian; the first packet of a stream carries 1
//   2      1  codec (AUDIO_CODEC_TYPE)
//   3      4  timestamp, big-endian: codec samples produced before this
//             packet, at the codec's own rate (8000 Hz for 0 and 6)
//   7      n  one encoded frame
//   7 + n  1  trailer 0xF0
struct AUDIO_PACKET_HEAD {
    std::uint16_t sequence = 0;
    std::uint8_t codec = 0;
    std::uint32_t timestamp = 0;
};

constexpr std::size_t kAudioPacketHeadSize = 7;
// Header and trailer: a packet is payload + 8 bytes.
constexpr std::size_t kAudioPacketOverhead = 8;
constexpr std::uint8_t kAudioPacketTrailer = 0xF0;

// Completes a packet whose payload of payloadLength bytes already lies at
// packet + 7 (encoders write straight into that area): the header before it
// and the trailer after it. Returns the packet's length, payloadLength + 8.
inline std::size_t FinishAudioPacket(const AUDIO_PACKET_HEAD& head, std::uint8_t* packet, std::size_t payloadLength)
{
    packet[0] = static_cast<std::uint8_t>(head.sequence >> 8);
    packet[1] = static_cast<std::uint8_t>(head.sequence);
    packet[2] = head.codec;
    packet[3] = static_cast<std::uint8_t>(head.timestamp >> 24);
    packet[4] = static_cast<std::uint8_t>(head.timestamp >> 16);
    packet[5] = static_cast<std::uint8_t>(head.timestamp >> 8);
    packet[6] = static_cast<std::uint8_t>(head.timestamp);
    packet[kAudioPacketHeadSize + payloadLength] = kAudioPacketTrailer;
    return payloadLength + kAudioPacketOverhead;
}

// A received packet taken apart. The payload points into the packet.
struct AudioPacketView {
    AUDIO_PACKET_HEAD head;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
};

// Reads a received packet: bytes 7 .. length - 2 are the payload. The
// trailer is neither checked nor part of the payload. False for fewer than
// 8 bytes, which carry no payload; view untouched.
inline bool ReadAudioPacket(const std::uint8_t* packet, std::size_t length, AudioPacketView& view)
{
    if (!packet || length < kAudioPacketOverhead)
        return false;
    view.head.sequence = static_cast<std::uint16_t>(packet[0] << 8 | packet[1]);
    view.head.codec = packet[2];
    view.head.timestamp = static_cast<std::uint32_t>(packet[3]) << 24 | static_cast<std::uint32_t>(packet[4]) << 16 |
                          static_cast<std::uint32_t>(packet[5]) << 8 | packet[6];
    view.payload = packet + kAudioPacketHeadSize;
    view.payloadLength = length - kAudioPacketOverhead;
    return true;
}

// The counters of one outgoing stream: the sequence is incremented before a
// packet is written (the first carries 1) and wraps from 65535 to 0; the
// timestamp starts at 0 and grows by the encoder's samples per frame after
// each packet, modulo 2^32. Packets are written only for frames an encoder
// returned.
class CAudioPacketStream {
public:
    CAudioPacketStream() = default;
    // A stream that continues after the given last sequence and next
    // timestamp.
    CAudioPacketStream(std::uint16_t lastSequence, std::uint32_t nextTimestamp)
        : m_sequence(lastSequence), m_timestamp(nextTimestamp)
    {
    }

    // Writes header and trailer around the payload at packet + 7 and
    // advances the counters; returns payloadLength + 8.
    std::size_t Write(AUDIO_CODEC_TYPE codec, std::uint8_t* packet, std::size_t payloadLength,
                      std::uint32_t samplesPerFrame)
    {
        ++m_sequence;
        AUDIO_PACKET_HEAD head;
        head.sequence = m_sequence;
        head.codec = static_cast<std::uint8_t>(codec);
        head.timestamp = m_timestamp;
        const std::size_t length = FinishAudioPacket(head, packet, payloadLength);
        m_timestamp += samplesPerFrame;
        return length;
    }

    std::uint16_t LastSequence() const { return m_sequence; }
    std::uint32_t NextTimestamp() const { return m_timestamp; }

private:
    std::uint16_t m_sequence = 0;
    std::uint32_t m_timestamp = 0;
};
