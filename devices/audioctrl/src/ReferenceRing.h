#pragma once
// Played frames waiting to be used as the echo canceller's far-end
// reference: written on the playout thread, read on the capture thread.
// Reads and writes move contiguous bytes up to the end of the buffer only;
// the engine moves whole frames into a capacity of whole frames, so a frame
// never straddles the end. A full ring refuses a write, an empty one a read.
#include "MediaSync.h"

#include <cstdint>
#include <vector>

class CReferenceRing {
public:
    CReferenceRing() = default;

    // Empties the ring and gives it a new capacity.
    bool Resize(int capacity);
    void Clear();
    // True when all n bytes went in.
    bool Write(const void* data, int n);
    // True when n bytes came out.
    bool Read(void* out, int n);
    int Used();
    int Capacity() const { return static_cast<int>(m_buffer.size()); }

    // Signalled when a write makes the ring non-empty, and on resize and
    // clear.
    CAutoEvent& DataEvent() { return m_dataEvent; }
    // Signalled when a read starts from a full ring, and on resize and clear.
    CAutoEvent& SpaceEvent() { return m_spaceEvent; }

private:
    CMediaLock m_lock;
    std::vector<std::uint8_t> m_buffer;
    int m_used = 0;
    int m_write = 0;
    int m_read = 0;
    CAutoEvent m_dataEvent;
    CAutoEvent m_spaceEvent;
};
