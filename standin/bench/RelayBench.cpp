// The stand-in media relay's throughput on loopback, each figure beside a
// peer measured in the same run:
// - audio packets per second from one sender to one sink, against a raw
//   UDP echo on an Asio socket of the same kind on its own thread (the
//   relay must reach at least half its rate);
// - the same with 32 sinks on the sender's channel;
// - video frames per second through both legs, with the client's reliable
//   session at the sender and at the receiver;
// - the relay's peak memory under a flood, against its cap.
// Every exchange keeps a bounded number of packets in flight, so that no
// socket buffer overflows and both sides are measured the same way.
// Prints the figures; exits 1 when a figure misses its limit.
#include <utility>

#include <boost/asio.hpp>
#include <cstdio>
#include <thread>

#include "../tests/RelayClientLeg.h"
#include "standin/StandinHarness.h"

using namespace relaytest;

namespace {

constexpr int kPackets = 40000;
constexpr int kWindow = 32;
constexpr std::uint32_t kChannel = 0xBE7C4;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Sends kPackets through send, keeping at most kWindow ahead of what
// arrives on every receiver; packets per second delivered to each.
template <typename Send>
double Windowed(Send send, const std::vector<CUdpPeer*>& receivers)
{
    std::vector<int> got(receivers.size(), 0);
    int sent = 0;
    const auto start = std::chrono::steady_clock::now();
    auto progress = start;
    while (*std::min_element(got.begin(), got.end()) < kPackets) {
        const int slowest = *std::min_element(got.begin(), got.end());
        while (sent < kPackets && sent - slowest < kWindow)
            send(sent++);
        bool idle = true;
        for (std::size_t i = 0; i < receivers.size(); ++i)
            while (receivers[i]->Receive(0)) {
                ++got[i];
                idle = false;
            }
        if (!idle)
            progress = std::chrono::steady_clock::now();
        if (Seconds(start) > 60)
            return 0;
        // A lost datagram leaves the window short: after a pause without
        // arrivals, its place is sent again.
        if (idle && Seconds(progress) > 0.2) {
            sent = std::min(sent, slowest);
            progress = std::chrono::steady_clock::now();
        }
    }
    return kPackets / Seconds(start);
}

double EchoRate()
{
    boost::asio::io_context io;
    boost::asio::ip::udp::socket echo(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
    std::array<char, 2048> buffer{};
    boost::asio::ip::udp::endpoint from;
    std::function<void()> loop = [&] {
        echo.async_receive_from(boost::asio::buffer(buffer), from,
                                [&](const boost::system::error_code& ec, std::size_t n) {
                                    if (ec)
                                        return;
                                    boost::system::error_code ignored;
                                    echo.send_to(boost::asio::buffer(buffer.data(), n), from, 0, ignored);
                                    loop();
                                });
    };
    loop();
    std::thread thread([&] { io.run(); });
    CUdpPeer client;
    const std::uint16_t port = echo.local_endpoint().port();
    const std::string packet = Dg(0, 25, {1}, std::string(60, 'a'));
    const double rate = Windowed([&](int) { client.Send(port, packet); }, {&client});
    io.stop();
    thread.join();
    return rate;
}

// One audio sender and n enabled sinks on an endpoint; packets per second
// delivered to each sink.
double RelayRate(std::uint16_t port, int sinks)
{
    CUdpPeer sender;
    sender.Send(port, Dg(0, 18, {kChannel + static_cast<std::uint32_t>(sinks), 1}));
    auto reg = sender.WaitFor(Dg(0, 19, {1}));
    if (!reg)
        return 0;
    const std::uint32_t id = ReadBe32(reg->bytes, 6);
    std::vector<std::unique_ptr<CUdpPeer>> peers;
    std::vector<CUdpPeer*> receivers;
    for (int i = 0; i < sinks; ++i) {
        auto r = std::make_unique<CUdpPeer>();
        r->Send(port, Dg(0, 0, {static_cast<std::uint32_t>(i + 1), kChannel + static_cast<std::uint32_t>(sinks)},
                         std::string(18, '\0')));
        auto ack = r->WaitFor(Dg(0, 1));
        if (!ack)
            return 0;
        r->Send(port, Dg(0, 4, {ReadBe32(ack->bytes, 6)}));
        r->WaitFor(Dg(0, 5));
        r->Drain(20);
        receivers.push_back(r.get());
        peers.push_back(std::move(r));
    }
    const std::string head = Dg(0, 25, {id});
    const std::string body(54, 'a');
    return Windowed([&](int) { sender.Send(port, head + body); }, receivers);
}

double VideoRate(std::uint16_t port)
{
    CClientLeg sender(port, "127.0.0.1", std::string(), 34, 6);
    sender.peer.Send(port, Dg(1, 27, {kChannel, 9}));
    auto reg = sender.peer.WaitFor(Dg(1, 28, {9}));
    if (!reg)
        return 0;
    sender.SetPrefix(Dg(1, 33, {ReadBe32(reg->bytes, 6)}));
    CClientLeg receiver(port, "127.0.0.1", std::string(), 15, 10);
    receiver.peer.Send(port, Dg(1, 9, {5, kChannel}, std::string(18, '\0')));
    auto ack = receiver.peer.WaitFor(Dg(1, 10, {5}));
    if (!ack)
        return 0;
    const std::uint32_t sink = ReadBe32(ack->bytes, 6);
    receiver.SetPrefix(Dg(1, 16, {sink}));
    receiver.peer.Send(port, Dg(1, 11, {sink}));
    constexpr int kFrames = 1500;
    std::string frame(4000, 'v');
    frame[0] = '\0';
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i)
        sender.Queue(frame);
    if (!Pump(
            {&sender, &receiver}, [&] { return receiver.frames.size() >= kFrames; }, 120000))
        return 0;
    return kFrames / Seconds(start);
}

std::uint64_t FloodPeak()
{
    CHarnessRelays caps;
    caps.relay.heldBytes = 24u << 20;
    caps.relay.storeBytes = 8u << 20;
    caps.relay.maxFrameBytes = 4u << 20;
    CStandinHarness harness(CStandinHarness::TestSettings(), caps);
    if (!harness.Start())
        return ~0ull;
    const std::uint16_t port = harness.Relay().OpenEndpoint(1, 1);
    CUdpPeer flood;
    for (std::uint32_t s = 0; s < 64; ++s) {
        flood.Send(port, Dg(1, 27, {0x100 + s, s}));
        auto reg = flood.WaitFor(Dg(1, 28, {s}));
        if (!reg)
            continue;
        const std::uint32_t id = ReadBe32(reg->bytes, 6);
        // Chunks of frames that never end, across the reorder window.
        for (std::uint16_t seq = 0; seq < 256; ++seq) {
            std::string p = Be16(seq) + std::string(1, '\0') + std::string(1, seq == 0 ? '\4' : '\0');
            p.append(8, '\0');
            p.append(1040, 'x');
            flood.Send(port, Dg(1, 33, {id}, p));
            if (seq % 32 == 0)
                flood.Drain(0);
        }
    }
    flood.Drain(100);
    return harness.Relay().PeakHeldBytes();
}

}  // namespace

int main()
{
    bool ok = true;
    const double echo = EchoRate();
    CHarnessRelays relays;
    CStandinHarness harness(CStandinHarness::TestSettings(), relays);
    if (!harness.Start()) {
        std::fprintf(stderr, "relay_bench: %s\n", harness.LastError().c_str());
        return 1;
    }
    // Endpoints of a session whose client is the peers' address, so that
    // every datagram passes the source checks; one per measurement, as an
    // endpoint keeps the sender port it heard first.
    const std::uint32_t client = 0x7F000001;
    const double one = RelayRate(harness.Relay().OpenEndpoint(1, 1, 0, client), 1);
    const double fan = RelayRate(harness.Relay().OpenEndpoint(2, 1, 0, client), 32);
    const double video = VideoRate(harness.Relay().OpenEndpoint(3, 1, 0, client));
    std::printf("raw UDP echo:                %10.0f packets/s\n", echo);
    std::printf("relay, one sender, one sink: %10.0f packets/s (%.2f of the echo, limit 0.50)\n", one, one / echo);
    std::printf("relay, 32 sinks:             %10.0f packets/s to each sink, %.0f datagrams/s out\n", fan, fan * 32);
    std::printf("video through both legs:     %10.0f frames/s of 4000 bytes\n", video);
    ok = ok && one / echo >= 0.5 && video > 0 && fan > 0;
    const std::uint64_t peak = FloodPeak();
    std::printf("flood: peak held %.1f MiB, cap 24.0 MiB\n", static_cast<double>(peak) / (1 << 20));
    ok = ok && peak <= (24u << 20);
    std::printf("peak resident: %.1f MiB\n", static_cast<double>(CStandinHarness::PeakResidentBytes()) / (1 << 20));
    return ok ? 0 : 1;
}
