#pragma once
// The SpeexDSP jitter buffer of one received stream. A packet's time is its
// position in the stream times the step; the position is the 16-bit
// sequence unwrapped into a running count, so that time keeps growing when
// the sequence wraps after 65535 packets. One thread at a time (the player
// channel's lock).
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

    // The running count the last packet got (tests).
    std::uint32_t LastPosition() const { return m_position; }

private:
    JitterBuffer* m_state = nullptr;
    int m_step = 0;
    bool m_started = false;
    std::uint16_t m_lastSequence = 0;
    std::uint32_t m_position = 0;
};
