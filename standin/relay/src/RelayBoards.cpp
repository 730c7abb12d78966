// The endpoint's whiteboards: one store per channel id, created when the
// first session asks for it, its server sessions over UDP and TCP, and the
// cascade leg through which a store joins the store of another relay as
// one participant.
#include "RelayEndpoint.h"
#include "RelayWire.h"

using namespace relaywire;

// Returns null only when a new board would exceed the channel cap; an existing board is returned
// even at the cap. Callers must not keep the pointer past DropBoardSession, which can erase the
// board.
CRelayEndpoint::CBoard* CRelayEndpoint::BoardFor(std::uint32_t channel, const CSourceRelay& source)
{
    auto it = m_boards.find(channel);
    CBoard* board = it == m_boards.end() ? nullptr : &it->second;
    if (board == nullptr) {
        if (ChannelCount() >= m_core.Settings().maxChannelsPerEndpoint) {
            Drop("cap: channels per endpoint");
            return nullptr;
        }
        board = &m_boards[channel];
        CWbStoreLimits limits;
        limits.maxObjects = m_core.Settings().storeObjects;
        limits.maxBytes = m_core.Settings().storeBytes;
        // Both callbacks hold a bare this, so the store must not outlive the endpoint.
        // Participants are leg keys, which is how DeliverBlock finds the leg a block is meant for.
        board->store = std::make_unique<CWbStore>(
            m_core.Memory(), limits,
            [this](std::uint32_t participant, const std::string& block) { DeliverBlock(participant, block); },
            [this](const char* which) { Drop(std::string("cap: whiteboard store ") + which); });
    }
    // Tested on every call, not only at creation: a first session without a source leaves cascade
    // at 0, and a later one that names a source starts the leg. EndLeg also resets cascade to 0,
    // so a connect after a lost cascade can build a new one.
    if (!source.Empty() && board->cascade == 0) {
        CRelayLeg& leg = NewLeg(ELegRole::BoardCascade, kBoard, channel);
        leg.source = source;
        board->cascade = leg.key;
        SendCascadeConnect(leg);
    }
    return board;
}

void CRelayEndpoint::OnBoardDatagram(std::uint8_t command, const char* data, int len, std::uint32_t ip,
                                     std::uint16_t port)
{
    switch (command) {
    case kBoardConnect: {
        if (len != kBoardConnectLength)
            return Drop("connect of a wrong length");
        const std::uint32_t client = U32(data + 2);
        const std::uint32_t channel = U32(data + 6);
        const CSourceRelay source = CSourceRelay::Read(data + 10, true);
        CBoard* board = BoardFor(channel, source);
        if (board == nullptr)
            return;
        // A repeated connect with the same client id, address and port gets the key it already
        // has, so a lost acknowledgement costs no second session.
        for (std::uint32_t key : board->sessions) {
            CRelayLeg& s = *m_legs.at(key);
            if (!s.tcp && s.peerId == client && s.ip == ip && s.port == port) {
                s.lastHeard = CRelayCore::Now();
                return SendTwice(ip, port, Head(kBoard, kBoardConnectAck, client, key));
            }
        }
        if (BoardSessionCount() >= m_core.Settings().maxSessionsPerEndpoint)
            return Drop("cap: whiteboard sessions per endpoint");
        if (!RoomForSource(ELegRole::BoardSession, ip, port))
            return;
        CRelayLeg& leg = NewLeg(ELegRole::BoardSession, kBoard, channel);
        leg.peerId = client;
        leg.ip = ip;
        leg.port = port;
        // The session must exist before JoinBoard, because DeliverBlock discards blocks for a UDP
        // leg that has none.
        AttachSession(leg, Head(kBoard, kBoardServerData, client, leg.key));
        SendTwice(ip, port, Head(kBoard, kBoardConnectAck, client, leg.key));
        return JoinBoard(*board, leg);
    }
    case kBoardDisconnect:
    case kBoardKeepAlive:
    case kBoardClientData: {
        // Two command bytes and the four-byte leg key make 6; client data needs at least one byte
        // of payload, so 7 is its minimum.
        if (command == kBoardClientData ? len < 7 : len != 6)
            return Drop("whiteboard datagram of a wrong length");
        CRelayLeg* leg = Leg(U32(data + 2), ELegRole::BoardSession, kBoard, ip, port);
        if (leg == nullptr)
            return;
        leg->lastHeard = CRelayCore::Now();
        if (command == kBoardDisconnect)
            return DropBoardSession(leg->key);
        if (command == kBoardKeepAlive)
            return SendTo(ip, port, Head(kBoard, kBoardKeepAliveAck, leg->peerId, leg->key));
        leg->session->OnPacket(data + 6, len - 6, CRelayCore::Now());
        return Kick(*leg);
    }
    case kBoardConnectAck:
    case kBoardKeepAliveAck:
    case kBoardServerData: {
        // These come from the other relay: this side's key at 2 and that relay's id at 6, so the
        // payload starts at 10, while client data starts it at 6.
        if (command == kBoardServerData ? len < 10 : len != 10)
            return Drop("whiteboard datagram of a wrong length");
        auto it = m_legs.find(U32(data + 2));
        if (it == m_legs.end() || it->second->role != ELegRole::BoardCascade)
            return Drop("unknown id");
        CRelayLeg& leg = *it->second;
        const std::uint32_t server = U32(data + 6);
        if (!FromCascadePeer(leg, command == kBoardConnectAck, server, ip, port))
            return;
        leg.lastHeard = CRelayCore::Now();
        if (command == kBoardConnectAck) {
            // Acknowledgements are sent in pairs by SendTwice. The second stops here, since
            // attaching again would replace a session already in use and join the store twice.
            if (leg.answered)
                return;
            leg.answered = true;
            leg.peerId = server;
            leg.ip = ip;
            leg.port = port;
            AttachSession(leg, Head(kBoard, kBoardClientData, server));
            auto board = m_boards.find(leg.channel);
            if (board != m_boards.end())
                board->second.store->Join(leg.key);
            return;
        }
        if (command == kBoardServerData) {
            leg.session->OnPacket(data + 10, len - 10, CRelayCore::Now());
            Kick(leg);
        }
        return;
    }
    default:
        return Drop("unknown command");
    }
}

// The shared last step of UDP and TCP connects. The cascade leg joins the store without entering
// sessions, so it cannot keep a board alive by itself.
void CRelayEndpoint::JoinBoard(CBoard& board, CRelayLeg& leg)
{
    board.sessions.insert(leg.key);
    board.store->Join(leg.key);
    PaceBoard(leg.channel);
}

void CRelayEndpoint::DeliverBlock(std::uint32_t participant, const std::string& block)
{
    auto it = m_legs.find(participant);
    if (it == m_legs.end())
        return;
    CRelayLeg& leg = *it->second;
    // A block over TCP needs two bytes because OnTcpFrame ignores shorter board frames; over UDP
    // one byte is enough. A UDP leg without a session has nothing to carry the block.
    if (block.size() < (leg.tcp ? 2u : 1u) || (!leg.tcp && !leg.session))
        return;
    QueueToConsumer(leg, block);
}

void CRelayEndpoint::OnBlock(std::uint32_t key, const char* data, std::size_t len)
{
    auto leg = m_legs.find(key);
    if (leg == m_legs.end())
        return;
    const std::uint32_t channel = leg->second->channel;
    auto board = m_boards.find(channel);
    if (board == m_boards.end())
        return;
    board->second.store->OnBlock(key, data, len);
    PaceBoard(channel);
}

void CRelayEndpoint::DropBoardSession(std::uint32_t key)
{
    auto it = m_legs.find(key);
    if (it == m_legs.end())
        return;
    const std::uint32_t channel = it->second->channel;
    // The channel is read first because this call frees the leg. With the leg gone before Leave,
    // anything the store addresses to the leaver finds no leg in DeliverBlock.
    RemoveLeg(key);
    auto board = m_boards.find(channel);
    if (board == m_boards.end())
        return;
    board->second.store->Leave(key);
    board->second.sessions.erase(key);
    if (!board->second.sessions.empty())
        return;
    // The last session left: the board goes, and with it the cascade leg.
    auto cascade = m_legs.find(board->second.cascade);
    if (cascade != m_legs.end()) {
        // Before the answer the leg has no peer id or settled address to send to. The disconnect
        // goes out three times because the leg is removed at once and cannot repeat it later.
        if (cascade->second->answered)
            for (int i = 0; i < 3; ++i)
                SendTo(cascade->second->ip, cascade->second->port,
                       Head(kBoard, kBoardDisconnect, cascade->second->peerId));
        RemoveLeg(board->second.cascade);
    }
    m_boards.erase(board);
}

void CRelayEndpoint::BoardHousekeeping(std::uint64_t now, bool repeat)
{
    // Keys are copied because EndLeg erases from m_legs, and ending a last session removes the
    // cascade leg as well; the lookup below skips keys that went that way.
    std::vector<std::uint32_t> keys;
    for (const auto& [key, leg] : m_legs)
        if (leg->medium == kBoard)
            keys.push_back(key);
    for (std::uint32_t key : keys) {
        auto it = m_legs.find(key);
        if (it == m_legs.end())
            continue;
        CRelayLeg& leg = *it->second;
        if (Silent(leg, now)) {
            Drop("silent leg dropped");
            EndLeg(key);
            continue;
        }
        // Until it is answered the leg repeats its connect; afterwards it sends keep-alives, whose
        // answers renew lastHeard.
        if (repeat && leg.role == ELegRole::BoardCascade) {
            if (!leg.answered)
                SendCascadeConnect(leg);
            else
                SendTo(leg.ip, leg.port, Head(kBoard, kBoardKeepAlive, leg.peerId));
        }
    }
}

void CRelayEndpoint::OnTcpBoard(CFrameConnection& connection, std::uint32_t channel, const CSourceRelay& source)
{
    CBoard* board = BoardFor(channel, source);
    if (board == nullptr)
        return connection.CloseNow("cap");
    if (BoardSessionCount() >= m_core.Settings().maxSessionsPerEndpoint) {
        Drop("cap: whiteboard sessions per endpoint");
        return connection.CloseNow("cap");
    }
    if (!RoomForSource(ELegRole::BoardSession, connection.RemoteIp(), 0))
        return connection.CloseNow("cap");
    CRelayLeg& leg = NewLeg(ELegRole::BoardSession, kBoard, channel);
    leg.tcp = connection.shared_from_this();
    leg.ip = connection.RemoteIp();
    leg.port = connection.RemotePort();
    // This entry lets OnTcpFrame and OnTcpClosed find the leg by connection id. The handshake
    // answer below goes out before JoinBoard, so it precedes any block the store has for the
    // newcomer.
    m_tcpLegs[connection.Id()] = leg.key;
    std::string answer;
    PutU32(answer, channel);
    connection.AnswerHandshake(kTcpBoardClient, answer);
    JoinBoard(*board, leg);
}
