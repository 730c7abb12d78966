#pragma once
// Packets on their way from the demultiplexer to one decoder, counted in
// packets and bytes so that the player can bound them.
//
// Not locked: the player holds its lock around every call.
#include <cstddef>
#include <deque>

struct AVPacket;

namespace mediafile {

class CPacketQueue {
public:
    CPacketQueue() = default;
    ~CPacketQueue() { Clear(); }
    CPacketQueue(const CPacketQueue&) = delete;
    CPacketQueue& operator=(const CPacketQueue&) = delete;

    // Takes what packet holds (packet is left empty); false when memory is
    // short (packet unreferenced).
    bool Push(AVPacket* packet);
    // The oldest packet (the caller frees it with av_packet_free); null when
    // empty.
    AVPacket* Pop();
    void Clear();
    std::size_t Count() const { return m_packets.size(); }
    std::size_t Bytes() const { return m_bytes; }

private:
    std::deque<AVPacket*> m_packets;
    std::size_t m_bytes = 0;
};

}  // namespace mediafile
