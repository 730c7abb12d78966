/*
 * Carries whole frames over an unreliable datagram path, both ways, by numbering packets,
 * acknowledging them and sending them again. Outgoing frames wait in a queue, are cut into packets
 * one frame at a time, and stay in flight until acknowledged; each pass of Pump moves them along
 * and repeats what is overdue. Incoming packets go through OnPacket, are held until their turn
 * comes, and are joined into frames for the owner's callback. Bytes kept on either side are
 * charged to the shared memory budget first and given back on release.
 */
#include "RelaySession.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kData = 0;
constexpr std::uint8_t kAck = 1;
constexpr std::uint32_t kMaxResendMs = 1000;

std::uint16_t Seq(const char* p)
{
    return static_cast<std::uint16_t>((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]));
}

// (a - b) mod 65536.
std::uint16_t Diff(std::uint16_t a, std::uint16_t b)
{
    // The cast wraps the negative int that the subtraction can give: 2 - 65535 becomes 3, so order
    // survives the counter's wrap.
    return static_cast<std::uint16_t>(a - b);
}

}  // namespace

CRelaySession::CRelaySession(CRelayMemory& memory, const CRelaySessionLimits& limits, SendFn send, FrameFn frame)
    : m_memory(memory), m_limits(limits), m_send(std::move(send)), m_frame(std::move(frame))
{
}

CRelaySession::~CRelaySession()
{
    // These four counters are all that the session has charged; m_flightBytes covers packets still
    // pending as well as those in flight.
    m_memory.Give(m_queuedBytes + m_flightBytes + m_heldBytes + m_partial.size());
}

void CRelaySession::OnPacket(const char* data, int len, std::uint64_t now)
{
    if (data == nullptr || len < kHeaderSize)
        return;
    const auto b2 = static_cast<unsigned char>(data[2]);
    const auto b3 = static_cast<unsigned char>(data[3]);
    if ((b2 >> 6) != 0)
        return;
    const std::uint8_t command = b2 & 0x1F;
    if (command == kData) {
        OnData(data, len);
    } else if (command == kAck) {
        OnAck((b2 & 0x20) != 0, Seq(data), static_cast<std::uint8_t>(b3 >> 3));
        // An acknowledgement may have opened the window, so the next packets leave now instead of
        // on the next pass.
        Pump(now);
    }
}

void CRelaySession::OnData(const char* data, int len)
{
    const std::uint16_t seq = Seq(data);
    // With 10 expected, sequence 12 is 2 ahead, while 8 gives 65534 and counts as old.
    const std::uint16_t ahead = Diff(seq, static_cast<std::uint16_t>(m_expected));
    if (ahead >= 32768) {
        // Delivered already: the peer missed the acknowledgement.
        SendAck(true, seq);
        return;
    }
    if (ahead >= m_limits.reorderWindow)
        return;  // beyond what is held; the peer sends it again
    // The index does not wrap, so the map stays in order: with 65535 expected, sequence 1 is 2
    // ahead and is held at 65537.
    const std::uint64_t index = m_expected + ahead;
    if (!m_held.count(index)) {
        // Without memory the packet goes unacknowledged, which makes the peer send it again.
        if (!m_memory.Take(static_cast<std::uint64_t>(len)))
            return;
        m_heldBytes += static_cast<std::uint64_t>(len);
        m_held.emplace(index, std::string(data, static_cast<std::size_t>(len)));
    }
    DeliverInOrder();
    // The flag acknowledges everything up to seq; without it only this packet is confirmed, since
    // one before it is still awaited.
    if (index < m_expected)
        SendAck(true, seq);
    else if (!m_holdBack)
        SendAck(false, seq);
    // Held back: no word, so that the peer keeps the packet and waits.
}

bool CRelaySession::DeliverInOrder()
{
    bool delivered = false;
    // A delivered frame may make the owner hold the session back.
    while (!m_holdBack && Deliverable()) {
        std::string packet = std::move(m_held.begin()->second);
        m_held.erase(m_held.begin());
        m_heldBytes -= packet.size();
        m_memory.Give(packet.size());
        // The counters and m_expected are settled before Deliver, which may call out to the owner.
        ++m_expected;
        delivered = true;
        Deliver(packet);
    }
    return delivered;
}

void CRelaySession::Deliver(const std::string& packet)
{
    const auto b3 = static_cast<unsigned char>(packet[3]);
    const bool begin = (b3 & 0x04) != 0;
    const bool end = (b3 & 0x02) != 0;
    const std::size_t n = packet.size() - kHeaderSize;
    if (n == 0)
        return;
    if (begin) {
        DropPartial();
        m_inFrame = true;
    } else if (!m_inFrame) {
        return;  // the rest of a frame that was given up
    }
    // A frame too large or without memory is given up whole. Its remaining packets are still taken
    // in sequence, but skipped until one with the begin bit.
    if (m_partial.size() + n > m_limits.maxFrameBytes || !m_memory.Take(n)) {
        DropPartial();
        ++m_framesDropped;
        return;
    }
    m_partial.append(packet, kHeaderSize, n);
    if (end) {
        std::string frame;
        frame.swap(m_partial);
        m_inFrame = false;
        m_memory.Give(frame.size());
        ++m_framesIn;
        m_frame(std::move(frame));
    }
}

void CRelaySession::DropPartial()
{
    m_memory.Give(m_partial.size());
    m_partial.clear();
    m_partial.shrink_to_fit();
    m_inFrame = false;
}

void CRelaySession::SendAck(bool flag, std::uint16_t seq)
{
    char ack[kHeaderSize] = {};
    ack[0] = static_cast<char>(seq >> 8);
    ack[1] = static_cast<char>(seq);
    ack[2] = static_cast<char>((flag ? 0x20 : 0) | kAck);
    ack[3] = static_cast<char>(std::min<unsigned>(kReceiverWindow, 31) << 3);
    m_send(ack, kHeaderSize);
}

void CRelaySession::Acknowledged(const CFlight& flight)
{
    m_flightBytes -= flight.bytes.size();
    m_memory.Give(flight.bytes.size());
    m_acknowledged += flight.bytes.size();
}

void CRelaySession::OnAck(bool flag, std::uint16_t seq, std::uint8_t window)
{
    // A reported window of 0 still allows 16 packets in flight.
    m_sendWindow = std::clamp<std::uint32_t>(window, 16, 160);
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        const std::uint16_t behind = Diff(seq, it->seq);
        // This packet is newer than the one acknowledged: seq 10 against 12 gives 65534.
        if (behind >= 32767) {
            ++it;
            continue;
        }
        if (behind == 0) {
            if (flag) {
                Acknowledged(*it);
                m_inFlight.erase(it);
            } else {
                // It is not sent again, but keeps its place in the window and its memory until all
                // before it are acknowledged.
                it->received = true;
            }
            break;
        }
        if (!flag) {
            ++it;
            continue;
        }
        Acknowledged(*it);
        it = m_inFlight.erase(it);
    }
    // With 5, 6 and 7 in flight and 6 already confirmed, a flagged 5 releases 5 above and 6 here;
    // 7 stays.
    while (!m_inFlight.empty() && m_inFlight.front().received) {
        Acknowledged(m_inFlight.front());
        m_inFlight.pop_front();
    }
}

bool CRelaySession::QueueFrame(std::string frame)
{
    // Take comes last, so a refused frame leaves nothing charged.
    if (frame.empty() || frame.size() > m_limits.maxFrameBytes || !m_memory.Take(frame.size()))
        return false;
    m_queuedBytes += frame.size();
    m_frames.push_back(std::move(frame));
    return true;
}

void CRelaySession::ClearQueue()
{
    // Only frames not yet cut into packets go; one already started is still sent to its end.
    m_memory.Give(m_queuedBytes);
    m_queuedBytes = 0;
    m_frames.clear();
}

void CRelaySession::StartNextFrame()
{
    // The frame's bytes were taken when it was queued and move on to its
    // packets; their headers are taken now, or the frame waits for a pass
    // with memory to spare.
    const std::size_t chunks = (m_frames.front().size() + kChunkSize - 1) / kChunkSize;
    if (!m_memory.Take(chunks * kHeaderSize))
        return;
    std::string frame = std::move(m_frames.front());
    m_frames.pop_front();
    m_queuedBytes -= frame.size();
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t at = i * kChunkSize;
        const std::size_t n = std::min<std::size_t>(kChunkSize, frame.size() - at);
        std::string packet(kHeaderSize, '\0');
        // Three chunks get 0x04, 0 and 0x02; a single chunk gets both bits, 0x06. The sequence
        // bytes stay zero until Pump numbers the packet.
        packet[3] = static_cast<char>((i == 0 ? 0x04 : 0) | (i + 1 == chunks ? 0x02 : 0));
        packet.append(frame, at, n);
        m_flightBytes += packet.size();
        m_pending.push_back(std::move(packet));
    }
}

bool CRelaySession::Pump(std::uint64_t now)
{
    // Released after a hold: what the peer sent meanwhile goes on, and one
    // acknowledgement of the last of it frees the peer's window at once.
    bool sent = false;
    if (DeliverInOrder()) {
        SendAck(true, static_cast<std::uint16_t>(m_expected - 1));
        sent = true;
    }
    // A new frame starts only once every packet of the last one is acknowledged.
    if (m_pending.empty() && m_inFlight.empty() && !m_frames.empty())
        StartNextFrame();
    while (!m_pending.empty() && m_inFlight.size() < m_sendWindow) {
        CFlight f;
        f.seq = m_nextSeq++;
        f.bytes = std::move(m_pending.front());
        m_pending.pop_front();
        f.bytes[0] = static_cast<char>(f.seq >> 8);
        f.bytes[1] = static_cast<char>(f.seq);
        m_inFlight.push_back(std::move(f));
    }
    for (CFlight& f : m_inFlight) {
        if (f.received)
            continue;
        if (f.sent && now - f.lastSent < f.timeout)
            continue;
        // The wait doubles up to the limit: a packet first sent at 0 ms is due again at 200, 600,
        // 1400 and 2400.
        if (f.sent)
            f.timeout = std::min(f.timeout * 2, kMaxResendMs);
        else
            f.timeout = 200;
        f.sent = true;
        f.lastSent = now;
        m_send(f.bytes.data(), static_cast<int>(f.bytes.size()));
        sent = true;
    }
    // True means that this pass sent something; packets merely waiting for their timeout give
    // false.
    return sent;
}
