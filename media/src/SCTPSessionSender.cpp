/*
 * Keeps a window of numbered packets and retransmits them until they are acknowledged. DoSendData
 * draws new packets from GetSCTPPacket into m_inFlight in sequence order; ProcessACK removes or
 * marks them and takes over the peer's window. The list is guarded by m_csInFlight, which also
 * stays held while packets are sent.
 */
#include "media/SCTPSessionSender.h"

#include <algorithm>

#include "media/SCTPPacket.h"

namespace {

// p is at or before s as 16-bit serial numbers.
bool AtOrBefore(std::uint16_t p, std::uint16_t s) { return static_cast<std::uint16_t>(s - p) < 32767; }

}  // namespace

CSCTPSessionSender::CSCTPSessionSender() = default;

CSCTPSessionSender::~CSCTPSessionSender() { ReleaseConnections(); }

bool CSCTPSessionSender::Connect()
{
    CAutoLock lock(&m_csInFlight);
    m_nextSequence = 0;
    m_sendWindow = kMaxSendWindow;
    return true;
}

void CSCTPSessionSender::ReleaseConnections()
{
    CAutoLock lock(&m_csInFlight);
    for (CSCTPPacket* p : m_inFlight)
        delete p;
    m_inFlight.clear();
}

bool CSCTPSessionSender::ProcessACK(bool flag, std::uint16_t sequence, std::uint8_t window)
{
    CAutoLock lock(&m_csInFlight);
    m_sendWindow = std::clamp<std::uint32_t>(window, kMinSendWindow, 160);
    bool changed = false;
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        CSCTPPacket* p = *it;
        const std::uint16_t seq = p->GetSequence();
        // With 5, 6 and 7 in flight, an acknowledgement of 6 flagged true deletes 5 and 6; flagged
        // false it only marks 6, which keeps its place in the window until 5 is gone.
        if (!AtOrBefore(seq, sequence)) {
            ++it;
            continue;
        }
        if (seq == sequence) {
            if (flag) {
                delete p;
                m_inFlight.erase(it);
            } else {
                p->SetReceived();
            }
            changed = true;
            break;
        }
        if (flag) {
            delete p;
            it = m_inFlight.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    return changed;
}

bool CSCTPSessionSender::DoSendData()
{
    CAutoLock lock(&m_csInFlight);
    while (!m_inFlight.empty() && m_inFlight.front()->IsReceived()) {
        delete m_inFlight.front();
        m_inFlight.pop_front();
    }
    // At most one new packet enters per pass. A window that shrank below the current count only
    // stops admission; nothing in flight is dropped.
    if (m_inFlight.size() < m_sendWindow) {
        if (CSCTPPacket* p = GetSCTPPacket()) {
            p->SetSequence(m_nextSequence++);
            m_inFlight.push_back(p);
        }
    }
    int sent = 0;
    // The new packet is last in the list, so older ones that are due use up the pass's limit
    // first.
    for (CSCTPPacket* p : m_inFlight) {
        if (p->IsReceived() || !p->ShouldBeResent())
            continue;
        OnSendingPacketData(p);
        if (++sent == kMaxTransmitsPerPass)
            break;
    }
    return sent > 0;
}

bool CSCTPSessionSender::CanSendFrameData()
{
    CAutoLock lock(&m_csInFlight);
    // Packets marked received still count until a DoSendData pass removes them.
    return m_inFlight.empty();
}

int CSCTPSessionSender::GetInFlightCount()
{
    CAutoLock lock(&m_csInFlight);
    return static_cast<int>(m_inFlight.size());
}

std::uint32_t CSCTPSessionSender::GetSendWindow()
{
    CAutoLock lock(&m_csInFlight);
    return m_sendWindow;
}
