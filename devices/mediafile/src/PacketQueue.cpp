/*
 * A first-in, first-out queue that owns its packets and keeps a running total of their payload
 * bytes; a popped packet passes to the caller, who must free it.
 */
#include "mediafile/PacketQueue.h"

#include <new>

extern "C" {
#include <libavcodec/packet.h>
}

namespace mediafile {

bool CPacketQueue::Push(AVPacket* packet)
{
    AVPacket* own = av_packet_alloc();
    if (!own) {
        // On failure the caller's packet is blanked as well, so its data is gone whatever Push
        // returns.
        av_packet_unref(packet);
        return false;
    }
    av_packet_move_ref(own, packet);
    try {
        m_packets.push_back(own);
    } catch (const std::bad_alloc&) {
        av_packet_free(&own);
        return false;
    }
    m_bytes += static_cast<std::size_t>(own->size > 0 ? own->size : 0);
    return true;
}

AVPacket* CPacketQueue::Pop()
{
    if (m_packets.empty())
        return nullptr;
    AVPacket* packet = m_packets.front();
    m_packets.pop_front();
    m_bytes -= static_cast<std::size_t>(packet->size > 0 ? packet->size : 0);
    return packet;
}

void CPacketQueue::Clear()
{
    for (AVPacket* packet : m_packets)
        av_packet_free(&packet);
    m_packets.clear();
    m_bytes = 0;
}

}  // namespace mediafile
