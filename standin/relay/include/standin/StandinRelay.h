#pragma once
// A stand-in media relay of the platform on loopback: the relay that the
// command server names in "MCU_ITEM". For each signed-in session it opens an
// endpoint, a UDP socket and a TCP listener on one port number, which serves
// every medium (audio, video, whiteboard, desktop, file) over both, answers
// the NAT query, and fetches channels from another relay when a receiver
// names one (a cascade). The endpoint is the token: a channel is served only
// to those who reach it at the endpoint where it was registered.
//
// It links none of the client's media, network or socket libraries: its
// datagram codec, reliable session and whiteboard store are its own, on
// Boost.Asio, and its timers run on Asio's steady clock, never on the base
// library's test clock.
//
// Threads: Start and Stop on the owner's thread; every other method may be
// called from any thread and waits for the relay's I/O thread to do its part.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standin/StandinLog.h"

struct CRelaySettings {
    // The relay's address; loopback only.
    std::string address = "127.0.0.1";
    // The relay asks a sender to send (audio, video) while any sink is
    // enabled, else not to, and keeps desktop and file senders alive, this
    // often; a cascaded relay repeats its own receiver state as often.
    std::uint32_t enableRepeatMs = 5000;
    // A sink, sender, whiteboard session or cascade leg silent this long is
    // dropped.
    std::uint32_t silenceMs = 180000;
    // A TCP connection that has not sent its first frame by then is closed.
    std::uint32_t firstFrameMs = 10000;
    // How often the relay looks at the times above.
    std::uint32_t housekeepingMs = 1000;

    // Caps; each hit is counted and logged once.
    std::uint32_t maxChannelsPerEndpoint = 256;   // streams and whiteboards
    std::uint32_t maxSinksPerEndpoint = 1024;     // sinks and cascade legs
    std::uint32_t maxSessionsPerEndpoint = 1024;  // whiteboard sessions
    // Sinks, and whiteboard sessions, one source address (other than the
    // set's relays) may have at one endpoint, so that one source cannot
    // take the endpoint's caps from the others.
    std::uint32_t maxLegsPerSource = 128;
    std::uint32_t reorderWindow = 256;  // packets held out of order per session
    std::uint32_t maxFrameBytes = 16u << 20;
    // Queued bytes per sink. A video sink past it drops to the next key
    // frame. Desktop, file and whiteboard streams are byte streams and lose
    // nothing: a leg whose every consumer is past it is not read until one
    // has drained to half (RelayPacing.cpp); a consumer that falls four
    // times this and a frame behind is cut.
    std::uint64_t sinkQueueBytes = 8u << 20;
    // A byte-stream consumer past its queue bytes that has taken nothing for
    // this long is cut, so that the source and the others go on.
    std::uint32_t stallMs = 30000;
    // Per whiteboard store: printed pages are about 2.8 MB each.
    std::uint32_t storeObjects = 100000;
    std::uint64_t storeBytes = 512ull << 20;
    // The longest TCP frame taken; a longer one closes the connection.
    std::uint32_t tcpFrameLength = (16u << 20) + 64;
    // The system's send buffer of each TCP connection, small, so that what a
    // slow reader has not taken waits in the relay's queues, where the caps
    // above count it, and not in megabytes of the system's (0: the
    // system's).
    std::uint32_t tcpSendBufferBytes = 128u << 10;
    // What the relay holds in all (queued frames, reassembly, stores): more
    // than one full store.
    std::uint64_t heldBytes = 1ull << 30;

    // Bandwidth tests on an endpoint's TCP port: their pace in bits per
    // second in either direction (0: as fast as the connection goes) and how
    // many run at once.
    std::uint64_t bandwidthPaceBitsPerSecond = 0;
    std::uint32_t maxBandwidthTestsPerEndpoint = 4;
    // The other relays of the set (dotted, loopback): besides its own
    // address the only ones a cascade fetches from, and whose endpoints may
    // send to this relay's without being a signed-in client.
    std::vector<std::string> cascadeRelays;
    // A source whose connects name more than this many channels not held
    // within unknownConnectWindowMs is guessing ids: everything it sends is
    // dropped for refuseMs.
    std::uint32_t unknownConnectsPerSource = 64;
    std::uint32_t unknownConnectWindowMs = 10000;
    std::uint32_t refuseMs = 30000;

    // Test control: answers every connect, also for channels it does not
    // hold, with ids of its own (a relay that clients must ignore).
    bool impostor = false;

    bool Validate(std::string& error) const;
};

// What a test does to one endpoint's datagrams in one direction; one seed
// gives one pattern.
struct CRelayImpairment {
    double loss = 0;
    double duplicate = 0;
    double reorder = 0;  // share held back 1 to 8 ms more
    std::uint32_t delayMs = 0;
    std::uint32_t seed = 1;
};

enum class ERelayForce { Enable, Disable, KeyFrame };

class CStandinRelay {
public:
    explicit CStandinRelay(CStandinLog* log = nullptr);
    ~CStandinRelay();
    CStandinRelay(const CStandinRelay&) = delete;
    CStandinRelay& operator=(const CStandinRelay&) = delete;

    bool Start(const CRelaySettings& settings, std::string& error);
    void Stop();
    bool IsRunning() const;
    const CRelaySettings& Settings() const;
    CStandinLog& Log();

    // Opens the endpoint of a session (key: the command server's session);
    // port 0 lets the system choose a number free for both UDP and TCP. The
    // port, or 0 when none could be opened. client is the address of the
    // session's command connection (host order): the endpoint's senders,
    // channels and whiteboard stores are made from there only, from the
    // port of the first datagram that came from it; receivers come from
    // there, from other signed-in clients and from the set's relays. 0 (an
    // endpoint of no session) checks no address.
    std::uint16_t OpenEndpoint(std::uint64_t key, std::uint32_t uid, std::uint16_t port = 0, std::uint32_t client = 0);
    // Closes it with its channels, sinks and whiteboard sessions at once.
    void CloseEndpoint(std::uint64_t key);
    std::uint16_t EndpointPort(std::uint64_t key);
    std::size_t EndpointCount();

    // Test controls.
    void SetImpairment(std::uint16_t port, bool inbound, const CRelayImpairment& impairment);
    // Everything that arrives is dropped unanswered.
    void SetSilent(bool silent);
    // Sends the sender of every channel of that id an enable, a disable or a
    // key-frame request.
    void Force(std::uint32_t channel, ERelayForce what);

    // Observation. Datagrams per medium, command and direction (out: sent by
    // the relay); drops and cap hits by reason.
    std::uint64_t Datagrams(std::uint8_t type, std::uint8_t command, bool out);
    std::uint64_t Dropped(const std::string& reason);
    std::size_t SinkCount(std::uint16_t port);
    std::size_t ChannelCount(std::uint16_t port);
    std::size_t BoardSessionCount(std::uint16_t port);
    // Objects in the store of a channel at an endpoint.
    std::size_t StoreObjects(std::uint16_t port, std::uint32_t channel);
    std::uint64_t HeldBytes();
    // Bandwidth-test bytes an endpoint has sent (downstream tests) or read
    // (upstream).
    std::uint64_t BandwidthBytes(std::uint16_t port, bool sent);
    std::uint64_t PeakHeldBytes();

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};
