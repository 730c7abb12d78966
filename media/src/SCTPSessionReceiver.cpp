/*
 * Puts incoming data packets back in sequence order and acknowledges them. ParseStreamPacket keeps
 * a copy of an early packet in the sorted m_reorder list and, once the gap before it closes, hands
 * the run to OnReceivedOrderedPacketData. An acknowledgement flagged true covers the sequence and
 * those before it; one flagged false covers that packet alone. ParseStreamPacket holds m_csReorder
 * throughout, callbacks included.
 */
#include "media/SCTPSessionReceiver.h"

#include <new>

#include "media/MediaDrops.h"
#include "media/SCTPPacket.h"

namespace {

// How far s lies after base, as 16-bit serial numbers (0 .. 65535).
std::uint16_t Distance(std::uint16_t base, std::uint16_t s) { return static_cast<std::uint16_t>(s - base); }

}  // namespace

CSCTPSessionReceiver::CSCTPSessionReceiver() = default;

CSCTPSessionReceiver::~CSCTPSessionReceiver() { ReleaseConnections(); }

bool CSCTPSessionReceiver::Connect()
{
    CAutoLock lock(&m_csReorder);
    m_lastDelivered = 0xFFFF;
    m_started = false;
    return true;
}

void CSCTPSessionReceiver::ReleaseConnections()
{
    CAutoLock lock(&m_csReorder);
    for (CSCTPPacket* p : m_reorder)
        delete p;
    m_reorder.clear();
}

int CSCTPSessionReceiver::GetHeldPacketCount()
{
    CAutoLock lock(&m_csReorder);
    return static_cast<int>(m_reorder.size());
}

bool CSCTPSessionReceiver::IsHeld(std::uint16_t sequence) const
{
    for (const CSCTPPacket* p : m_reorder)
        if (p->GetSequence() == sequence)
            return true;
    return false;
}

bool CSCTPSessionReceiver::Hold(const CSCTPPacket& packet)
{
    auto* copy = new (std::nothrow) CSCTPPacket(packet);
    if (!copy || !copy->GetPacketData()) {
        delete copy;
        return false;
    }
    const std::uint16_t s = packet.GetSequence();
    auto it = m_reorder.begin();
    // Steps past entries behind s: with 65534, 0 and 2 held and s = 1 the distances are 65533,
    // 65535 and 1, so the copy goes before 2.
    while (it != m_reorder.end() && Distance(s, (*it)->GetSequence()) >= 32767)
        ++it;
    m_reorder.insert(it, copy);
    return true;
}

void CSCTPSessionReceiver::ParseStreamPacket(const CSCTPPacket& packet)
{
    CAutoLock lock(&m_csReorder);
    const std::uint16_t s = packet.GetSequence();
    if (s == 0 && !m_started) {
        m_started = true;
        m_lastDelivered = 0xFFFF;
    }

    if (!m_started) {
        if (Distance(0, s) > kMaxAhead) {
            CountMediaDrop(EMediaDrop::SessionTooFarAhead);
            return;
        }
        // A copy that cannot be made is not acknowledged: the peer resends it.
        if (IsHeld(s) || Hold(packet))
            SendPacketACK(false, s);
        return;
    }

    const std::uint16_t ahead = Distance(m_lastDelivered, s);
    // A packet already delivered is acknowledged again, or the peer would keep resending it if the
    // first answer was lost.
    if (ahead == 0 || ahead >= 32768) {
        SendPacketACK(true, s);
        return;
    }
    if (IsHeld(s)) {
        SendPacketACK(false, s);
        return;
    }
    if (ahead > kMaxAhead) {
        CountMediaDrop(EMediaDrop::SessionTooFarAhead);
        return;
    }
    if (!Hold(packet))
        return;
    // The cast wraps 0xFFFF + 1 to 0; as an int it would be 65536 and sequence 0 would never
    // match.
    while (!m_reorder.empty() && m_reorder.front()->GetSequence() == static_cast<std::uint16_t>(m_lastDelivered + 1)) {
        CSCTPPacket* p = m_reorder.front();
        m_reorder.pop_front();
        m_lastDelivered = p->GetSequence();
        OnReceivedOrderedPacketData(p);
        delete p;
    }
    // With 4 delivered, s = 7 stays held and is flagged false; s = 5 with 6 held moves
    // m_lastDelivered to 6 and is flagged true.
    SendPacketACK(Distance(s, m_lastDelivered) < 32767, s);
}
