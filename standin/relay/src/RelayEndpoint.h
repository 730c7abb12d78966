#pragma once
// One endpoint of the relay: the UDP socket and TCP listener of one signed-in
// session, on one port number, with the channels registered there, their
// sinks, the whiteboard stores and the legs that fetch channels from other
// relays. Everything that reaches the endpoint is read here; a channel is
// never served at another endpoint, and every datagram for a sink, sender or
// session is taken only from the address and port it was made for.
//
// A leg is one remote end of the relay: a sender (the source of a channel),
// a sink (a receiver of one), a cascade leg (this relay as the receiver of a
// channel at another relay's endpoint), a whiteboard session, over UDP or
// TCP. Frames flow down from a channel's source to its sinks and up from the
// sinks to the source.
//
// Threads: the relay's I/O thread only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "GuardedAcceptor.h"
#include "RelayBandwidthTest.h"
#include "RelayCore.h"
#include "RelaySession.h"
#include "WbStore.h"

enum class ELegRole { Sender, Sink, Cascade, BoardSession, BoardCascade };

struct CSourceRelay {
    std::array<std::uint32_t, 3> ip{};
    std::uint16_t port = 0;
    bool Empty() const { return ip[0] == 0 && ip[1] == 0 && ip[2] == 0; }
    bool operator<(const CSourceRelay& o) const { return std::tie(ip, port) < std::tie(o.ip, o.port); }
    bool operator==(const CSourceRelay& o) const = default;
    // The source relay fields at p: three addresses, then the port when the
    // form has one.
    static CSourceRelay Read(const char* p, bool withPort);
};

struct CRelayLeg {
    std::uint32_t key = 0;  // the relay's id: sender id, sink id, server session
                            // id, cascade receiver id
    ELegRole role = ELegRole::Sink;
    std::uint8_t medium = 0;
    std::uint32_t channel = 0;
    // UDP: the peer's address; TCP: the connection.
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::shared_ptr<CFrameConnection> tcp;
    // The peer's id: sender token, receiver id, client session id; a cascade
    // leg's sink id at the other relay, once answered.
    std::uint32_t peerId = 0;
    bool answered = false;  // a cascade leg: the other relay took it
    bool enabled = false;   // a sink: enabled by its receiver; a source: what the
                            // relay last asked for
    bool waitKey = false;   // a video sink dropping to the next key frame
    // Byte streams: not read until those it feeds have drained; to be cut
    // (it gets nothing more meanwhile); what it had taken when last seen to
    // take something, and since when.
    bool heldBack = false;
    bool cut = false;
    std::uint64_t progress = 0;
    std::uint64_t progressAt = 0;
    std::uint64_t lastHeard = 0;
    std::unique_ptr<CRelaySession> session;
    CSourceRelay source;  // a cascade leg: where the channel lives
};

class CRelayEndpoint : public std::enable_shared_from_this<CRelayEndpoint> {
public:
    // client: the address of the session's command connection (0: none).
    CRelayEndpoint(CRelayCore& core, std::uint32_t uid, std::uint32_t client = 0);
    ~CRelayEndpoint();

    // Binds UDP and TCP on one port number (0: one the system picks and both
    // can have); false when it cannot.
    bool Open(std::uint16_t port);
    void Close();
    std::uint16_t Port() const { return m_port; }

    void SetImpairment(bool inbound, const CRelayImpairment& impairment);
    void Force(std::uint32_t channel, ERelayForce what);
    // Senders' enable state, keep-alives, silence and TCP first-frame limits.
    void Housekeeping(std::uint64_t now);
    // Sending passes of every session with something to send; true while any
    // still has.
    bool PumpSessions(std::uint64_t now);

    std::size_t SinkCount() const;
    std::size_t ChannelCount() const { return m_channels.size() + m_boards.size(); }
    std::size_t BoardSessionCount() const;
    std::size_t StoreObjects(std::uint32_t channel) const;

    // TCP, from the core.
    // A bandwidth test is told apart here; every other connection goes on
    // to OnFrameSocket.
    void OnAccepted(boost::asio::ip::tcp::socket socket);
    void OnFrameSocket(boost::asio::ip::tcp::socket socket, std::uint64_t acceptedAt);
    std::uint64_t BandwidthBytes(bool sent) const { return m_bandwidth ? m_bandwidth->Bytes(sent) : 0; }
    void OnFirstFrame(CFrameConnection& connection, std::uint32_t type, const std::string& data);
    void OnTcpFrame(CFrameConnection& connection, const char* data, std::uint32_t len);
    void OnTcpClosed(CFrameConnection& connection);
    void CloseConnection(std::uint64_t connection);

private:
    struct CChannel {
        std::uint32_t id = 0;
        std::uint8_t medium = 0;
        std::uint32_t source = 0;  // the sender or cascade leg, 0 while none
        std::set<std::uint32_t> sinks;
    };
    struct CBoard {
        std::unique_ptr<CWbStore> store;
        std::uint32_t cascade = 0;
        std::set<std::uint32_t> sessions;
    };
    struct CImpairState {
        CRelayImpairment settings;
        std::mt19937 random;
        bool active = false;
    };
    using ChannelKey = std::uint64_t;
    static ChannelKey KeyOf(std::uint8_t medium, std::uint32_t channel)
    {
        return (std::uint64_t(medium) << 32) | channel;
    }

    // UDP plumbing (RelayEndpoint.cpp).
    void Receive();
    void Impair(CImpairState& state, std::string bytes, std::uint32_t ip, std::uint16_t port, bool inbound);
    void Dispatch(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // The endpoint's own client: its address, at the port of the first
    // datagram taken from it (RelayAdmission.cpp).
    bool FromClient(std::uint32_t ip, std::uint16_t port);
    // A datagram of a receiver, a whiteboard participant or a cascade: from
    // the client, another signed-in client or an endpoint of the set's
    // relays.
    bool FromReceiverSide(std::uint32_t ip, std::uint16_t port);
    // Whether a source may have one more sink or whiteboard session here.
    bool RoomForSource(ELegRole role, std::uint32_t ip, std::uint16_t port);
    void SendTo(std::uint32_t ip, std::uint16_t port, std::string bytes);
    void SendTwice(std::uint32_t ip, std::uint16_t port, const std::string& bytes);
    void Drop(const std::string& reason) { m_core.Drop(reason); }
    CRelayLeg* Leg(std::uint32_t key, ELegRole role, std::uint8_t medium, std::uint32_t ip, std::uint16_t port);
    CRelayLeg& NewLeg(ELegRole role, std::uint8_t medium, std::uint32_t channel);
    std::uint32_t NewKey();
    void AttachSession(CRelayLeg& leg, std::string prefix);
    void Kick(CRelayLeg& leg);
    void RemoveLeg(std::uint32_t key);
    // Ends a leg as its role asks: a source leaves its channel, a sink or a
    // whiteboard participant its channel or store, with what goes with them.
    void EndLeg(std::uint32_t key);
    bool Silent(const CRelayLeg& leg, std::uint64_t now) const;
    // Whether a datagram of the relay a cascade leg fetches from is taken:
    // before the answer only the connect answer from an address of the
    // source set at its port, afterwards only from where that came, naming
    // the id it gave.
    bool FromCascadePeer(const CRelayLeg& leg, bool connectAnswer, std::uint32_t peerId, std::uint32_t ip,
                         std::uint16_t port);
    void SendControl(CRelayLeg& leg, char control);

    // Streams: audio, video, desktop and file (RelayStreams.cpp).
    void OnRegister(std::uint8_t medium, std::uint32_t channel, std::uint32_t token, std::uint32_t ip,
                    std::uint16_t port);
    void OnSenderDatagram(std::uint8_t medium, std::uint8_t command, const char* data, int len, std::uint32_t ip,
                          std::uint16_t port);
    void OnConnect(std::uint8_t medium, const char* data, int len, std::uint32_t ip, std::uint16_t port);
    void OnSinkDatagram(std::uint8_t medium, std::uint8_t command, const char* data, int len, std::uint32_t ip,
                        std::uint16_t port);
    void OnCascadeDatagram(std::uint8_t medium, std::uint8_t command, const char* data, int len, std::uint32_t ip,
                           std::uint16_t port);
    CChannel* FindChannel(std::uint8_t medium, std::uint32_t channel);
    // The channel, fetched through a cascade leg when it is not held here and
    // the connect names where it lives; null when neither.
    CChannel* ChannelFor(std::uint8_t medium, std::uint32_t channel, const CSourceRelay& source);
    CChannel* NewChannel(std::uint8_t medium, std::uint32_t channel);
    CRelayLeg* NewSink(CChannel& channel, std::uint32_t receiver, std::uint32_t ip, std::uint16_t port);
    void SinkEnabled(CRelayLeg& sink, bool enabled);
    void Down(CChannel& channel, const std::string& frame);
    void DownTo(CRelayLeg& sink, const std::string& frame);
    // from: the sink that sent it (null for the relay's own key-frame
    // request).
    void Up(CChannel& channel, const std::string& frame, CRelayLeg* from);
    void UpdateEnable(CChannel& channel, bool repeat);
    void AskSource(CRelayLeg& source, bool enable);
    void RequestKeyFrame(CChannel& channel);
    void SendCascadeConnect(CRelayLeg& leg);
    void DropSink(std::uint32_t key);
    void DropSource(std::uint32_t key);
    void StreamHousekeeping(std::uint64_t now, bool repeat);
    void OnStreamFrameFromSession(std::uint32_t key, std::string frame);
    void OnTcpSender(CFrameConnection& connection, std::uint8_t medium, std::uint32_t type, std::uint32_t channel);
    void OnTcpReceiver(CFrameConnection& connection, std::uint8_t medium, std::uint32_t type, std::uint32_t channel,
                       const CSourceRelay& source);
    void OnTcpStreamFrame(CRelayLeg& leg, const char* data, std::uint32_t len);

    // Byte streams: desktop, file and whiteboard (RelayPacing.cpp).
    static bool IsByteStream(std::uint8_t medium);
    std::uint64_t Backlog(const CRelayLeg& leg) const;
    bool Behind(const CRelayLeg& leg) const;
    bool Drained(const CRelayLeg& leg) const;
    // Queues a frame on a consumer: false when the relay cannot hold it.
    bool QueueStreamFrame(CRelayLeg& leg, const std::string& frame);
    // The same for a sink or a whiteboard participant, which is cut instead
    // when it falls too far behind or the frame cannot be held.
    void QueueToConsumer(CRelayLeg& leg, const std::string& frame);
    // Holds back or reads again the legs of a channel or whiteboard by their
    // consumers' backlogs; true while any is held back.
    bool Pace(CChannel& channel);
    bool PaceBoard(std::uint32_t channel);
    void SetHeldBack(CRelayLeg& leg, bool hold, ChannelKey pacing);
    void PaceHeld();
    // A cut is carried out on the next pass, never inside the fan-out or the
    // session delivery that found it.
    void Cut(CRelayLeg& leg, const char* reason);
    void ApplyCuts();
    void CutStalled(std::uint64_t now);

    // Whiteboards (RelayBoards.cpp).
    void OnBoardDatagram(std::uint8_t command, const char* data, int len, std::uint32_t ip, std::uint16_t port);
    CBoard* BoardFor(std::uint32_t channel, const CSourceRelay& source);
    void JoinBoard(CBoard& board, CRelayLeg& leg);
    void DeliverBlock(std::uint32_t participant, const std::string& block);
    void OnBlock(std::uint32_t key, const char* data, std::size_t len);
    void DropBoardSession(std::uint32_t key);
    void BoardHousekeeping(std::uint64_t now, bool repeat);
    void OnTcpBoard(CFrameConnection& connection, std::uint32_t channel, const CSourceRelay& source);

    CRelayCore& m_core;
    std::uint32_t m_uid;
    std::uint32_t m_client = 0;
    std::uint16_t m_clientPort = 0;
    std::uint16_t m_port = 0;
    bool m_closed = false;
    std::unique_ptr<boost::asio::ip::udp::socket> m_udp;
    std::unique_ptr<CGuardedAcceptor> m_acceptor;
    std::array<char, 65536> m_buffer{};
    boost::asio::ip::udp::endpoint m_from;
    CImpairState m_in;
    CImpairState m_out;

    std::map<std::uint32_t, std::unique_ptr<CRelayLeg>> m_legs;
    std::map<ChannelKey, CChannel> m_channels;
    std::map<std::uint32_t, CBoard> m_boards;
    // Cascade legs by channel and the relay they fetch from.
    std::map<std::tuple<std::uint8_t, std::uint32_t, CSourceRelay>, std::uint32_t> m_cascades;
    std::set<std::uint32_t> m_busy;  // legs whose session has something to send
    // TCP connections without a first frame yet, with the time of accept.
    std::map<std::uint64_t, std::pair<std::shared_ptr<CFrameConnection>, std::uint64_t>> m_unvalidated;
    std::map<std::uint64_t, std::uint32_t> m_tcpLegs;  // connection id -> leg
    std::set<ChannelKey> m_pacing;                     // channels and boards with a leg held back
    std::set<std::uint32_t> m_cuts;                    // legs to cut on the next pass
    std::uint64_t m_lastRepeat = 0;
    std::unique_ptr<CRelayBandwidthTests> m_bandwidth;
};
