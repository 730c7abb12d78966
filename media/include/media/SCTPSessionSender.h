#pragma once
// The sending half of the reliable session: sequence numbers, the send window
// and retransmission. Packets enter the window one per pass, in the order the
// owner's queue gives them (GetSCTPPacket), and stay in the in-flight list
// until an acknowledgement removes them.
//
// Threads: DoSendData runs on the relay thread and, after each received
// acknowledgement, on the receive thread; ProcessACK on the receive thread.
// Both take the in-flight lock and transmit while holding it; the owner's
// queue lock is taken after it, never before.
#include <cstdint>
#include <deque>

#include "base/CritSec.h"

class CSCTPPacket;

class CSCTPSessionSender {
public:
    // The most packets a peer can keep us from sending: the window travels in
    // five bits, and a window below 16 is read as 16.
    static constexpr std::uint32_t kMaxSendWindow = 31;
    static constexpr std::uint32_t kMinSendWindow = 16;
    static constexpr int kMaxTransmitsPerPass = 4;

    CSCTPSessionSender();
    virtual ~CSCTPSessionSender();
    CSCTPSessionSender(const CSCTPSessionSender&) = delete;
    CSCTPSessionSender& operator=(const CSCTPSessionSender&) = delete;

    // The next packet to admit into the window, or null; the sender owns it
    // from then on.
    virtual CSCTPPacket* GetSCTPPacket() = 0;
    // Transmit this packet (called with the in-flight lock held).
    virtual void OnSendingPacketData(CSCTPPacket* packet) = 0;

    // Next sequence number 0; always true.
    bool Connect();
    // Deletes every packet in flight.
    void ReleaseConnections();
    // An acknowledgement with flag f for sequence s and the peer's window w:
    // f = 1 removes every packet at or before s, f = 0 only marks s as held by
    // the peer. True when it removed or marked a packet.
    bool ProcessACK(bool flag, std::uint16_t sequence, std::uint8_t window);
    // One pass: drop acknowledged packets at the head, admit at most one new
    // packet while the window has room, (re)transmit at most four whose timer
    // allows it. True when something was transmitted.
    bool DoSendData();
    // Nothing in flight.
    bool CanSendFrameData();

    // Packets in flight, and the current send window (observation).
    int GetInFlightCount();
    std::uint32_t GetSendWindow();

private:
    CCritSec m_csInFlight;
    std::deque<CSCTPPacket*> m_inFlight;  // in sequence order, under m_csInFlight
    std::uint16_t m_nextSequence = 0;     // under m_csInFlight
    // Until the first acknowledgement tells the peer's window, as many as any
    // peer can ask for.
    std::uint32_t m_sendWindow = kMaxSendWindow;  // under m_csInFlight
};
