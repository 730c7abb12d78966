#pragma once
// The receiving half of the reliable session: reordering, duplicate
// detection and one acknowledgement per data packet. Delivery starts with
// sequence 0, the first number of a freshly connected sender; packets that
// arrive before it are held and acknowledged with flag 0.
//
// The reorder list is bounded: a packet more than 256 numbers ahead of the
// last delivered one (of 0 before delivery has started) is dropped without an
// acknowledgement, so a peer can make us hold at most 256 packets. A sender
// never has more than 31 in flight.
//
// Threads: ParseStreamPacket runs on the receive path, one packet at a time;
// ReleaseConnections may run on another thread once the owner has taken
// itself out of the tables that lead the receive path to it.
#include <cstdint>
#include <deque>

#include "base/CritSec.h"

class CSCTPPacket;

class CSCTPSessionReceiver {
public:
    static constexpr std::uint16_t kMaxAhead = 256;

    CSCTPSessionReceiver();
    virtual ~CSCTPSessionReceiver();
    CSCTPSessionReceiver(const CSCTPSessionReceiver&) = delete;
    CSCTPSessionReceiver& operator=(const CSCTPSessionReceiver&) = delete;

    // One packet in order; the receiver deletes it afterwards.
    virtual void OnReceivedOrderedPacketData(CSCTPPacket* packet) = 0;
    virtual void SendPacketACK(bool flag, std::uint16_t sequence) = 0;

    // Last delivered 0xFFFF, waiting for sequence 0; always true.
    bool Connect();
    // Deletes every held packet.
    void ReleaseConnections();
    // One data packet from the peer (at least its 12-byte header).
    void ParseStreamPacket(const CSCTPPacket& packet);

    // Packets held for reordering (observation).
    int GetHeldPacketCount();

private:
    // Inserts a copy in sequence order; false when the copy cannot be made.
    bool Hold(const CSCTPPacket& packet);
    bool IsHeld(std::uint16_t sequence) const;

    CCritSec m_csReorder;
    std::deque<CSCTPPacket*> m_reorder;     // sorted by sequence, under m_csReorder
    std::uint16_t m_lastDelivered = 0xFFFF;  // under m_csReorder
    bool m_started = false;                  // under m_csReorder
};
