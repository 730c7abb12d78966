#pragma once
// The SpeexDSP jitter buffer of one received stream. A packet's time is its
// position in the stream times the step; the position is the 16-bit
// sequence unwrapped into a running count, so that time keeps growing when
// the sequence wraps after 65535 packets. One thread at a time (the player
// channel's lock).
//
// The buffer sets its delay itself at every step from how early or late
// packets came: asking it to update the delay by hand would switch that
// off for good, and a delay once grown would never shrink again. It keeps
// no margin over the delay the packets' timing asks for: a margin is a
// whole frame (the buffer knows arrivals only to the frame), 20 ms more
// for every packet, while the buffer's own trade-off already grows the
// delay once more than a few packets in a hundred come late.
#include <speex/speex_jitter.h>

#include <cstdint>

class CJitterBuffer {
public:
    // The largest packet the buffer hands out (and so takes).
    static constexpr int kMaxPacket = 2048;

    CJitterBuffer() = default;
    ~CJitterBuffer();
    CJitterBuffer(const CJitterBuffer&) = delete;
    CJitterBuffer& operator=(const CJitterBuffer&) = delete;

    bool Init(int step);
    void Destroy();
    bool IsOpen() const { return m_state != nullptr; }
    int Step() const { return m_step; }

    // The buffer keeps its own copy. Packets over kMaxPacket are refused.
    bool Put(const char* data, int length, std::uint16_t sequence);
    // The packet due now into out (kMaxPacket bytes): true with its length,
    // false when it is missing. Either way the buffer's time moves on one
    // step.
    bool Get(char* out, int* outLength);
    // After the playout stood still: everything but the newest packet is
    // late by now. Drops it and the timing learnt from it; the newest
    // packet plays next.
    void Restart();
    // Packets waiting to be played.
    int Queued();

    // The running count the last packet got (tests).
    std::uint32_t LastPosition() const { return m_position; }

private:
    void PutPacket(const char* data, int length, std::uint32_t position, std::uint16_t sequence);

    JitterBuffer* m_state = nullptr;
    int m_step = 0;
    bool m_started = false;
    std::uint16_t m_lastSequence = 0;
    std::uint32_t m_position = 0;

    // The newest packet put, kept for Restart.
    char m_newest[kMaxPacket];
    int m_newestLength = -1;  // -1: none
    std::uint32_t m_newestPosition = 0;
    std::uint16_t m_newestSequence = 0;
};
