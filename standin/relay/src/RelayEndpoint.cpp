/*
 * Runs one endpoint of the relay: a UDP socket and a TCP acceptor on the same port number, with
 * every peer held as a leg in m_legs under a random key. Datagrams pass through Dispatch, which
 * checks the source and picks a handler by command. TCP sockets go from OnAccepted through
 * OnFrameSocket to OnFirstFrame, which turns a connection into a leg; later frames reach it
 * through m_tcpLegs. PumpSessions and Housekeeping have to be called repeatedly from outside to
 * drive sessions and timeouts. A shared_ptr must own the endpoint before Open, and Close ends it.
 */
#include "RelayEndpoint.h"

#include <fcntl.h>

#include "RelayWire.h"

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using namespace relaywire;

// Reads three addresses at 0, 4 and 8 and, with withPort, a port at 12, so the caller must have
// checked for 14 bytes, or 12 without a port. A port of 0 makes FromCascadePeer expect this
// endpoint's own port number.
CSourceRelay CSourceRelay::Read(const char* p, bool withPort)
{
    CSourceRelay source;
    for (int i = 0; i < 3; ++i)
        source.ip[i] = U32(p + 4 * i);
    source.port = withPort ? U16(p + 12) : 0;
    return source;
}

CRelayEndpoint::CRelayEndpoint(CRelayCore& core, std::uint32_t uid, std::uint32_t client)
    : m_core(core), m_uid(uid), m_client(client)
{
}

CRelayEndpoint::~CRelayEndpoint()
{
    Close();
}

// Port 0 allows 32 attempts with a new system pick each time; a given port gets one. Returns false
// when none worked. Receive calls shared_from_this, so this cannot be called from a constructor.
bool CRelayEndpoint::Open(std::uint16_t port)
{
    const auto address = asio::ip::make_address_v4(m_core.Settings().address);
    // The system picks a UDP port; TCP then asks for the same number, which
    // another program may hold: then the next pick.
    const int attempts = port == 0 ? 32 : 1;
    for (int i = 0; i < attempts; ++i) {
        try {
            // Socket and acceptor stay in locals until both are bound. If the acceptor throws, the
            // socket is released with it and the members remain unset for the next attempt.
            auto socket = std::make_unique<udp::socket>(m_core.Io(), udp::endpoint(address, port));
            const std::uint16_t bound = socket->local_endpoint().port();
            auto acceptor = std::make_unique<CGuardedAcceptor>(m_core.Io(), tcp::endpoint(address, bound), "relay",
                                                               m_core.Log(), [weak = weak_from_this()](tcp::socket s) {
                                                                   if (auto self = weak.lock())
                                                                       self->OnAccepted(std::move(s));
                                                               });
            // Sends are made synchronously on the I/O thread. With a full send buffer they now
            // fail at once, and the datagram is lost instead of stalling every endpoint.
            socket->non_blocking(true);
            // Not inherited by programs that the servers' process starts.
            ::fcntl(socket->native_handle(), F_SETFD, FD_CLOEXEC);
            m_udp = std::move(socket);
            m_acceptor = std::move(acceptor);
            m_port = bound;
            m_core.Sources().AddEndpoint(m_client, m_port);
            m_acceptor->Start();
            Receive();
            return true;
        } catch (const boost::system::system_error&) {
            continue;
        }
    }
    return false;
}

// Can be called more than once; the destructor calls it too. An endpoint that is receiving needs
// an explicit Close, because the pending receive holds a shared_ptr to it and the destructor would
// not run before that is released.
void CRelayEndpoint::Close()
{
    if (m_closed)
        return;
    // Set before anything is torn down, because SendTo, Housekeeping and the socket handlers test
    // it and do nothing once the endpoint is closing.
    m_closed = true;
    if (m_port != 0)
        m_core.Sources().RemoveEndpoint(m_client, m_port);
    boost::system::error_code ec;
    if (m_udp)
        m_udp->close(ec);
    if (m_acceptor)
        m_acceptor->Close();
    if (m_bandwidth)
        m_bandwidth->Close();
    for (auto& [id, entry] : m_unvalidated)
        entry.first->CloseNow("the endpoint closed");
    for (auto& [key, leg] : m_legs)
        if (leg->tcp)
            leg->tcp->CloseNow("the endpoint closed");
    m_unvalidated.clear();
    m_tcpLegs.clear();
    m_busy.clear();
    m_pacing.clear();
    m_cuts.clear();
    m_boards.clear();  // before the legs: a store leaving tells nobody
    m_channels.clear();
    m_cascades.clear();
    m_legs.clear();
}

// Keeps one receive outstanding, since m_buffer and m_from are reused. Closing the socket
// completes it with operation_aborted, which ends the chain and releases the endpoint; after any
// other error the next receive is started.
void CRelayEndpoint::Receive()
{
    m_udp->async_receive_from(asio::buffer(m_buffer), m_from,
                              [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
                                  if (ec == asio::error::operation_aborted || self->m_closed)
                                      return;
                                  if (!ec && !self->m_core.Silent()) {
                                      const std::uint32_t ip = self->m_from.address().to_v4().to_uint();
                                      const std::uint16_t port = self->m_from.port();
                                      // Impair may deliver later, so it gets its own copy of the
                                      // bytes; Dispatch reads the buffer in place, before the next
                                      // receive can overwrite it.
                                      if (self->m_in.active)
                                          self->Impair(self->m_in, std::string(self->m_buffer.data(), n), ip, port,
                                                       true);
                                      else
                                          self->Dispatch(self->m_buffer.data(), static_cast<int>(n), ip, port);
                                  }
                                  self->Receive();
                              });
}

// Reseeding restarts the random sequence, so the same seed and the same traffic give the same
// losses. Settings that are all zero switch the impairment off.
void CRelayEndpoint::SetImpairment(bool inbound, const CRelayImpairment& impairment)
{
    CImpairState& state = inbound ? m_in : m_out;
    state.settings = impairment;
    state.random.seed(impairment.seed);
    state.active = impairment.loss > 0 || impairment.duplicate > 0 || impairment.reorder > 0 || impairment.delayMs > 0;
}

// Loss is decided once for the datagram, then each copy draws its own delay. With delayMs 20 a
// copy leaves after 20 ms, or after 21 to 28 ms when reorder strikes, so later datagrams can
// overtake it. A share of 0 draws no random number.
void CRelayEndpoint::Impair(CImpairState& state, std::string bytes, std::uint32_t ip, std::uint16_t port, bool inbound)
{
    auto chance = [&state](double share) {
        return share > 0 && std::uniform_real_distribution<double>(0, 1)(state.random) < share;
    };
    if (chance(state.settings.loss))
        return;
    const int copies = chance(state.settings.duplicate) ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        std::uint32_t delay = state.settings.delayMs;
        if (chance(state.settings.reorder))
            delay += std::uniform_int_distribution<std::uint32_t>(1, 8)(state.random);
        // Holds a weak pointer and a copy of the bytes, as the endpoint may be closed or gone when
        // the timer fires.
        auto deliver = [weak = weak_from_this(), bytes, ip, port, inbound] {
            auto self = weak.lock();
            if (!self || self->m_closed)
                return;
            if (inbound) {
                self->Dispatch(bytes.data(), static_cast<int>(bytes.size()), ip, port);
            } else {
                boost::system::error_code ec;
                self->m_udp->send_to(asio::buffer(bytes), udp::endpoint(asio::ip::address_v4(ip), port), 0, ec);
            }
        };
        if (delay == 0) {
            deliver();
            continue;
        }
        auto timer = std::make_shared<asio::steady_timer>(m_core.Io(), std::chrono::milliseconds(delay));
        // The handler captures the timer itself; otherwise the last reference would go at the end
        // of the loop pass and cancel the wait.
        timer->async_wait([timer, deliver](const boost::system::error_code& ec) {
            if (!ec)
                deliver();
        });
    }
}

// Silently ignores a closed endpoint, empty bytes and port 0, so callers need not test for them.
// Counting comes before the impairment, so a datagram that Impair loses still counts as sent. Send
// errors are ignored and amount to a lost datagram.
void CRelayEndpoint::SendTo(std::uint32_t ip, std::uint16_t port, std::string bytes)
{
    if (m_closed || bytes.empty() || port == 0)
        return;
    if (bytes.size() >= 2)
        m_core.Count(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]), true);
    if (m_out.active) {
        Impair(m_out, std::move(bytes), ip, port, false);
        return;
    }
    boost::system::error_code ec;
    m_udp->send_to(asio::buffer(bytes), udp::endpoint(asio::ip::address_v4(ip), port), 0, ec);
}

// The second copy covers the loss of one, so whatever is sent this way must be harmless when it
// arrives twice.
void CRelayEndpoint::SendTwice(std::uint32_t ip, std::uint16_t port, const std::string& bytes)
{
    SendTo(ip, port, bytes);
    SendTo(ip, port, bytes);
}

// The order matters: the NAT query is a single byte and is answered before the three-byte minimum
// and the refusal check. After that come the refusal, the address check for the command's side,
// and only then the handlers.
void CRelayEndpoint::Dispatch(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    if (len <= 0)
        return Drop("empty datagram");
    const auto type = static_cast<std::uint8_t>(data[0]);
    if (type == kNat) {
        // [7] -> [7][address][port]: where this datagram came from.
        if (len != 1)
            return Drop("NAT query of a wrong length");
        m_core.Count(kNat, 0, false);
        std::string answer(1, static_cast<char>(kNat));
        PutU32(answer, ip);
        PutU16(answer, port);
        boost::system::error_code ec;
        // Sent without SendTo, which would count the second byte as a command; here that byte
        // belongs to the address.
        if (m_out.active)
            Impair(m_out, answer, ip, port, false);
        else
            m_udp->send_to(asio::buffer(answer), udp::endpoint(asio::ip::address_v4(ip), port), 0, ec);
        return;
    }
    if (len < 3)
        return Drop("short datagram");
    const auto command = static_cast<std::uint8_t>(data[1]);
    m_core.Count(type, command, false);
    if (m_core.Sources().Refused(ip, port, CRelayCore::Now()))
        return Drop("datagram of a source refused for guessing channels");
    if (type == kBoard)
        return FromReceiverSide(ip, port) ? OnBoardDatagram(command, data, len, ip, port) : void();
    const CReceiverCodes* rc = ReceiverCodes(type);
    const CSenderCodes* sc = SenderCodes(type);
    if (rc == nullptr || sc == nullptr)
        return Drop("unknown media type");
    // Code 0 is the audio connect; in every other place it means "none".
    auto is = [command](std::uint8_t code) { return code != 0 && command == code; };
    // A channel's source is the endpoint's own client; its receivers may be
    // others.
    if (is(sc->reg) || is(sc->enableAck) || is(sc->disableAck) || is(sc->disconnect) || is(sc->data) ||
        is(sc->keepAliveAck)) {
        if (!FromClient(ip, port))
            return;
    } else if (!FromReceiverSide(ip, port)) {
        return;
    }
    // Compared directly and not through is(), which would reject the audio connect because its
    // code is 0.
    if (command == rc->connect)
        return OnConnect(type, data, len, ip, port);
    if (is(sc->reg)) {
        if (len != 10)
            return Drop("register of a wrong length");
        return OnRegister(type, U32(data + 2), U32(data + 6), ip, port);
    }
    if (is(sc->enableAck) || is(sc->disableAck) || is(sc->disconnect) || is(sc->data) || is(sc->keepAliveAck))
        return OnSenderDatagram(type, command, data, len, ip, port);
    if (is(rc->disconnect) || is(rc->up) || is(rc->keepAlive) || is(rc->enable) || is(rc->disable))
        return OnSinkDatagram(type, command, data, len, ip, port);
    if (is(rc->connectAck) || is(rc->data) || is(rc->keepAliveAck) || is(rc->enableAck) || is(rc->disableAck))
        return OnCascadeDatagram(type, command, data, len, ip, port);
    Drop("unknown command");
}

// Finds a UDP leg by the key the peer sent and requires role, medium, address and port to match,
// so knowing a key is not enough to speak for a leg. TCP legs never match. A failure is already
// counted when null is returned, so callers just return.
CRelayLeg* CRelayEndpoint::Leg(std::uint32_t key, ELegRole role, std::uint8_t medium, std::uint32_t ip,
                               std::uint16_t port)
{
    auto it = m_legs.find(key);
    if (it == m_legs.end() || it->second->role != role || it->second->medium != medium || it->second->tcp) {
        Drop("unknown id");
        return nullptr;
    }
    CRelayLeg& leg = *it->second;
    if (leg.ip != ip || leg.port != port) {
        Drop("datagram from another address");
        return nullptr;
    }
    return &leg;
}

// Redraws until the key is unused among this endpoint's legs. Keys are never 0, which leaves 0
// free to mean no leg, as in a board's cascade.
std::uint32_t CRelayEndpoint::NewKey()
{
    std::uint32_t key = 0;
    do
        key = m_core.NewId();
    while (m_legs.count(key));
    return key;
}

// Registers the leg before its address, peer and session are known; the caller fills those in.
// Each leg has its own allocation, so the returned reference stays valid while other legs come and
// go.
CRelayLeg& CRelayEndpoint::NewLeg(ELegRole role, std::uint8_t medium, std::uint32_t channel)
{
    auto leg = std::make_unique<CRelayLeg>();
    leg->key = NewKey();
    leg->role = role;
    leg->medium = medium;
    leg->channel = channel;
    // Starting from now gives a new leg the full silence period before Housekeeping may drop it.
    leg->lastHeard = CRelayCore::Now();
    leg->progressAt = leg->lastHeard;
    CRelayLeg& ref = *leg;
    m_legs.emplace(ref.key, std::move(leg));
    return ref;
}

// Gives a leg its UDP session and wires both directions: packets going out get the prefix and
// leave through SendTo, and frames coming in go to the board or the stream by role. The prefix is
// fixed here, so peerId must be known before the call, while the address is read anew for each
// packet.
void CRelayEndpoint::AttachSession(CRelayLeg& leg, std::string prefix)
{
    const std::uint32_t key = leg.key;
    CRelaySessionLimits limits;
    limits.reorderWindow = m_core.Settings().reorderWindow;
    limits.maxFrameBytes = m_core.Settings().maxFrameBytes;
    // The callbacks capture the key, not the leg, and look it up each time, so a call made after
    // the leg was removed does nothing.
    leg.session = std::make_unique<CRelaySession>(
        m_core.Memory(), limits,
        [this, key, prefix = std::move(prefix)](const char* data, int len) {
            auto it = m_legs.find(key);
            if (it == m_legs.end())
                return;
            std::string bytes = prefix;
            bytes.append(data, static_cast<std::size_t>(len));
            SendTo(it->second->ip, it->second->port, std::move(bytes));
        },
        [this, key](std::string frame) {
            auto it = m_legs.find(key);
            if (it == m_legs.end())
                return;
            if (it->second->role == ELegRole::BoardSession || it->second->role == ELegRole::BoardCascade)
                OnBlock(key, frame.data(), frame.size());
            else
                OnStreamFrameFromSession(key, std::move(frame));
        });
}

// Pumps at once instead of waiting for the next PumpSessions, and enters the leg in m_busy if work
// remains. TCP legs have no session and are left alone.
void CRelayEndpoint::Kick(CRelayLeg& leg)
{
    if (!leg.session)
        return;
    leg.session->Pump(CRelayCore::Now());
    if (leg.session->Busy())
        m_busy.insert(leg.key);
}

// Pumps only the legs in m_busy and drops those that are idle or gone. The result tells the caller
// whether work remains. The iterator is held across Pump, so nothing called from there may remove
// the current key from m_busy.
bool CRelayEndpoint::PumpSessions(std::uint64_t now)
{
    ApplyCuts();
    PaceHeld();
    for (auto it = m_busy.begin(); it != m_busy.end();) {
        auto leg = m_legs.find(*it);
        if (leg == m_legs.end() || !leg->second->session) {
            it = m_busy.erase(it);
            continue;
        }
        leg->second->session->Pump(now);
        if (leg->second->session->Busy())
            ++it;
        else
            it = m_busy.erase(it);
    }
    return !m_busy.empty();
}

// Removes only the leg and its connection. Board stores are not told, so a leg in use is normally
// ended through EndLeg, which does the work its role needs first.
void CRelayEndpoint::RemoveLeg(std::uint32_t key)
{
    auto it = m_legs.find(key);
    if (it == m_legs.end())
        return;
    if (it->second->tcp) {
        // Unlinked before CloseNow, so that the close notice finds no leg in OnTcpClosed and does
        // not end it a second time.
        m_tcpLegs.erase(it->second->tcp->Id());
        it->second->tcp->CloseNow("the leg ended");
    }
    m_busy.erase(key);
    m_legs.erase(it);
}

// Before the answer, only a connect acknowledgement counts, from one of the three named addresses
// and the expected port. With source port 0 on an endpoint at port 5000, it must come from port
// 5000. Once answered, address, port and peer id must all equal the stored ones.
bool CRelayEndpoint::FromCascadePeer(const CRelayLeg& leg, bool connectAnswer, std::uint32_t peerId, std::uint32_t ip,
                                     std::uint16_t port)
{
    if (leg.answered) {
        if (ip == leg.ip && port == leg.port && peerId == leg.peerId)
            return true;
    } else {
        const std::uint16_t expected = leg.source.port != 0 ? leg.source.port : m_port;
        // Unused address slots may be 0, so a sender address of 0 must not match them.
        const bool named = ip != 0 && (ip == leg.source.ip[0] || ip == leg.source.ip[1] || ip == leg.source.ip[2]);
        if (named && port == expected && connectAnswer)
            return true;
    }
    Drop("datagram from another address");
    return false;
}

// TCP legs are exempt because their close notice ends them. The limit is exclusive: with silenceMs
// 10000 a leg is dropped at 10001 ms. The difference is unsigned, so now must not be earlier than
// lastHeard.
bool CRelayEndpoint::Silent(const CRelayLeg& leg, std::uint64_t now) const
{
    return !leg.tcp && now - leg.lastHeard > m_core.Settings().silenceMs;
}

// Controls are one-byte TCP frames; for a UDP leg this does nothing.
void CRelayEndpoint::SendControl(CRelayLeg& leg, char control)
{
    if (leg.tcp)
        leg.tcp->SendFrame(&control, 1);
}

void CRelayEndpoint::Housekeeping(std::uint64_t now)
{
    if (m_closed)
        return;
    for (auto it = m_unvalidated.begin(); it != m_unvalidated.end();) {
        // Measured from the accept, so time spent in the bandwidth sorting counts towards the
        // limit for the first frame.
        if (now - it->second.second > m_core.Settings().firstFrameMs) {
            Drop("TCP connection without a first frame");
            it->second.first->CloseNow("no first frame");
            it = m_unvalidated.erase(it);
        } else {
            ++it;
        }
    }
    // One flag serves streams and boards, so both repeat in the same pass. With an interval of
    // 1000 ms, a last repeat at 0 and passes at 400, 800 and 1200, the next repeat comes at 1200.
    const bool repeat = now - m_lastRepeat >= m_core.Settings().enableRepeatMs;
    if (repeat)
        m_lastRepeat = now;
    StreamHousekeeping(now, repeat);
    BoardHousekeeping(now, repeat);
    CutStalled(now);
    ApplyCuts();
}

// Returning without moving the socket on closes it, because the parameter is destroyed. A m_client
// of 0 turns the address check off; a failed address lookup yields 0 and goes through the same
// test.
void CRelayEndpoint::OnAccepted(tcp::socket socket)
{
    if (m_closed)
        return;
    // TCP media comes from clients only: cascades are UDP.
    boost::system::error_code remoteError;
    const auto remote = socket.remote_endpoint(remoteError);
    const std::uint32_t ip = remoteError ? 0 : remote.address().to_v4().to_uint();
    if (m_client != 0 && ip != m_client && !m_core.Sources().IsClient(ip)) {
        Drop("connection from an address that is no signed-in client");
        return;
    }
    if (!m_bandwidth)
        m_bandwidth = std::make_unique<CRelayBandwidthTests>(m_core.Io(), m_core.Settings().bandwidthPaceBitsPerSecond,
                                                             m_core.Settings().maxBandwidthTestsPerEndpoint,
                                                             m_core.Settings().firstFrameMs);
    // Sockets come back through the callback, possibly after the endpoint has closed, hence the
    // weak pointer and the second m_closed test in OnFrameSocket.
    m_bandwidth->Sort(std::move(socket), CRelayCore::Now(),
                      [weak = weak_from_this()](tcp::socket s, std::uint64_t acceptedAt) {
                          if (auto self = weak.lock())
                              self->OnFrameSocket(std::move(s), acceptedAt);
                      });
}

void CRelayEndpoint::OnFrameSocket(tcp::socket socket, std::uint64_t acceptedAt)
{
    if (m_closed)
        return;
    // A setting of 0 leaves the system's own buffer size in place, and a failure to set it is
    // ignored.
    if (const std::uint32_t bytes = m_core.Settings().tcpSendBufferBytes; bytes > 0) {
        boost::system::error_code ec;
        socket.set_option(tcp::socket::send_buffer_size(static_cast<int>(bytes)), ec);
    }
    const std::uint64_t id = m_core.NewConnectionId();
    auto connection =
        std::make_shared<CFrameConnection>(std::move(socket), m_core, id, m_core.Limits(), m_core.Script());
    // The route and the m_unvalidated entry must exist before Start; without them the first frame
    // would find no owner or be ignored.
    m_core.Route(id, weak_from_this());
    m_unvalidated[id] = {connection, acceptedAt};
    connection->Start();
}

// Accepts a connection's first frame once: its entry leaves m_unvalidated here, so a second call
// returns at once. Each type has an exact length, checked before the source is read, and the
// handler then makes the leg.
void CRelayEndpoint::OnFirstFrame(CFrameConnection& connection, std::uint32_t type, const std::string& data)
{
    auto it = m_unvalidated.find(connection.Id());
    if (it == m_unvalidated.end())
        return;
    // Erasing the entry may drop the last other reference, so this one keeps the connection alive
    // until the handler has stored it in a leg or closed it.
    const std::shared_ptr<CFrameConnection> keep = it->second.first;
    m_unvalidated.erase(it);
    if (m_core.Silent()) {
        connection.CloseNow("silent");
        return;
    }
    auto refuse = [&](const char* why) {
        Drop(why);
        connection.CloseNow(why);
    };
    if (data.size() < 4)
        return refuse("TCP first frame of a wrong length");
    const std::uint32_t channel = U32(data.data());
    CSourceRelay source;
    auto readSource = [&](bool withPort) { source = CSourceRelay::Read(data.data() + 4, withPort); };
    switch (type) {
    case kTcpAudioSender:
    case kTcpVideoSender:
    case kTcpDesktopSender:
    case kTcpFileSender: {
        if (data.size() != 4)
            return refuse("TCP first frame of a wrong length");
        const std::uint8_t medium = type == kTcpAudioSender     ? kAudio
                                    : type == kTcpVideoSender   ? kVideo
                                    : type == kTcpDesktopSender ? kDesktop
                                                                : kFile;
        return OnTcpSender(connection, medium, type, channel);
    }
    case kTcpAudioReceiver:
    case kTcpVideoReceiver:
        // Four bytes of channel and 14 of source make 18; the last four of the 22 are not read
        // here.
        if (data.size() != 22)
            return refuse("TCP first frame of a wrong length");
        readSource(true);
        return OnTcpReceiver(connection, type == kTcpAudioReceiver ? kAudio : kVideo, type, channel, source);
    case kTcpDesktopReceiver:
        if (data.size() != 18)
            return refuse("TCP first frame of a wrong length");
        readSource(true);
        return OnTcpReceiver(connection, kDesktop, type, channel, source);
    case kTcpFileReceiver:
        // The file receiver's source carries no port, so 4 and 12 bytes make 16 and source.port
        // stays 0.
        if (data.size() != 16)
            return refuse("TCP first frame of a wrong length");
        readSource(false);
        return OnTcpReceiver(connection, kFile, type, channel, source);
    case kTcpBoardClient:
        if (data.size() != 18)
            return refuse("TCP first frame of a wrong length");
        readSource(true);
        return OnTcpBoard(connection, channel, source);
    default:
        return refuse("TCP first frame of an unknown type");
    }
}

// Goes from connection id to leg key to leg, and ignores the frame if either step fails. Board
// frames go to the same OnBlock as those from UDP sessions; under two bytes they are ignored.
void CRelayEndpoint::OnTcpFrame(CFrameConnection& connection, const char* data, std::uint32_t len)
{
    auto it = m_tcpLegs.find(connection.Id());
    if (it == m_tcpLegs.end() || m_core.Silent())
        return;
    auto leg = m_legs.find(it->second);
    if (leg == m_legs.end())
        return;
    if (leg->second->role == ELegRole::BoardSession) {
        if (len >= 2)
            OnBlock(leg->second->key, data, len);
        return;
    }
    OnTcpStreamFrame(*leg->second, data, len);
}

// Covers both stages of a connection: before the first frame only the m_unvalidated entry exists,
// afterwards the leg has to be ended too.
void CRelayEndpoint::OnTcpClosed(CFrameConnection& connection)
{
    m_unvalidated.erase(connection.Id());
    auto it = m_tcpLegs.find(connection.Id());
    if (it == m_tcpLegs.end())
        return;
    const std::uint32_t key = it->second;
    m_tcpLegs.erase(it);
    auto leg = m_legs.find(key);
    if (leg == m_legs.end())
        return;
    // With tcp empty, RemoveLeg does not try to close the connection again.
    leg->second->tcp.reset();  // closed already
    EndLeg(key);
}

// The way to end a leg whose role the caller does not know. An unknown key is ignored, so ending a
// leg twice does no harm.
void CRelayEndpoint::EndLeg(std::uint32_t key)
{
    auto it = m_legs.find(key);
    if (it == m_legs.end())
        return;
    switch (it->second->role) {
    case ELegRole::Sender:
    case ELegRole::Cascade:
        return DropSource(key);
    case ELegRole::Sink:
        return DropSink(key);
    case ELegRole::BoardSession:
        return DropBoardSession(key);
    case ELegRole::BoardCascade: {
        auto board = m_boards.find(it->second->channel);
        if (board != m_boards.end()) {
            board->second.store->Leave(key);
            // The board and its sessions stay. With cascade back at 0, the next connect that names
            // a source makes BoardFor start a new leg.
            board->second.cascade = 0;
        }
        return RemoveLeg(key);
    }
    }
}

// Looks among connections still waiting for a first frame, then among legs. It only closes; the
// map entries are left for OnTcpClosed to remove.
void CRelayEndpoint::CloseConnection(std::uint64_t connection)
{
    auto pending = m_unvalidated.find(connection);
    if (pending != m_unvalidated.end())
        return pending->second.first->CloseNow("over the budget");
    auto it = m_tcpLegs.find(connection);
    if (it == m_tcpLegs.end())
        return;
    auto leg = m_legs.find(it->second);
    if (leg != m_legs.end() && leg->second->tcp)
        leg->second->tcp->CloseNow("over the budget");
}

std::size_t CRelayEndpoint::SinkCount() const
{
    std::size_t n = 0;
    for (const auto& [key, leg] : m_legs)
        n += leg->role == ELegRole::Sink ? 1 : 0;
    return n;
}

// Counted from the legs each time, so there is no separate total to keep in step. UDP and TCP
// sessions share the cap; cascade legs are not included.
std::size_t CRelayEndpoint::BoardSessionCount() const
{
    std::size_t n = 0;
    for (const auto& [key, leg] : m_legs)
        n += leg->role == ELegRole::BoardSession ? 1 : 0;
    return n;
}

// A result of 0 means either no board for the channel or an empty store.
std::size_t CRelayEndpoint::StoreObjects(std::uint32_t channel) const
{
    auto it = m_boards.find(channel);
    return it == m_boards.end() ? 0 : it->second.store->ObjectCount();
}
