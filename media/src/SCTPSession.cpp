/*
 * Carries whole frames over a packet path, joining the sending and receiving halves that
 * CSCTPSession inherits. Outgoing frames are cut into chunk packets on m_pending; the sender's
 * pass pulls them through GetSCTPPacket, numbers them and keeps them until they are acknowledged.
 * Incoming data goes through the receiver's reordering and comes back in order to be joined in
 * m_reassembly, while acknowledgements go to the sender. Connect must succeed before received data
 * can be joined.
 */
#include "media/SCTPSession.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "media/MediaDrops.h"
#include "media/RelayWake.h"

namespace {

// The reassembly buffer's first size; it grows to twice what a longer frame
// needs, up to the frame limit.
constexpr std::uint32_t kFirstReassemblyCapacity = 65535;
constexpr std::uint32_t kReassemblySpare = 64;
constexpr std::uint8_t kMaxAdvertisedWindow = 31;

}  // namespace

CSCTPSession::CSCTPSession() = default;

CSCTPSession::~CSCTPSession()
{
    // Virtual dispatch stops at this class in a destructor, so a derived ReleaseConnections that
    // deletes the object is not entered again.
    ReleaseConnections();
    delete[] m_reassembly;
}

bool CSCTPSession::Connect()
{
    FreePending();
    // The two base Connect calls reset only numbering and window; packets in flight or held for
    // reordering are freed by ReleaseConnections.
    CSCTPSessionSender::Connect();
    CSCTPSessionReceiver::Connect();
    delete[] m_reassembly;
    m_reassembly = new (std::nothrow) char[kFirstReassemblyCapacity + kReassemblySpare];
    m_reassemblyCapacity = m_reassembly ? kFirstReassemblyCapacity : 0;
    m_reassemblyFill = 0;
    m_inFrame = false;
    m_skipping = false;
    std::memset(m_ack, 0, sizeof m_ack);
    CSCTPPacket ack(m_ack, sizeof m_ack);
    ack.SetCommand(CSCTPPacket::kCommandAck);
    return m_reassembly != nullptr;
}

void CSCTPSession::FreePending()
{
    CAutoLock lock(&m_csPending);
    for (CSCTPPacket* p : m_pending)
        delete p;
    m_pending.clear();
    m_pendingBytes = 0;
}

void CSCTPSession::ReleaseConnections()
{
    FreePending();
    CSCTPSessionSender::ReleaseConnections();
    CSCTPSessionReceiver::ReleaseConnections();
}

bool CSCTPSession::SendFrameData(const char* data, int len)
{
    if (!data || len <= 0)
        return false;
    const std::uint32_t chunk = m_chunkSize.load();
    const std::uint64_t queueLimit = 2 * std::uint64_t{m_frameLimit.load()};
    {
        CAutoLock lock(&m_csPending);
        if (m_pendingBytes + static_cast<std::uint64_t>(len) > queueLimit)
            return false;
    }

    // Every chunk is built before any is queued: a frame the peer gets only
    // the head of would be spliced onto the next one.
    const auto total = static_cast<std::uint32_t>(len);
    const std::uint32_t n = total / chunk;
    const std::uint32_t r = total % chunk;
    std::vector<CSCTPPacket*> packets;
    auto drop = [&packets] {
        for (CSCTPPacket* p : packets)
            delete p;
        return false;
    };
    try {
        // With the room reserved, push_back below cannot throw and leak the packets already built.
        packets.reserve(n + (r > 0 ? 1 : 0));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::uint32_t i = 0; i <= n; ++i) {
        const std::uint32_t size = i < n ? chunk : r;
        if (size == 0)
            break;
        auto* p = new (std::nothrow) CSCTPPacket(static_cast<int>(size) + CSCTPPacket::kHeaderSize);
        if (!p || !p->GetPacketData()) {
            delete p;
            return drop();
        }
        p->SetCommand(CSCTPPacket::kCommandData);
        p->SetBegin(i == 0);
        // With chunk 1000, 2500 bytes give n = 2, r = 500 and chunks of 1000, 1000 and 500, the
        // last ending at i == n; 2000 bytes give r = 0, so i = 1 carries the end and the loop
        // stops at i = 2.
        p->SetEnd(i == n || (i == n - 1 && r == 0));
        std::memcpy(p->GetPacketData() + CSCTPPacket::kHeaderSize, data + std::size_t{i} * chunk, size);
        packets.push_back(p);
    }

    {
        CAutoLock lock(&m_csPending);
        // Checked again because the lock was free while the chunks were built and another frame
        // may have been queued. Inserting all chunks under one lock keeps two frames from
        // interleaving.
        if (m_pendingBytes + total > queueLimit)
            return drop();
        try {
            m_pending.insert(m_pending.end(), packets.begin(), packets.end());
        } catch (const std::bad_alloc&) {
            return drop();
        }
        m_pendingBytes += total;
    }
    WakeMediaRelay();
    return true;
}

// The sender's DoSendData calls this with m_csInFlight held, so the lock order is m_csInFlight,
// then m_csPending. The caller takes ownership of the packet.
CSCTPPacket* CSCTPSession::GetSCTPPacket()
{
    CAutoLock lock(&m_csPending);
    if (m_pending.empty())
        return nullptr;
    CSCTPPacket* p = m_pending.front();
    m_pending.pop_front();
    m_pendingBytes -= static_cast<std::uint64_t>(p->GetPayloadLen());
    return p;
}

bool CSCTPSession::CanSendFrameData()
{
    {
        // This lock is released before the sender takes m_csInFlight; holding both would reverse
        // the order DoSendData uses and could deadlock. Pending is looked at first because a
        // packet moves from there to the in-flight list under m_csInFlight, so the second check
        // cannot miss it.
        CAutoLock lock(&m_csPending);
        if (!m_pending.empty())
            return false;
    }
    return CSCTPSessionSender::CanSendFrameData();
}

bool CSCTPSession::DoSendData() { return CSCTPSessionSender::DoSendData(); }

void CSCTPSession::OnSendingPacketData(CSCTPPacket* packet)
{
    SendOutData(packet->GetPacketData(), packet->GetPacketDataLen());
}

void CSCTPSession::SendOutData(char* data, int len) { OnSCTPSessionNotifySendData(data, len); }

void CSCTPSession::OnReceivedPacket(const char* data, int len)
{
    if (!data || len < CSCTPPacket::kHeaderSize) {
        CountMediaDrop(EMediaDrop::SessionShort);
        return;
    }
    const CSCTPPacket packet(data, len);
    if (packet.GetVersion() != 0) {
        CountMediaDrop(EMediaDrop::SessionVersion);
        return;
    }
    switch (packet.GetCommand()) {
    case CSCTPPacket::kCommandData:
        OnReceivedStreamPacket(packet);
        break;
    case CSCTPPacket::kCommandAck:
        OnReceivedStreamACK(packet);
        break;
    default:
        CountMediaDrop(EMediaDrop::SessionCommand);
        break;
    }
}

void CSCTPSession::OnReceivedStreamPacket(const CSCTPPacket& packet) { ParseStreamPacket(packet); }

void CSCTPSession::OnReceivedStreamACK(const CSCTPPacket& packet)
{
    const bool changed = ProcessACK(packet.GetFlag(), packet.GetSequence(), packet.GetWindowSize());
    DoSendData();
    // The window has room again, or a frame has ended: the relay thread
    // admits the next packets and its owners submit their next frames.
    if (changed)
        WakeMediaRelay();
}

// ParseStreamPacket calls this with m_csReorder held, which keeps two acknowledgements from
// overwriting each other in m_ack.
void CSCTPSession::SendPacketACK(bool flag, std::uint16_t sequence)
{
    CSCTPPacket ack(m_ack, sizeof m_ack);
    ack.SetFlag(flag);
    ack.SetSequence(sequence);
    ack.SetWindowSize(std::min(m_receiverWindow.load(), kMaxAdvertisedWindow));
    SendOutData(m_ack, sizeof m_ack);
}

void CSCTPSession::DiscardFrame(bool lastChunk)
{
    m_reassemblyFill = 0;
    m_inFrame = false;
    m_skipping = !lastChunk;
}

void CSCTPSession::OnReceivedOrderedPacketData(CSCTPPacket* packet)
{
    const int m = packet->GetPayloadLen();
    if (m <= 0 || !m_reassembly)
        return;
    if (packet->GetBegin()) {
        if (m_inFrame)
            CountMediaDrop(EMediaDrop::SessionBrokenFrame);
        m_reassemblyFill = 0;
        m_inFrame = true;
        m_skipping = false;
    } else if (!m_inFrame) {
        // The rest of a discarded frame, or chunks that never had a begin.
        if (!m_skipping)
            CountMediaDrop(EMediaDrop::SessionBrokenFrame);
        // One count covers a run of stray chunks: the first sets m_skipping, and the chunk with
        // the end flag clears it.
        m_skipping = !packet->GetEnd();
        return;
    }

    const std::uint64_t need = std::uint64_t{m_reassemblyFill} + static_cast<std::uint64_t>(m);
    const std::uint32_t limit = m_frameLimit.load();
    if (need > limit) {
        CountMediaDrop(EMediaDrop::SessionOversizeFrame);
        DiscardFrame(packet->GetEnd());
        return;
    }
    if (need > m_reassemblyCapacity) {
        // With 65000 bytes held and 1000 arriving, need is 66000 and the new capacity 132000, or
        // the frame limit if that is lower. The limit is at least need here, so the chunk fits.
        const auto capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(2 * need, limit));
        char* grown = new (std::nothrow) char[std::size_t{capacity} + kReassemblySpare];
        if (!grown) {
            // This frame is lost; the buffer and the frames after it are not.
            DiscardFrame(packet->GetEnd());
            return;
        }
        std::memcpy(grown, m_reassembly, m_reassemblyFill);
        delete[] m_reassembly;
        m_reassembly = grown;
        m_reassemblyCapacity = capacity;
    }
    std::memcpy(m_reassembly + m_reassemblyFill, packet->GetPayload(), static_cast<std::size_t>(m));
    m_reassemblyFill += static_cast<std::uint32_t>(m);
    if (packet->GetEnd()) {
        const auto fill = static_cast<int>(m_reassemblyFill);
        m_reassemblyFill = 0;
        m_inFrame = false;
        // Runs with m_csReorder held and passes the reassembly buffer itself, which the next frame
        // overwrites; a handler that keeps the bytes must copy them.
        OnSCTPSessionNotifyReceivedFrame(m_reassembly, fill);
    }
}

void CSCTPSession::SetMaxSendFrameSize(std::uint32_t size)
{
    // At least 1, because SendFrameData divides by it.
    m_chunkSize.store(std::clamp<std::uint32_t>(size, 1, kMaxChunkSize));
}

void CSCTPSession::SetReceiverWindowSize(std::uint8_t window)
{
    m_receiverWindow.store(std::clamp<std::uint8_t>(window, 16, 160));
}

void CSCTPSession::SetFrameSizeLimit(std::uint32_t bytes) { m_frameLimit.store(std::max<std::uint32_t>(bytes, 1)); }

std::uint64_t CSCTPSession::GetPendingBytes()
{
    CAutoLock lock(&m_csPending);
    return m_pendingBytes;
}
