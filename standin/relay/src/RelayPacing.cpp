// The endpoint's byte streams: desktop, file and whiteboard. Their receivers
// rebuild a file, a screen or a board from every frame in order, so the
// relay drops none of them; a video sink that cannot keep up drops to the
// next key frame instead (RelayStreams.cpp).
//
// The rule is the one the client's own relay applies to its consumers: the
// source goes at the pace of its fastest consumer, and a consumer that falls
// too far behind is cut, so that its receiver sees the link end and comes
// back, never a hole. The senders and receivers of the suite expect exactly
// that: an owner feeds a channel paced on its sender's backlog, and a
// sender's backlog grows only when the relay takes nothing more; a receiver
// either gets every frame or reports its link dead and is made again.
// Pacing on the slowest instead would let one stalled viewer freeze a share
// for all the others.
//
// So a leg is not read (its TCP connection is held; its reliable session
// neither takes nor acknowledges new packets, so the sender keeps them in its
// window and its own queue grows) while every consumer of what it sends is
// more than sinkQueueBytes behind, or while it is itself that far behind
// (what it sends, a whiteboard request, may only add to its own backlog). It
// is read again once it is down to half and so is one of its consumers. A
// sink with the source held back for it cannot pass the cap by more than one
// frame, so a file to its only receiver arrives whole at that receiver's
// pace. A sink or whiteboard participant that falls four caps and a frame
// behind (the others go faster), or takes nothing for stallMs while behind,
// is cut: a TCP leg's connection closes, a UDP leg is forgotten, so that its
// receiver's keep-alives go unanswered and it reports the link dead. A source
// is never cut: its sinks are held back instead.
#include "RelayEndpoint.h"
#include "RelayWire.h"

using namespace relaywire;

bool CRelayEndpoint::IsByteStream(std::uint8_t medium)
{
    return medium == kDesktop || medium == kFile || medium == kBoard;
}

std::uint64_t CRelayEndpoint::Backlog(const CRelayLeg& leg) const
{
    if (leg.tcp)
        return leg.tcp->QueuedBytes();
    return leg.session ? leg.session->BacklogBytes() : 0;
}

bool CRelayEndpoint::Behind(const CRelayLeg& leg) const
{
    return Backlog(leg) > m_core.Settings().sinkQueueBytes;
}

bool CRelayEndpoint::Drained(const CRelayLeg& leg) const
{
    return Backlog(leg) <= m_core.Settings().sinkQueueBytes / 2;
}

bool CRelayEndpoint::QueueStreamFrame(CRelayLeg& leg, const std::string& frame)
{
    if (leg.tcp) {
        leg.tcp->SendFrame(frame.data(), static_cast<std::uint32_t>(frame.size()));
        return true;
    }
    if (!leg.session || !leg.session->QueueFrame(frame))
        return false;
    Kick(leg);
    return true;
}

void CRelayEndpoint::QueueToConsumer(CRelayLeg& leg, const std::string& frame)
{
    if (leg.cut)
        return;
    const CRelaySettings& settings = m_core.Settings();
    // Below the TCP connection's own limit, so that the relay, not the
    // connection, decides.
    const std::uint64_t cutBytes = 4 * settings.sinkQueueBytes + settings.maxFrameBytes;
    if (Backlog(leg) + frame.size() > cutBytes)
        return Cut(leg, "byte-stream consumer cut: too far behind the others");
    if (!QueueStreamFrame(leg, frame))
        Cut(leg, "byte-stream consumer cut: its frame cannot be held");
}

void CRelayEndpoint::SetHeldBack(CRelayLeg& leg, bool hold, ChannelKey pacing)
{
    if (leg.heldBack == hold || (!leg.tcp && !leg.session))
        return;
    leg.heldBack = hold;
    if (hold) {
        Drop("byte-stream leg held back: its consumers are behind");
        m_pacing.insert(pacing);
        if (leg.tcp)
            leg.tcp->Hold();
        else
            leg.session->HoldBack(true);
        return;
    }
    if (leg.tcp) {
        leg.tcp->Resume();
    } else {
        // The next pass delivers what came meanwhile and acknowledges it.
        leg.session->HoldBack(false);
        m_busy.insert(leg.key);
    }
}

bool CRelayEndpoint::Pace(CChannel& channel)
{
    const ChannelKey key = KeyOf(channel.medium, channel.id);
    std::vector<CRelayLeg*> sinks;
    bool everySinkBehind = true;
    bool anySinkDrained = false;
    for (std::uint32_t k : channel.sinks) {
        auto it = m_legs.find(k);
        if (it == m_legs.end() || it->second->cut)
            continue;
        sinks.push_back(it->second.get());
        everySinkBehind = everySinkBehind && Behind(*it->second);
        anySinkDrained = anySinkDrained || Drained(*it->second);
    }
    everySinkBehind = everySinkBehind && !sinks.empty();
    bool held = false;
    auto source = m_legs.find(channel.source);
    CRelayLeg* src = source == m_legs.end() ? nullptr : source->second.get();
    if (src != nullptr) {
        const bool hold =
            src->heldBack ? !(Drained(*src) && (sinks.empty() || anySinkDrained)) : Behind(*src) || everySinkBehind;
        SetHeldBack(*src, hold, key);
        held = src->heldBack;
    }
    // Frames from the sinks go up to the source alone.
    const bool sourceBehind = src != nullptr && Behind(*src);
    const bool sourceDrained = src == nullptr || Drained(*src);
    for (CRelayLeg* sink : sinks) {
        const bool hold = sink->heldBack ? !(Drained(*sink) && sourceDrained) : Behind(*sink) || sourceBehind;
        SetHeldBack(*sink, hold, key);
        held = held || sink->heldBack;
    }
    return held;
}

bool CRelayEndpoint::PaceBoard(std::uint32_t channel)
{
    auto board = m_boards.find(channel);
    if (board == m_boards.end())
        return false;
    // Whatever a participant sends may go to every one of them: the store
    // relays it to the others and answers a request to the sender.
    std::vector<CRelayLeg*> parts;
    std::size_t behind = 0;
    std::size_t drained = 0;
    auto add = [&](std::uint32_t k) {
        auto it = m_legs.find(k);
        if (it == m_legs.end() || it->second->cut || (!it->second->tcp && !it->second->session))
            return;
        parts.push_back(it->second.get());
        behind += Behind(*it->second) ? 1 : 0;
        drained += Drained(*it->second) ? 1 : 0;
    };
    for (std::uint32_t k : board->second.sessions)
        add(k);
    if (board->second.cascade != 0)
        add(board->second.cascade);
    bool held = false;
    for (CRelayLeg* leg : parts) {
        const bool self = Behind(*leg);
        const bool othersBehind = parts.size() > 1 && behind - (self ? 1 : 0) == parts.size() - 1;
        const bool otherDrained = drained - (Drained(*leg) ? 1 : 0) > 0;
        const bool hold =
            leg->heldBack ? !(Drained(*leg) && (parts.size() == 1 || otherDrained)) : self || othersBehind;
        SetHeldBack(*leg, hold, KeyOf(kBoard, channel));
        held = held || leg->heldBack;
    }
    return held;
}

void CRelayEndpoint::PaceHeld()
{
    for (auto it = m_pacing.begin(); it != m_pacing.end();) {
        const auto medium = static_cast<std::uint8_t>(*it >> 32);
        const auto id = static_cast<std::uint32_t>(*it);
        CChannel* channel = medium == kBoard ? nullptr : FindChannel(medium, id);
        const bool held = medium == kBoard ? PaceBoard(id) : channel != nullptr && Pace(*channel);
        it = held ? std::next(it) : m_pacing.erase(it);
    }
}

void CRelayEndpoint::Cut(CRelayLeg& leg, const char* reason)
{
    if (leg.cut)
        return;
    leg.cut = true;
    Drop(reason);
    m_cuts.insert(leg.key);
}

void CRelayEndpoint::ApplyCuts()
{
    std::set<std::uint32_t> cuts;
    cuts.swap(m_cuts);
    for (std::uint32_t key : cuts)
        EndLeg(key);
}

void CRelayEndpoint::CutStalled(std::uint64_t now)
{
    for (auto& [key, leg] : m_legs) {
        const bool consumer =
            leg->role == ELegRole::Sink || leg->role == ELegRole::BoardSession || leg->role == ELegRole::BoardCascade;
        if (!consumer || !IsByteStream(leg->medium) || leg->cut)
            continue;
        const std::uint64_t taken = leg->tcp       ? leg->tcp->WrittenBytes()
                                    : leg->session ? leg->session->AcknowledgedBytes()
                                                   : 0;
        if (!Behind(*leg) || taken != leg->progress) {
            leg->progress = taken;
            leg->progressAt = now;
        } else if (now - leg->progressAt > m_core.Settings().stallMs) {
            Cut(*leg, "byte-stream consumer cut: it takes nothing");
        }
    }
}
