// The reliable session's cost, each figure beside a limit measured in the
// same run:
// 1. goodput of 64 KiB frames between two sessions on two KVNet UDP endpoints
//    over loopback, against a raw exchange over the same endpoints (1052-byte
//    datagrams, each answered by 12 bytes, at most 31 unanswered; 1040 bytes
//    of each counted, what a session chunk carries): at least 0.5; and its
//    ratio to a plain TCP loopback transfer of the same frames;
// 2. over an in-process link with 10 ms one-way delay on the test clock: at
//    least 0.7 of 31 x 1040 bytes per round trip;
// 3. the memory a hostile peer makes a session hold, against the caps.
// The sending passes run on a thread of their own that waits on the relay
// event as the relay thread does. Exit status 1 when a limit is missed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/Event.h"
#include "base/TestClock.h"
#include "kvnet/IUdpClient.h"
#include "media/RelayWake.h"
#include "media/SCTPSession.h"
#include "SessionLink.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr int kFrame = 64 * 1024;
constexpr auto kRun = std::chrono::seconds(2);

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// --- two KVNet endpoints, used first by the raw exchange, then by sessions --

class IReceive {
public:
    virtual void OnDatagram(const char* data, int len, std::uint16_t port) = 0;

protected:
    ~IReceive() = default;
};

class CEndpoint : public IUdpClientNotify {
public:
    CEndpoint() : udp(CreateUdpClient(*this, 0)) {}
    ~CEndpoint()
    {
        if (udp)
            udp->Release();
    }
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t, std::uint16_t port) override
    {
        if (IReceive* r = handler.load())
            r->OnDatagram(data, len, port);
    }
    IUdpClient* udp;
    std::atomic<IReceive*> handler{nullptr};
};

// The raw exchange: one side sends 1052-byte datagrams, at most 31 without
// an answer; the other answers each with 12 bytes.
class CRawSender : public IReceive {
public:
    void OnDatagram(const char*, int len, std::uint16_t) override
    {
        if (len != 12)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        --outstanding;
        ++answered;
        cv.notify_one();
    }
    std::mutex mutex;
    std::condition_variable cv;
    int outstanding = 0;
    std::uint64_t answered = 0;
};

class CRawAnswerer : public IReceive {
public:
    explicit CRawAnswerer(IUdpClient* udp) : m_udp(udp) {}
    void OnDatagram(const char*, int len, std::uint16_t port) override
    {
        if (len == 1052)
            m_udp->SendTo(m_answer, sizeof m_answer, kLoopback, port);
    }

private:
    IUdpClient* m_udp;
    char m_answer[12] = {};
};

double RawGoodput(CEndpoint& a, CEndpoint& b)
{
    CRawSender sender;
    CRawAnswerer answerer(b.udp);
    a.handler = &sender;
    b.handler = &answerer;
    const std::string datagram(1052, 'r');
    const auto start = Clock::now();
    while (Clock::now() - start < kRun) {
        std::unique_lock<std::mutex> lock(sender.mutex);
        if (!sender.cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return sender.outstanding < 31; }))
            sender.outstanding = 0;  // lost on the way: counted as unanswered
        ++sender.outstanding;
        lock.unlock();
        a.udp->SendTo(datagram.data(), 1052, kLoopback, b.udp->GetPort());
    }
    const double elapsed = Seconds(Clock::now() - start);
    std::lock_guard<std::mutex> lock(sender.mutex);
    a.handler = nullptr;
    b.handler = nullptr;
    return static_cast<double>(sender.answered) * 1040.0 / elapsed;
}

class CUdpSession : public CSCTPSession, public IReceive {
public:
    CUdpSession(CEndpoint& own, CEndpoint& peer) : m_own(own), m_peerPort(peer.udp->GetPort()) { Connect(); }
    ~CUdpSession() override { ReleaseConnections(); }
    void OnDatagram(const char* data, int len, std::uint16_t) override { OnReceivedPacket(data, len); }
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        m_own.udp->SendTo(data, len, kLoopback, m_peerPort);
    }
    void OnSCTPSessionNotifyReceivedFrame(const char*, int len) override { bytes += static_cast<std::uint64_t>(len); }
    std::atomic<std::uint64_t> bytes{0};

private:
    CEndpoint& m_own;
    std::uint16_t m_peerPort;
};

double SessionGoodput(CEndpoint& a, CEndpoint& b)
{
    CUdpSession sender(a, b), receiver(b, a);
    a.handler = &sender;
    b.handler = &receiver;
    const std::string frame(kFrame, 's');
    std::atomic<bool> stop{false};
    // The relay thread's part: submit frames, run passes back to back, wait
    // on the relay event for at most 1 ms when a round sent nothing.
    std::thread relay([&] {
        while (!stop) {
            while (sender.GetPendingBytes() < 2 * kFrame)
                sender.SendFrameData(frame.data(), kFrame);
            const bool sent = sender.DoSendData();
            const bool acked = receiver.DoSendData();
            if (!sent && !acked)
                MediaRelayEvent().Wait(1);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::uint64_t before = receiver.bytes;
    const auto start = Clock::now();
    std::this_thread::sleep_for(kRun);
    const double goodput = static_cast<double>(receiver.bytes - before) / Seconds(Clock::now() - start);
    stop = true;
    relay.join();
    a.handler = nullptr;
    b.handler = nullptr;
    return goodput;
}

double TcpGoodput()
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(kLoopback);
    socklen_t n = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &n);
    int writer = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(writer, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int reader = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    std::atomic<bool> stop{false};
    std::thread write([&] {
        const std::string frame(kFrame + 4, 't');
        while (!stop)
            if (::send(writer, frame.data(), frame.size(), MSG_NOSIGNAL) <= 0)
                break;
        ::shutdown(writer, SHUT_WR);
    });
    std::vector<char> buffer(kFrame + 4);
    std::uint64_t bytes = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < kRun) {
        const ssize_t got = ::recv(reader, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            break;
        bytes += static_cast<std::uint64_t>(got);
    }
    const double elapsed = Seconds(Clock::now() - start);
    stop = true;
    ::shutdown(reader, SHUT_RDWR);
    write.join();
    ::close(reader);
    ::close(writer);
    // Payload only: each frame carries a 4-byte length.
    return static_cast<double>(bytes) * kFrame / (kFrame + 4) / elapsed;
}

// --- the delayed in-process link on the test clock ---------------------------

// Bytes delivered per round trip (20 ms) over a link with 10 ms each way.
double DelayedLinkBytesPerRoundTrip()
{
    CTestClock clock(1000);
    CSessionLink link(clock, {0, 0, 0, 10, 0});
    const std::string frame(kFrame, 'd');
    auto run = [&](int ms) {
        for (int i = 0; i < ms; ++i) {
            while (link.a.GetPendingBytes() < 2 * kFrame)
                link.a.SendFrameData(frame.data(), kFrame);
            link.Step();
        }
    };
    run(1000);  // the window fills
    const std::size_t before = link.b.frames.size();
    const std::uint32_t t0 = clock.Now();
    run(10000);
    std::uint64_t bytes = 0;
    for (std::size_t i = before; i < link.b.frames.size(); ++i)
        bytes += link.b.frames[i].size();
    return static_cast<double>(bytes) / ((clock.Now() - t0) / 20.0);
}

// --- memory under a hostile peer ---------------------------------------------

class CHostileTarget : public CSCTPSession {
public:
    void OnSCTPSessionNotifyReceivedFrame(const char*, int) override { ++frames; }
    void OnSCTPSessionNotifySendData(const char*, int) override {}
    std::uint64_t frames = 0;
    std::uint64_t peak = 0;
    void Feed(std::uint16_t sequence, bool begin, bool end, std::size_t chunk)
    {
        std::string p(CSCTPPacket::kHeaderSize + chunk, 'h');
        CSCTPPacket header(p.data(), static_cast<int>(p.size()));
        std::memset(p.data(), 0, CSCTPPacket::kHeaderSize);
        header.SetSequence(sequence);
        header.SetBegin(begin);
        header.SetEnd(end);
        m_largest = std::max<std::uint64_t>(m_largest, p.size());
        OnReceivedPacket(p.data(), static_cast<int>(p.size()));
        // What the session holds: the reorder list and the reassembly buffer.
        const std::uint64_t held = static_cast<std::uint64_t>(GetHeldPacketCount()) * m_largest + GetReassemblyCapacity();
        peak = std::max(peak, held);
    }

private:
    std::uint64_t m_largest = 0;
};

struct HostileFigure {
    const char* pattern;
    std::uint64_t peak;
    std::uint64_t cap;
};

std::vector<HostileFigure> HostilePeak()
{
    const std::uint64_t reassemblyCap = CSCTPSession::kDefaultFrameLimit + 64;
    std::vector<HostileFigure> figures;
    {
        CHostileTarget s;
        s.Connect();
        for (int i = 1; i < 5000; ++i)
            s.Feed(static_cast<std::uint16_t>(i), true, true, 1040);
        figures.push_back({"never sends 0 (1040-byte chunks)", s.peak, 256 * 1052 + 65535 + 64});
    }
    {
        CHostileTarget s;
        s.Connect();
        for (int i = 1; i < 1000; ++i)
            s.Feed(static_cast<std::uint16_t>(i), true, true, 65000);
        figures.push_back({"never sends 0 (65000-byte chunks)", s.peak, 256 * 65012 + 65535 + 64});
    }
    {
        CHostileTarget s;
        s.Connect();
        std::mt19937 random(1);
        s.Feed(0, true, true, 1);
        for (int i = 0; i < 50000; ++i)
            s.Feed(static_cast<std::uint16_t>(random()), false, false, 1040);
        figures.push_back({"far-future numbers", s.peak, 256 * 1052 + reassemblyCap});
    }
    {
        CHostileTarget s;
        s.Connect();
        s.Feed(0, true, false, 1040);
        for (int i = 1; i < 40000; ++i)
            s.Feed(static_cast<std::uint16_t>(i), false, false, 1040);
        figures.push_back({"chunks without end", s.peak, 256 * 1052 + reassemblyCap});
    }
    {
        CHostileTarget s;
        s.Connect();
        for (int i = 0; i < 40000; ++i)
            s.Feed(static_cast<std::uint16_t>(i), true, false, 1040);
        figures.push_back({"a begin in every chunk", s.peak, 256 * 1052 + reassemblyCap});
    }
    return figures;
}

}  // namespace

int main()
{
    bool ok = true;
    {
        CEndpoint a, b;
        if (!a.udp || !b.udp) {
            std::fprintf(stderr, "no UDP endpoint\n");
            return 1;
        }
        const double raw = RawGoodput(a, b);
        // Late answers of the raw exchange are not the sessions' business.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double session = SessionGoodput(a, b);
        const double tcp = TcpGoodput();
        const double share = session / raw;
        std::printf("loopback: session %.1f MB/s, raw exchange %.1f MB/s, share %.2f (limit 0.50) %s\n", session / 1e6,
                    raw / 1e6, share, share >= 0.5 ? "ok" : "MISSED");
        std::printf("loopback: plain TCP %.1f MB/s, session / TCP %.2f\n", tcp / 1e6, session / tcp);
        ok = ok && share >= 0.5;
    }
    {
        const double perTrip = DelayedLinkBytesPerRoundTrip();
        const double share = perTrip / (31.0 * 1040.0);
        std::printf("10 ms each way: %.0f bytes per round trip, %.2f of 31 x 1040 (limit 0.70) %s\n", perTrip, share,
                    share >= 0.7 ? "ok" : "MISSED");
        ok = ok && share >= 0.7;
    }
    for (const HostileFigure& f : HostilePeak()) {
        std::printf("hostile peer, %s: peak %.2f MB held, cap %.2f MB %s\n", f.pattern, f.peak / 1e6, f.cap / 1e6,
                    f.peak <= f.cap ? "ok" : "MISSED");
        ok = ok && f.peak <= f.cap;
    }
    return ok ? 0 : 1;
}
