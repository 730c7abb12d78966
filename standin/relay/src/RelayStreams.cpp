// The endpoint's streams: audio, video, desktop and file channels, their
// senders and sinks, and the cascade legs that fetch a channel from another
// relay's endpoint.
#include "RelayEndpoint.h"
#include "RelayWire.h"

using namespace relaywire;

namespace {

std::string U32Bytes(std::uint32_t v)
{
    std::string out;
    PutU32(out, v);
    return out;
}

bool IsKeyFrame(const std::string& frame)
{
    // The first byte of a video frame is its key flag: anything but 0 marks a frame a receiver can
    // start from.
    return !frame.empty() && frame[0] != 0;
}

}  // namespace

CRelayEndpoint::CChannel* CRelayEndpoint::FindChannel(std::uint8_t medium, std::uint32_t channel)
{
    auto it = m_channels.find(KeyOf(medium, channel));
    return it == m_channels.end() ? nullptr : &it->second;
}

CRelayEndpoint::CChannel* CRelayEndpoint::NewChannel(std::uint8_t medium, std::uint32_t channel)
{
    // The cap is checked before operator[] creates the entry, so a refusal leaves no empty channel
    // behind. Callers look the channel up first.
    if (ChannelCount() >= m_core.Settings().maxChannelsPerEndpoint) {
        Drop("cap: channels per endpoint");
        return nullptr;
    }
    CChannel& c = m_channels[KeyOf(medium, channel)];
    c.id = channel;
    c.medium = medium;
    return &c;
}

// Finds the channel a receiver asks for, or sets up a cascade to fetch it. Without a source relay
// there is nowhere to fetch it from, so an unheld channel gives null. A new cascade returns its
// channel before the other relay has answered, so sinks can join while the connect is still under
// way.
CRelayEndpoint::CChannel* CRelayEndpoint::ChannelFor(std::uint8_t medium, std::uint32_t channel,
                                                     const CSourceRelay& source)
{
    if (CChannel* c = FindChannel(medium, channel))
        return c;
    if (m_core.Settings().impostor)
        return NewChannel(medium, channel);
    if (source.Empty())
        return nullptr;
    const auto cascadeKey = std::make_tuple(medium, channel, source);
    if (m_cascades.count(cascadeKey))
        return FindChannel(medium, channel);
    // Cascades share the cap with sinks: at a cap of 10, eight sinks and two cascades leave no
    // room for another of either.
    if (SinkCount() + m_cascades.size() >= m_core.Settings().maxSinksPerEndpoint) {
        Drop("cap: sinks per endpoint");
        return nullptr;
    }
    CChannel* c = NewChannel(medium, channel);
    if (c == nullptr)
        return nullptr;
    CRelayLeg& leg = NewLeg(ELegRole::Cascade, medium, channel);
    leg.source = source;
    // The leg's key is kept in two places, as the channel's source and in m_cascades. DropSink and
    // DropSource clear both, otherwise a later connect would take the cascade for one still
    // running.
    c->source = leg.key;
    m_cascades[cascadeKey] = leg.key;
    // A lost connect is made up for by StreamHousekeeping, which sends it again until the leg is
    // answered.
    SendCascadeConnect(leg);
    return c;
}

void CRelayEndpoint::SendCascadeConnect(CRelayLeg& leg)
{
    // This relay as a receiver of the channel where it lives: the connect of
    // a receiver talking to that relay directly, source relay fields zero.
    // A file connect names no port: relays of one set share port numbers.
    std::string bytes;
    std::uint16_t port = leg.source.port != 0 ? leg.source.port : m_port;
    if (leg.medium == kBoard) {
        bytes = Head(kBoard, kBoardConnect, leg.key, leg.channel);
        bytes.append(14, '\0');
    } else {
        const CReceiverCodes* rc = ReceiverCodes(leg.medium);
        bytes = Head(leg.medium, rc->connect, leg.key, leg.channel);
        bytes.append(12, '\0');
        if (rc->connectHasPort)
            bytes.append(2, '\0');
        if (rc->connectHasUser)
            PutU32(bytes, m_uid);
    }
    // Only to the set's relays: a connect naming any other address would
    // have the relay send where a client tells it.
    std::set<std::uint32_t> sent;
    // The same connect goes to each distinct nonzero address of the source relay. The first
    // accepted connectAck then fixes the address and port the leg talks to.
    for (std::uint32_t ip : leg.source.ip) {
        if (ip == 0 || !sent.insert(ip).second)
            continue;
        if (m_core.Sources().IsRelay(ip))
            SendTo(ip, port, bytes);
        else
            Drop("cascade to an address that is no relay of the set");
    }
}

// Makes the sender the channel's source, or answers a repeated register. The answer carries the
// leg's key, which the sender must put into its later datagrams because OnSenderDatagram finds the
// leg by it.
void CRelayEndpoint::OnRegister(std::uint8_t medium, std::uint32_t channel, std::uint32_t token, std::uint32_t ip,
                                std::uint16_t port)
{
    const CSenderCodes* sc = SenderCodes(medium);
    CChannel* c = FindChannel(medium, channel);
    if (c != nullptr && c->source != 0) {
        CRelayLeg& owner = *m_legs.at(c->source);
        // A channel belongs to the source and token of its first register.
        if (owner.role != ELegRole::Sender || owner.tcp || owner.ip != ip || owner.port != port ||
            owner.peerId != token)
            return Drop("register of a channel another sender holds");
        // The same sender asks again, perhaps because the answer was lost: it gets the same key
        // and no second leg.
        owner.lastHeard = CRelayCore::Now();
        std::string answer = Head(medium, sc->regAck, token, owner.key);
        PutU32(answer, 0);
        return SendTo(ip, port, answer);
    }
    // The channel may exist without a source when DropSource left its sinks waiting. The new
    // sender then serves those sinks at once.
    if (c == nullptr && (c = NewChannel(medium, channel)) == nullptr)
        return;
    CRelayLeg& leg = NewLeg(ELegRole::Sender, medium, channel);
    leg.ip = ip;
    leg.port = port;
    leg.peerId = token;
    // Audio runs without a session: its packets pass straight through, neither acknowledged nor
    // sent again.
    if (medium != kAudio)
        AttachSession(leg, Head(medium, sc->down, token));
    c->source = leg.key;
    std::string answer = Head(medium, sc->regAck, token, leg.key);
    PutU32(answer, 0);
    SendTo(ip, port, answer);
    // The sender hears from the relay at once what it is to do.
    if (medium == kAudio || medium == kVideo) {
        // The repeat flag forces a message even if nothing changed. With no enabled sink yet, the
        // sender is told to disable.
        UpdateEnable(*c, true);
    } else {
        SendTo(ip, port, Head(medium, sc->keepAlive, token));
    }
}

void CRelayEndpoint::OnSenderDatagram(std::uint8_t medium, std::uint8_t command, const char* data, int len,
                                      std::uint32_t ip, std::uint16_t port)
{
    const CSenderCodes* sc = SenderCodes(medium);
    const bool isData = command == sc->data;
    // The head takes 6 bytes: data needs at least one byte behind it, any other command is the
    // head alone.
    if (isData ? len < 7 : len != 6)
        return Drop("sender datagram of a wrong length");
    CRelayLeg* leg = Leg(U32(data + 2), ELegRole::Sender, medium, ip, port);
    if (leg == nullptr)
        return;
    leg->lastHeard = CRelayCore::Now();
    if (command == sc->disconnect)
        return DropSource(leg->key);
    // Any other command, such as a keep-alive, has done its work by refreshing lastHeard.
    if (!isData)
        return;
    if (medium == kAudio) {
        CChannel* c = FindChannel(medium, leg->channel);
        // Audio of two bytes or less is not passed on: a datagram of 8 bytes ends here, one of 9
        // goes down.
        if (c != nullptr && len - 6 > 2)
            Down(*c, std::string(data + 6, static_cast<std::size_t>(len - 6)));
        return;
    }
    leg->session->OnPacket(data + 6, len - 6, CRelayCore::Now());
    Kick(*leg);
}

// Joins a receiver to a channel as a sink and answers with the sink's key, which the receiver's
// later datagrams must carry. The channel may be one held here or one that ChannelFor starts to
// fetch from the source relay named in the packet.
void CRelayEndpoint::OnConnect(std::uint8_t medium, const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    const CReceiverCodes* rc = ReceiverCodes(medium);
    if (len != rc->connectLength)
        return Drop("connect of a wrong length");
    const std::uint32_t receiver = U32(data + 2);
    const CSourceRelay source = CSourceRelay::Read(data + 10, rc->connectHasPort);
    CChannel* c = ChannelFor(medium, U32(data + 6), source);
    if (c == nullptr) {
        // A direct connect for an id nobody registered here is a guess; a
        // cascade that could not be set up is not.
        if (source.Empty() && m_core.Sources().UnknownConnect(ip, port, CRelayCore::Now()))
            Drop("a source refused for guessing channels");
        return Drop("connect for a channel not held here");
    }
    for (std::uint32_t key : c->sinks) {
        CRelayLeg& sink = *m_legs.at(key);
        // Receiver id, address and port together tell a repeated connect from a new receiver. A
        // repeat gets its old key, so a lost answer costs no second place under the cap.
        if (!sink.tcp && sink.peerId == receiver && sink.ip == ip && sink.port == port) {
            sink.lastHeard = CRelayCore::Now();
            return SendTwice(ip, port, Head(medium, rc->connectAck, receiver, sink.key));
        }
    }
    if (CRelayLeg* sink = NewSink(*c, receiver, ip, port))
        SendTwice(ip, port, Head(medium, rc->connectAck, receiver, sink->key));
}

CRelayLeg* CRelayEndpoint::NewSink(CChannel& channel, std::uint32_t receiver, std::uint32_t ip, std::uint16_t port)
{
    if (SinkCount() + m_cascades.size() >= m_core.Settings().maxSinksPerEndpoint) {
        Drop("cap: sinks per endpoint");
        return nullptr;
    }
    // Both limits are checked before NewLeg, so a refused receiver leaves no leg to clean up.
    if (!RoomForSource(ELegRole::Sink, ip, port))
        return nullptr;
    CRelayLeg& sink = NewLeg(ELegRole::Sink, channel.medium, channel.id);
    sink.peerId = receiver;
    sink.ip = ip;
    sink.port = port;
    // Port 0 is how OnTcpReceiver asks for a sink without a session; it sets the connection and
    // the real port afterwards.
    if (channel.medium != kAudio && port != 0)
        AttachSession(sink, Head(channel.medium, ReceiverCodes(channel.medium)->data, receiver, sink.key));
    channel.sinks.insert(sink.key);
    return &sink;
}

void CRelayEndpoint::OnSinkDatagram(std::uint8_t medium, std::uint8_t command, const char* data, int len,
                                    std::uint32_t ip, std::uint16_t port)
{
    const CReceiverCodes* rc = ReceiverCodes(medium);
    const bool isData = command == rc->up;
    if (isData ? len < 7 : len != 6)
        return Drop("receiver datagram of a wrong length");
    CRelayLeg* sink = Leg(U32(data + 2), ELegRole::Sink, medium, ip, port);
    if (sink == nullptr)
        return;
    sink->lastHeard = CRelayCore::Now();
    if (command == rc->disconnect)
        return DropSink(sink->key);
    if (isData) {
        sink->session->OnPacket(data + 6, len - 6, CRelayCore::Now());
        return Kick(*sink);
    }
    if (command == rc->keepAlive)
        return SendTwice(ip, port, Head(medium, rc->keepAliveAck, sink->peerId, sink->key));
    // Only enable and disable are expected here; whatever is not enable is handled as disable.
    const bool enable = command == rc->enable;
    SendTo(ip, port, Head(medium, enable ? rc->enableAck : rc->disableAck, sink->peerId, sink->key));
    SinkEnabled(*sink, enable);
}

void CRelayEndpoint::SinkEnabled(CRelayLeg& sink, bool enabled)
{
    // Must be worked out before the flag is overwritten. A receiver that repeats its enable then
    // causes no further key frame request.
    const bool turnedOn = enabled && !sink.enabled;
    sink.enabled = enabled;
    CChannel* c = FindChannel(sink.medium, sink.channel);
    if (c == nullptr)
        return;
    // The source hears of it only when the combined wish of the sinks changes, for instance when
    // the first one turns on or the last one turns off.
    UpdateEnable(*c, false);
    // A receiver that starts watching needs a picture to start from.
    if (turnedOn && sink.medium == kVideo) {
        // Clearing waitKey lets the frames already flowing reach the sink until the requested key
        // frame comes.
        sink.waitKey = false;
        RequestKeyFrame(*c);
    }
}

// Handles what the other relay sends to a cascade leg, where this relay is the receiver. The
// 10-byte head carries two ids: this leg's key at offset 2 and the other relay's sink id at offset
// 6.
void CRelayEndpoint::OnCascadeDatagram(std::uint8_t medium, std::uint8_t command, const char* data, int len,
                                       std::uint32_t ip, std::uint16_t port)
{
    const CReceiverCodes* rc = ReceiverCodes(medium);
    const bool isData = command == rc->data;
    if (isData ? len < 10 : len != 10)
        return Drop("relay datagram of a wrong length");
    auto it = m_legs.find(U32(data + 2));
    if (it == m_legs.end() || it->second->role != ELegRole::Cascade || it->second->medium != medium)
        return Drop("unknown id");
    CRelayLeg& leg = *it->second;
    const std::uint32_t sinkId = U32(data + 6);
    // Whether the packet is a connectAck matters to the check, since the first one comes before
    // the leg has learned its peer's address and id.
    if (!FromCascadePeer(leg, command == rc->connectAck, sinkId, ip, port))
        return;
    leg.lastHeard = CRelayCore::Now();
    CChannel* c = FindChannel(medium, leg.channel);
    if (command == rc->connectAck) {
        // Connects are answered with two copies, so a second connectAck is normal. Acting on it
        // would attach a new session in the middle of the stream.
        if (leg.answered)
            return;
        leg.answered = true;
        // The other relay knows this leg by its own sink id, so that id goes into every head sent
        // up from here on.
        leg.peerId = sinkId;
        leg.ip = ip;
        leg.port = port;
        if (medium != kAudio)
            AttachSession(leg, Head(medium, rc->up, sinkId));
        // Sinks may have enabled the channel while the connect was under way; AskSource could not
        // send their wish then, so it is sent now. Media without an enable command get a first
        // keep-alive instead.
        if (c != nullptr && rc->enable != 0)
            UpdateEnable(*c, true);
        else if (rc->keepAlive != 0)
            SendTo(ip, port, Head(medium, rc->keepAlive, sinkId));
        return;
    }
    if (!isData)
        return;
    if (medium == kAudio) {
        if (c != nullptr && len - 10 > 2)
            Down(*c, std::string(data + 10, static_cast<std::size_t>(len - 10)));
        return;
    }
    leg.session->OnPacket(data + 10, len - 10, CRelayCore::Now());
    Kick(leg);
}

// Takes a whole frame that a leg's session has put together. The leg's role gives the direction: a
// sink's frame goes up to the source, a frame from a sender or cascade goes down to the sinks.
void CRelayEndpoint::OnStreamFrameFromSession(std::uint32_t key, std::string frame)
{
    CRelayLeg& leg = *m_legs.at(key);
    CChannel* c = FindChannel(leg.medium, leg.channel);
    if (c == nullptr)
        return;
    if (leg.role == ELegRole::Sink) {
        if (leg.medium == kVideo) {
            // A single 0 byte is a video sink's request for a key frame; other video frames from a
            // sink are ignored.
            if (frame.size() == 1 && frame[0] == 0)
                RequestKeyFrame(*c);
        } else if (frame.size() >= (leg.medium == kDesktop ? 2u : 1u)) {
            Up(*c, frame, &leg);
        }
        return;
    }
    if (frame.size() >= 2)
        Down(*c, frame);
}

void CRelayEndpoint::Down(CChannel& channel, const std::string& frame)
{
    // The keys are copied and each is looked up again, so the loop holds even when delivery to one
    // sink removes legs from the channel.
    const std::vector<std::uint32_t> sinks(channel.sinks.begin(), channel.sinks.end());
    for (std::uint32_t key : sinks) {
        auto it = m_legs.find(key);
        if (it != m_legs.end())
            DownTo(*it->second, frame);
    }
    if (IsByteStream(channel.medium))
        Pace(channel);
}

// Delivers one frame to one sink by the rules of its medium. Audio is sent at once and never
// queued in a session, video may lose whole frames up to the next key frame, and the other media
// go through QueueToConsumer.
void CRelayEndpoint::DownTo(CRelayLeg& sink, const std::string& frame)
{
    const std::uint8_t medium = sink.medium;
    if ((medium == kAudio || medium == kVideo) && !sink.enabled)
        return;
    if (medium == kAudio) {
        if (frame.size() <= 2)
            return;
        if (sink.tcp)
            return sink.tcp->SendFrame(frame.data(), static_cast<std::uint32_t>(frame.size()));
        // The head takes 10 of the datagram's bytes. Sinks on TCP have returned above, so the
        // limit holds for datagrams only.
        if (frame.size() > static_cast<std::size_t>(kMaxAudioDatagram - 10))
            return Drop("audio packet too long for a sink");
        return SendTo(sink.ip, sink.port, Head(kAudio, 2, sink.peerId, sink.key) + frame);
    }
    if (frame.size() < 2)
        return;
    if (medium != kVideo)
        return QueueToConsumer(sink, frame);
    const bool key = IsKeyFrame(frame);
    // After a loss, frames that build on earlier ones are useless to the sink, so they are dropped
    // until a key frame ends the wait.
    if (sink.waitKey) {
        if (!key)
            return Drop("video frame dropped to the next key frame");
        sink.waitKey = false;
    }
    const std::uint64_t cap = m_core.Settings().sinkQueueBytes;
    const std::uint64_t queued = sink.tcp ? sink.tcp->QueuedBytes() : sink.session->QueuedBytes();
    // With a cap of 1000000 bytes and 900000 queued, a frame of 150000 is over and one of 100000
    // still fits.
    if (queued + frame.size() > cap) {
        Drop("cap: queued bytes per sink");
        // A video sink that cannot keep up starts again at a key frame.
        if (sink.session)
            sink.session->ClearQueue();
        // Once the session's unstarted frames are gone, a key frame can be queued right away as
        // the new start. A TCP sink's queue is not cleared here, so even a key frame is dropped
        // and the sink waits for a later one.
        if (!key || sink.tcp) {
            sink.waitKey = true;
            return;
        }
    }
    if (sink.tcp)
        return sink.tcp->SendFrame(frame.data(), static_cast<std::uint32_t>(frame.size()));
    if (!sink.session->QueueFrame(frame))
        return Drop("frame the relay cannot hold");
    Kick(sink);
}

// Passes a sink's frame to the channel's source. from is the sink it came from, or null for the
// relay's own key frame request, in which case there is no one to cut.
void CRelayEndpoint::Up(CChannel& channel, const std::string& frame, CRelayLeg* from)
{
    auto it = m_legs.find(channel.source);
    if (it == m_legs.end())
        return;
    CRelayLeg& source = *it->second;
    // A TCP source can take frames at once. Any other needs its session, and a cascade needs the
    // other relay's answer first.
    if (!source.tcp && (!source.session || (source.role == ELegRole::Cascade && !source.answered)))
        return Drop("frame up before the source relay answered");
    if (!QueueStreamFrame(source, frame)) {
        // No hole in what the sink sends: the sink goes instead.
        if (from != nullptr && IsByteStream(channel.medium))
            Cut(*from, "byte-stream consumer cut: its frame cannot be held");
        return Drop("frame the relay cannot hold");
    }
    if (IsByteStream(channel.medium))
        Pace(channel);
}

void CRelayEndpoint::RequestKeyFrame(CChannel& channel)
{
    auto it = m_legs.find(channel.source);
    if (it == m_legs.end())
        return;
    if (it->second->tcp)
        return SendControl(*it->second, kTcpKeyFrameRequest);
    // Over a session the request is a frame of one 0 byte, the same one OnStreamFrameFromSession
    // understands from a sink. A cascade thus carries it on to the relay that holds the sender.
    Up(channel, std::string(1, '\0'), nullptr);
}

// Tells the source whether anyone wants the stream: one enabled sink is enough, and no sinks at
// all means disable. Without repeat, only a change is sent.
void CRelayEndpoint::UpdateEnable(CChannel& channel, bool repeat)
{
    if (channel.medium != kAudio && channel.medium != kVideo)
        return;
    auto it = m_legs.find(channel.source);
    if (it == m_legs.end())
        return;
    bool want = false;
    for (std::uint32_t key : channel.sinks)
        want = want || m_legs.at(key)->enabled;
    if (want != it->second->enabled || repeat)
        AskSource(*it->second, want);
}

void CRelayEndpoint::AskSource(CRelayLeg& source, bool enable)
{
    // Recorded even if a cascade has not answered and nothing can be sent yet; its connectAck
    // later has the wish worked out again and sent.
    source.enabled = enable;
    const std::uint8_t medium = source.medium;
    if (source.tcp) {
        const bool audio = medium == kAudio;
        return SendControl(source, enable ? (audio ? kTcpAudioEnable : kTcpVideoEnable)
                                          : (audio ? kTcpAudioDisable : kTcpVideoDisable));
    }
    if (source.role == ELegRole::Cascade) {
        if (!source.answered)
            return;
        const CReceiverCodes* rc = ReceiverCodes(medium);
        return SendTwice(source.ip, source.port, Head(medium, enable ? rc->enable : rc->disable, source.peerId));
    }
    const CSenderCodes* sc = SenderCodes(medium);
    if (enable) {
        std::string bytes = Head(medium, sc->enable, source.peerId);
        PutU32(bytes, 1);
        SendTo(source.ip, source.port, bytes);
    } else {
        SendTo(source.ip, source.port, Head(medium, sc->disable, source.peerId));
    }
}

// Orders the sources of a channel id directly, whatever the sinks want. An enable or disable given
// here does not last: the next repeating UpdateEnable goes back to what the sinks ask for.
void CRelayEndpoint::Force(std::uint32_t channel, ERelayForce what)
{
    // The same id can be in use in several media at once, since channels are keyed by both.
    for (std::uint8_t medium : {kAudio, kVideo, kDesktop, kFile}) {
        CChannel* c = FindChannel(medium, channel);
        if (c == nullptr)
            continue;
        auto it = m_legs.find(c->source);
        if (it == m_legs.end())
            continue;
        if (what == ERelayForce::KeyFrame) {
            if (medium == kVideo)
                RequestKeyFrame(*c);
        } else if (medium == kAudio || medium == kVideo) {
            AskSource(*it->second, what == ERelayForce::Enable);
        }
    }
}

// Removes a sink and whatever existed only for it: the cascade that fetched the channel, and the
// channel itself once it has neither sinks nor source. A channel with a local sender stays even
// with no sinks.
void CRelayEndpoint::DropSink(std::uint32_t key)
{
    auto it = m_legs.find(key);
    if (it == m_legs.end())
        return;
    // Copied because the leg is gone after RemoveLeg, while the channel still has to be found.
    const std::uint8_t medium = it->second->medium;
    const std::uint32_t id = it->second->channel;
    RemoveLeg(key);
    auto ch = m_channels.find(KeyOf(medium, id));
    if (ch == m_channels.end())
        return;
    CChannel& c = ch->second;
    c.sinks.erase(key);
    UpdateEnable(c, false);
    if (!c.sinks.empty())
        return;
    auto src = m_legs.find(c.source);
    if (src != m_legs.end() && src->second->role == ELegRole::Cascade) {
        // Nobody here wants the channel any more: leave the other relay.
        CRelayLeg& leg = *src->second;
        if (leg.answered) {
            // Sent three times, since a single datagram may be lost and the leg is removed right
            // after, leaving nothing to send it again.
            const std::string bye = Head(medium, ReceiverCodes(medium)->disconnect, leg.peerId);
            for (int i = 0; i < 3; ++i)
                SendTo(leg.ip, leg.port, bye);
        }
        // Needs leg.source, so it has to come before RemoveLeg ends the leg.
        m_cascades.erase(std::make_tuple(medium, id, leg.source));
        RemoveLeg(leg.key);
        c.source = 0;
    }
    if (c.source == 0)
        m_channels.erase(ch);
}

// Removes a sender or cascade but keeps the channel while it has sinks, so that a sender
// registering later finds them still joined.
void CRelayEndpoint::DropSource(std::uint32_t key)
{
    auto it = m_legs.find(key);
    if (it == m_legs.end())
        return;
    const std::uint8_t medium = it->second->medium;
    const std::uint32_t id = it->second->channel;
    if (it->second->role == ELegRole::Cascade)
        m_cascades.erase(std::make_tuple(medium, id, it->second->source));
    RemoveLeg(key);
    auto ch = m_channels.find(KeyOf(medium, id));
    // If the channel already has another source, that one must not be cleared.
    if (ch == m_channels.end() || ch->second.source != key)
        return;
    ch->second.source = 0;
    if (ch->second.sinks.empty())
        m_channels.erase(ch);
}

// Ends silent stream legs on each pass and, when repeat is set, renews what the other ends need to
// hear: unanswered connects, keep-alives and the enable state.
void CRelayEndpoint::StreamHousekeeping(std::uint64_t now, bool repeat)
{
    std::vector<std::uint32_t> keys;
    for (const auto& [key, leg] : m_legs)
        keys.push_back(key);
    for (std::uint32_t key : keys) {
        // Ending one leg can take others with it, as when the last sink's cascade goes too, so
        // each copied key is looked up again.
        auto it = m_legs.find(key);
        if (it == m_legs.end())
            continue;
        CRelayLeg& leg = *it->second;
        if (leg.medium == kBoard)
            continue;
        if (Silent(leg, now)) {
            Drop("silent leg dropped");
            EndLeg(key);
            continue;
        }
        if (!repeat)
            continue;
        if (leg.role == ELegRole::Cascade) {
            const CReceiverCodes* rc = ReceiverCodes(leg.medium);
            if (!leg.answered)
                SendCascadeConnect(leg);
            else if (rc->keepAlive != 0)
                SendTo(leg.ip, leg.port, Head(leg.medium, rc->keepAlive, leg.peerId));
        } else if (leg.role == ELegRole::Sender && !leg.tcp && (leg.medium == kDesktop || leg.medium == kFile)) {
            SendTo(leg.ip, leg.port, Head(leg.medium, SenderCodes(leg.medium)->keepAlive, leg.peerId));
        }
    }
    if (repeat)
        for (auto& [k, c] : m_channels)
            UpdateEnable(c, true);
}

void CRelayEndpoint::OnTcpSender(CFrameConnection& connection, std::uint8_t medium, std::uint32_t type,
                                 std::uint32_t channel)
{
    const bool answersId = type == kTcpDesktopSender || type == kTcpFileSender;
    // An endpoint whose m_client is 0 checks no address.
    if (m_client != 0 && connection.RemoteIp() != m_client) {
        Drop("sender connection from another address than the endpoint's client");
        return connection.CloseNow("not the endpoint's client");
    }
    CChannel* c = FindChannel(medium, channel);
    if (c != nullptr && c->source != 0) {
        Drop("register of a channel another sender holds");
        // Desktop and file senders learn their id from the answer, so 0 tells them of the refusal,
        // and the connection closes only after that is written. Audio and video senders are simply
        // closed.
        if (answersId) {
            connection.AnswerHandshake(type, U32Bytes(0));
            connection.CloseAfterWrites();
        } else {
            connection.CloseNow("channel held by another sender");
        }
        return;
    }
    if (c == nullptr && (c = NewChannel(medium, channel)) == nullptr)
        return connection.CloseNow("cap");
    CRelayLeg& leg = NewLeg(ELegRole::Sender, medium, channel);
    leg.tcp = std::static_pointer_cast<CFrameConnection>(connection.shared_from_this());
    leg.ip = connection.RemoteIp();
    leg.port = connection.RemotePort();
    m_tcpLegs[connection.Id()] = leg.key;
    c->source = leg.key;
    // Desktop and file senders get the leg's key, the others their own channel id back.
    connection.AnswerHandshake(type, U32Bytes(answersId ? leg.key : channel));
    UpdateEnable(*c, true);
}

// Joins a TCP connection to a channel as a sink, starting a cascade if the channel lives on
// another relay. Unlike OnConnect it does not look for an existing sink: each connection gets its
// own.
void CRelayEndpoint::OnTcpReceiver(CFrameConnection& connection, std::uint8_t medium, std::uint32_t type,
                                   std::uint32_t channel, const CSourceRelay& source)
{
    CChannel* c = ChannelFor(medium, channel, source);
    if (c == nullptr) {
        Drop("connect for a channel not held here");
        return connection.CloseNow("unknown channel");
    }
    CRelayLeg* sink = NewSink(*c, 0, connection.RemoteIp(), 0);
    if (sink == nullptr)
        return connection.CloseNow("cap");
    sink->tcp = std::static_pointer_cast<CFrameConnection>(connection.shared_from_this());
    // The real port is filled in only now, as NewSink was given 0 to keep it from attaching a
    // session.
    sink->port = connection.RemotePort();
    m_tcpLegs[connection.Id()] = sink->key;
    std::string answer = U32Bytes(channel);
    // Audio and video receivers get 8 bytes, the channel and then the sink's key; the others get
    // the channel alone.
    if (type == kTcpAudioReceiver || type == kTcpVideoReceiver)
        PutU32(answer, sink->key);
    connection.AnswerHandshake(type, answer);
}

// Sorts a frame from a TCP leg: a sender's goes down to the sinks, an audio or video receiver's is
// a one-byte control, and other receivers' frames go up to the source.
void CRelayEndpoint::OnTcpStreamFrame(CRelayLeg& leg, const char* data, std::uint32_t len)
{
    leg.lastHeard = CRelayCore::Now();
    CChannel* c = FindChannel(leg.medium, leg.channel);
    if (c == nullptr)
        return;
    if (leg.role == ELegRole::Sender) {
        // A one-byte 0 from a sender is its keep-alive. A byte stream's frame
        // over the limit cannot pass whole to every sink: the sender goes.
        if (IsByteStream(leg.medium) && len > m_core.Settings().maxFrameBytes) {
            Drop("byte-stream frame over the frame limit");
            return leg.tcp->CloseNow("frame over the limit");
        }
        // The least that counts as content is 3 bytes for audio and 2 for the rest, in line with
        // the checks in DownTo.
        if (len >= (leg.medium == kAudio ? 3u : 2u))
            Down(*c, std::string(data, len));
        return;
    }
    if (leg.medium == kAudio || leg.medium == kVideo) {
        if (len != 1)
            return;
        // Each control byte is accepted only on its own medium; any other value is ignored.
        const char control = data[0];
        if (leg.medium == kAudio && (control == kTcpAudioEnable || control == kTcpAudioDisable))
            SinkEnabled(leg, control == kTcpAudioEnable);
        else if (leg.medium == kVideo && (control == kTcpVideoEnable || control == kTcpVideoDisable))
            SinkEnabled(leg, control == kTcpVideoEnable);
        else if (leg.medium == kVideo && control == kTcpKeyFrameRequest)
            RequestKeyFrame(*c);
        return;
    }
    if (len >= 2)
        Up(*c, std::string(data, len), &leg);
}
