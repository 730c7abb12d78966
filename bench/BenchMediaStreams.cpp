// Audio and video streams through the stand-in relay, each figure beside a
// limit measured in the same run:
// 1. one-way latency of audio packets from a UDP sender through the relay to
//    a UDP receiver (p50, p99), against the round trip of a NAT query to the
//    same endpoint through the same socket: p50 at most 2x;
// 2. goodput of 8 KiB video frames with the relay's delay at 10 ms each way,
//    against one frame per round trip (measured with the NAT query through
//    the same delay): at least 0.8; and the same at 5 % loss;
// 3. frames per second an audio channel fans out to 8 UDP senders and 8 of
//    the local relay's sinks: at least 100 times the 50 packets a second a
//    call produces.
// Exit status 1 when a limit is missed.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "NatRoundTrip.h"
#include "RelayBench.h"
#include "UdpPeer.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "media/AudioChannel.h"
#include "media/IAudioReceiver.h"
#include "media/IAudioSender.h"
#include "media/IVideoReceiver.h"
#include "media/IVideoSender.h"
#include "media/LocalMCUManager.h"
#include "media/McuDatagram.h"
#include "media/MediaP2PHook.h"
#include "media/VideoChannel.h"
#include "standin/StandinRelay.h"

namespace {

using bench::Clock;
constexpr std::uint32_t kLoopback = 0x7F000001;

using bench::NatRoundTrips;
using bench::NowNs;

// One handler takes all four notify roles, so a test can give one object to its senders and
// another to its receivers. Counters are atomic and the latency list has a mutex, because the
// test's own thread reads them while callbacks may still be adding to them.
class CNotify : public IAudioSenderNotify,
                public IVideoSenderNotify,
                public IAudioReceiverNotify,
                public IVideoReceiverNotify {
public:
    void OnAudioSenderConnected(std::uint32_t) override { ++connected; }
    void OnVideoSenderConnected(std::uint32_t) override { ++connected; }
    void OnVideoSenderRequestKeyFrame() override {}
    void OnAudioReceiverConnected(std::uint32_t) override { ++connected; }
    void OnVideoReceiverConnected(std::uint32_t) override { ++connected; }
    // Expects the layout AudioLatency sends: 3 bytes left alone, then the 8-byte send time. Sender
    // and receiver share this process and its NowNs clock, so the difference is a true one-way
    // delay with no clocks to align. A packet under 11 bytes can't hold the stamp and is ignored.
    void OnAudioReceiverData(char* data, int len) override
    {
        if (len < 8 + 3)
            return;
        std::int64_t sent = 0;
        // Copied rather than read through a pointer, since offset 3 is not aligned for a 64-bit
        // integer.
        std::memcpy(&sent, data + 3, sizeof sent);
        std::lock_guard<std::mutex> lock(mutex);
        latencies.push_back(static_cast<double>(NowNs() - sent) / 1e6);
    }
    void OnVideoReceiverData(char*, int len) override { bytes += static_cast<std::uint64_t>(len); }
    std::atomic<int> connected{0};
    std::atomic<std::uint64_t> bytes{0};
    std::mutex mutex;
    std::vector<double> latencies;
};

// Channel, sender and receiver are tied together by the id 101. Each packet carries its own send
// time, so the figure needs no table of sent packets, and a lost packet merely leaves one sample
// out.
void AudioLatency(std::uint16_t port)
{
    std::printf("audio latency through the relay\n");
    CAudioChannel channel(101);
    CNotify s, r;
    IAudioSender* sender = CreateAudioSenderUDP(s, 101, kLoopback, 0, 0, port);
    IAudioReceiver* receiver = CreateAudioReceiverUDP(r, 101, kLoopback, 0, 0, port, 0, 0, 0, 0, 2);
    // Packets wait until the channel reports its source enabled, or 5 seconds pass; if none get
    // through, the empty-list test in the check below fails the run.
    WaitUntil([&] { return channel.IsAudioSourceEnable(); }, 5000);
    for (int i = 0; i < 500; ++i) {
        char packet[160] = {};
        const std::int64_t now = NowNs();
        std::memcpy(packet + 3, &now, sizeof now);
        channel.OnAudioChannelData(packet, sizeof packet);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asks for 490 of the 500, so up to 10 lost packets don't cost the full 3-second wait.
    WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(r.mutex);
            return r.latencies.size() >= 490;
        },
        3000);
    // Copied under the lock, because a late packet can still append while the percentiles are
    // worked out.
    std::vector<double> lat;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        lat = r.latencies;
    }
    // Measured after the audio has been sent, so that the queries and the stream don't compete.
    const std::vector<double> nat = NatRoundTrips(port, 500);
    const double p50 = bench::Percentile(lat, 0.5), p99 = bench::Percentile(lat, 0.99);
    const double natP50 = bench::Percentile(nat, 0.5);
    std::printf("  %zu packets: p50 %.3f ms, p99 %.3f ms; NAT query round trip p50 %.3f ms\n", lat.size(), p50, p99,
                natP50);
    bench::Check(!lat.empty() && p50 <= 2 * natP50, "audio one-way p50 at most 2x the NAT round trip p50");
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
}

// Sets the impairment first, then measures the round trip through it, so the limit includes the
// same delay as the stream. Bytes are counted as the receiver hands them over, so frames still
// queued or in flight at the end add nothing to the goodput.
void VideoGoodput(CStandinRelay& relay, std::uint16_t port, double loss, std::uint32_t channelId)
{
    CRelayImpairment impairment = bench::Delay(10, loss);
    impairment.seed = 11;
    bench::Impair(relay, port, impairment);
    const std::vector<double> rtts = NatRoundTrips(port, 20);
    const double rtt = bench::Percentile(rtts, 0.5);
    CVideoChannel channel(channelId);
    CNotify s, r;
    IVideoSender* sender = CreateVideoSenderUDP(s, channelId, kLoopback, 0, 0, port);
    IVideoReceiver* receiver = CreateVideoReceiverUDP(r, channelId, kLoopback, 0, 0, port, 0, 0, 0, 0, 2);
    // Both ends are polled on each try although their answers are dropped; the channel's own state
    // decides when the wait is over.
    WaitUntil(
        [&] {
            sender->IsDisconnected();
            receiver->IsDisconnected();
            return channel.IsVideoSourceEnable();
        },
        5000);
    std::string frame(8192, 'v');
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(3);
    int n = 0;
    while (Clock::now() < end) {
        // The first byte is 1 for frames 0, 30, 60 and so on, and 0 for the 29 between.
        frame[0] = static_cast<char>(n++ % 30 == 0);
        // Hold the encoder back while the queue is long, as owners do.
        while (channel.GetBufferingFrameCount() > 8 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        channel.OnVideoChannelData(frame.data(), static_cast<int>(frame.size()));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double goodput = static_cast<double>(r.bytes.load()) / seconds;
    // The round trip is in milliseconds: at 20 ms this gives 8192 / 0.02 = 409600 bytes/s, or 400
    // KiB/s, and the check then asks for at least 320.
    const double perRoundTrip = 8192.0 / (rtt / 1000.0);
    std::printf("  loss %.0f %%: %.0f KiB/s; one frame per round trip (%.1f ms) %.0f KiB/s; ratio %.2f\n", loss * 100,
                goodput / 1024, rtt, perRoundTrip / 1024, goodput / perRoundTrip);
    bench::Check(goodput >= 0.8 * perRoundTrip, loss > 0
                                                    ? "video goodput at 5 % loss at least 0.8 of a frame per round trip"
                                                    : "video goodput at least 0.8 of a frame per round trip");
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
    // The relay is shared with the tests that follow, so this run's delay and loss must not stay
    // set.
    bench::Impair(relay, port);
}

// A socket that plays the platform relay for one sender: it answers the
// register and enables the stream, then only drains.
void Answer(CUdpPeer& peer, std::uint16_t localPort)
{
    // Without a readable register there is no id to reply to, so nothing is sent and that sender
    // is left unanswered.
    std::string reg;
    McuDatagram d;
    if (!peer.Receive(reg) || ReadMcuDatagram(reg.data(), static_cast<int>(reg.size()), d) != EMcuRead::Ok)
        return;
    McuDatagram ack;
    ack.type = MCU_MEDIA_AUDIO;
    ack.command = MCU_AUDIO_REGISTER_ACK;
    // The register's id2 comes back as id1 in both replies, and the acknowledgement goes out
    // before the enable.
    ack.id1 = d.id2;
    ack.id2 = 1000;
    peer.SendTo(localPort, McuDatagramBytes(ack));
    McuDatagram enable;
    enable.type = MCU_MEDIA_AUDIO;
    enable.command = MCU_AUDIO_SENDER_ENABLE;
    enable.id1 = d.id2;
    enable.id2 = 1;
    peer.SendTo(localPort, McuDatagramBytes(enable));
}

// Builds two kinds of sink on channel 102: senders that register with a socket of their own, and
// receivers that connect to the local endpoint at localPort. The rate counts frames given to the
// channel, not datagrams, so one frame stands for a delivery to each sink.
void FanOut(std::uint16_t localPort)
{
    std::printf("audio channel fan-out to 8 UDP senders and 8 relay sinks\n");
    CAudioChannel channel(102);
    CNotify notify;
    std::vector<std::unique_ptr<CUdpPeer>> relays, receivers;
    std::vector<IAudioSender*> senders;
    for (int i = 0; i < 8; ++i) {
        relays.push_back(std::make_unique<CUdpPeer>());
        senders.push_back(CreateAudioSenderUDP(notify, 102, kLoopback, 0, 0, relays.back()->Port()));
        Answer(*relays.back(), localPort);
        receivers.push_back(std::make_unique<CUdpPeer>());
        McuDatagram connect;
        connect.type = MCU_MEDIA_AUDIO;
        connect.command = MCU_AUDIO_CONNECT;
        // Ids 500 to 507 tell the receivers apart, while id2 names the channel they join.
        connect.id1 = 500 + static_cast<std::uint32_t>(i);
        connect.id2 = 102;
        receivers.back()->SendTo(localPort, McuDatagramBytes(connect));
        std::string answer;
        McuDatagram d;
        receivers.back()->Receive(answer);
        ReadMcuDatagram(answer.data(), static_cast<int>(answer.size()), d);
        McuDatagram enable;
        enable.type = MCU_MEDIA_AUDIO;
        enable.command = MCU_AUDIO_ENABLE;
        // The enable must carry the id2 from the answer to the connect, so that answer has to be
        // read first.
        enable.id1 = d.id2;
        receivers.back()->SendTo(localPort, McuDatagramBytes(enable));
    }
    WaitUntil([&] { return channel.GetBufferingFrameCount() == 0 && channel.IsAudioSourceEnable(); }, 3000);
    std::atomic<bool> stop{false};
    std::vector<std::thread> drains;
    // One thread per socket, 16 in all, keeps emptying them while the loop below sends.
    for (auto* list : {&relays, &receivers})
        for (auto& peer : *list)
            drains.emplace_back([&stop, p = peer.get()] {
                while (!stop.load())
                    p->Drain(20);
            });
    const char packet[160] = {};
    const auto start = Clock::now();
    int frames = 0;
    while (Clock::now() - start < std::chrono::seconds(1)) {
        // Batches of 100 keep the clock reads a small part of the measured time.
        for (int i = 0; i < 100; ++i)
            channel.OnAudioChannelData(packet, sizeof packet);
        frames += 100;
    }
    const double fps = frames / std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  %.0f frames/s to %u sinks\n", fps, channel.GetAudioSinkCount());
    // 5000 is 100 times 50. The sink count is checked as well, since a channel with fewer than 8 +
    // 8 sinks would have less work and a flattering rate.
    bench::Check(fps >= 5000 && channel.GetAudioSinkCount() == 16, "fan-out at least 100x a call's 50 packets/s");
    // The threads hold plain pointers to the peers, so they are joined before the vectors owning
    // those peers go.
    stop = true;
    for (std::thread& t : drains)
        t.join();
    for (IAudioSender* s : senders)
        if (s)
            s->ReleaseConnections();
}

}  // namespace

int main()
{
    // The first three tests use the relay's port; the fan-out gets the manager's own port, because
    // its sockets play the relay themselves. Each test has its own channel id, 101 to 104.
    return bench::RunOnRelay("bench_media_streams", 1,
                             [](ILocalMcuMgr& manager, CStandinRelay& relay, std::uint16_t port) {
                                 AudioLatency(port);
                                 std::printf("video goodput of 8 KiB frames, 10 ms each way\n");
                                 VideoGoodput(relay, port, 0, 103);
                                 VideoGoodput(relay, port, 0.05, 104);
                                 FanOut(manager.GetUDPPort());
                             });
}
