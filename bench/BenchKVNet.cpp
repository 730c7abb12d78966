// Throughput of KVNet's TCP client and session: frames per second and MB/s
// for 100-byte and 64 KiB frames, through one client/session pair and through
// 100 pairs at once, beside the limit of a plain blocking socket loop over the
// same loopback (one writer and one reader thread per connection).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvnet/KVNet.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001u;
// The length is passed explicitly because the text begins with a zero byte: built from the pointer
// alone, the string would be empty.
const std::string kHello("\0\0\0\x07\0\0\0\0", 8);

// Bytes every iteration moves in total, spread over the pairs.
std::int64_t BytesPerIteration(int frameSize) { return frameSize >= 65536 ? 32 << 20 : 4 << 20; }

// The acquire load pairs with the release add in Counter. The total is never reset, so the target
// must be cumulative too.
void WaitFor(const std::atomic<std::int64_t>& value, std::int64_t target) {
    while (value.load(std::memory_order_acquire) < target) std::this_thread::yield();
}

// One Counter serves one session, but all of them add to the same total, hence the atomic. The
// pointer must be set before the session gets the Counter, as the callback uses it unchecked.
struct Counter : ITcpSessionNotify {
    std::atomic<std::int64_t>* total = nullptr;
    bool OnTcpSessionNotifyReceivedFrame(const char*, int len) override {
        total->fetch_add(len, std::memory_order_release);
        return true;
    }
};

class Server : public ITcpServerNotify {
public:
    explicit Server(std::atomic<std::int64_t>& total) : m_total(total) {
        m_server.store(CreateTcpServer(*this, 0));
    }
    // The server goes first because its validate callback appends to m_sessions. The Counters
    // outlive the sessions' Release calls, since the vector is destroyed only after this body.
    ~Server() {
        m_server.load()->Release();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& s : m_sessions) s.first->Release();
    }
    std::uint16_t Port() { return m_server.load()->GetPort(); }
    std::size_t Sessions() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sessions.size();
    }
    // This can run before the constructor has stored the result of CreateTcpServer, so it waits
    // for the pointer. The session is then taken from the server and kept here, to be released by
    // the destructor.
    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t, const void*, int) override {
        while (!m_server.load()) std::this_thread::yield();
        m_server.load()->RemoveSession(session);
        auto counter = std::make_unique<Counter>();
        counter->total = &m_total;
        // The session keeps a raw pointer. Moving the unique_ptr into the vector, or the vector
        // growing, does not move the Counter itself. It is installed before the hello goes out, so
        // it is in place before the client can validate and send payload.
        session->SetNotify(counter.get());
        session->SendData(kHello.data(), 8, true);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions.emplace_back(session, std::move(counter));
        return true;
    }

private:
    std::atomic<std::int64_t>& m_total;
    std::atomic<ITcpServer*> m_server{nullptr};
    std::mutex m_mutex;
    std::vector<std::pair<ITcpSession*, std::unique_ptr<Counter>>> m_sessions;
};

struct Client : ITcpClientNotify {
    std::atomic<ITcpClient*> client{nullptr};
    std::atomic<bool> validated{false};
    // The connection may be reported before BM_KVNet has stored the pointer returned by
    // CreateTcpClient, hence the wait.
    void OnTcpClientNotifyConnected() override {
        while (!client.load()) std::this_thread::yield();
        client.load()->SendData(kHello.data(), 8, true);
    }
    bool OnTcpClientNotifyValidate(std::uint32_t, const void*, int) override {
        validated.store(true);
        return true;
    }
    bool OnTcpClientNotifyReceivedFrame(const char*, int) override { return true; }
};

void BM_KVNet(benchmark::State& state) {
    const int frameSize = static_cast<int>(state.range(0));
    const int pairs = static_cast<int>(state.range(1));
    // Declared before the server, so it is destroyed after it: the Counters add to it through a
    // reference.
    std::atomic<std::int64_t> received{0};
    Server server(received);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < pairs; ++i) {
        // Each Client lives on the heap so that the reference given to CreateTcpClient stays good
        // while the vector grows.
        auto c = std::make_unique<Client>();
        c->client.store(CreateTcpClient(*c, "127.0.0.1", server.Port(), 0, "", 0, "", ""));
        clients.push_back(std::move(c));
    }
    // Waiting for every handshake keeps connection setup out of the timed loop.
    for (auto& c : clients)
        while (!c->validated.load()) std::this_thread::yield();

    const std::string payload(static_cast<std::size_t>(frameSize), 'k');
    // With 64 KiB frames, 32 MiB is 512 frames: 512 for one pair, or 5 each for 100 pairs after
    // rounding down. With 100-byte frames, 4 MiB gives 41943, or 419 each. The floor of 1 keeps a
    // large pair count from giving no work.
    const std::int64_t framesPerPair =
        std::max<std::int64_t>(1, BytesPerIteration(frameSize) / frameSize / pairs);
    std::int64_t target = 0;
    for (auto _ : state) {
        // Computed from the rounded frame count, not from BytesPerIteration, or the wait below
        // could expect bytes nobody sends.
        target += framesPerPair * pairs * frameSize;
        std::vector<std::thread> senders;
        for (auto& c : clients)
            senders.emplace_back([&, client = c->client.load()] {
                for (std::int64_t f = 0; f < framesPerPair; ++f) {
                    // Keep the queue short, as a paced sender would.
                    while (client->GetBufferedCount() > 64) std::this_thread::yield();
                    client->SendData(payload.data(), frameSize, false);
                }
            });
        for (auto& t : senders) t.join();
        // Joined senders have only handed their frames over; the iteration ends when the sessions
        // have counted them.
        WaitFor(received, target);
    }
    const double frames = static_cast<double>(state.iterations()) * static_cast<double>(framesPerPair * pairs);
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(frames * frameSize / 1e6, benchmark::Counter::kIsRate);
    // Released while the Client objects, which receive the notifications, still exist.
    for (auto& c : clients) c->client.load()->Release();
}

// A blocking send may accept only part of the data, so the rest is retried from where it stopped.
// MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end the
// process.
bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The limit: per connection one thread writing [u32 length][payload] frames
// with blocking writes and one reading 64 KiB at a time and walking the frames.
void BM_BlockingLoop(benchmark::State& state) {
    const int frameSize = static_cast<int>(state.range(0));
    const int pairs = static_cast<int>(state.range(1));
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one; getsockname then writes it back into sa
    // for the connects.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(kLoopback);
    ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listener, 256);
    socklen_t len = sizeof sa;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    std::vector<int> writers, readers;
    for (int i = 0; i < pairs; ++i) {
        int w = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(w, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        writers.push_back(w);
        // Connecting and accepting one at a time makes writers[i] and readers[i] the two ends of
        // one connection.
        readers.push_back(::accept(listener, nullptr, nullptr));
    }
    ::close(listener);

    std::string frame(4 + static_cast<std::size_t>(frameSize), 'k');
    const auto n = static_cast<std::uint32_t>(frameSize);
    // The length goes out high byte first, as ntohl in the reader expects: 65536 becomes 0, 1, 0,
    // 0.
    frame[0] = static_cast<char>(n >> 24);
    frame[1] = static_cast<char>(n >> 16);
    frame[2] = static_cast<char>(n >> 8);
    frame[3] = static_cast<char>(n);
    const std::int64_t framesPerPair =
        std::max<std::int64_t>(1, BytesPerIteration(frameSize) / frameSize / pairs);
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int i = 0; i < pairs; ++i) {
            threads.emplace_back([&, fd = writers[static_cast<std::size_t>(i)]] {
                for (std::int64_t f = 0; f < framesPerPair; ++f) WriteAll(fd, frame.data(), frame.size());
            });
            threads.emplace_back([&, fd = readers[static_cast<std::size_t>(i)]] {
                std::vector<char> buf(65536);
                // Counts the headers too, 104 bytes for a 100-byte frame. The connection stays
                // open between iterations, so this count, not end of stream, stops the reader,
                // exactly on a frame boundary.
                std::int64_t want = framesPerPair * static_cast<std::int64_t>(frame.size());
                std::size_t have = 0;
                std::int64_t frames = 0;
                while (want > 0) {
                    // There is always room here: what is left over is shorter than one frame, and
                    // the buffer holds at least one. A zero-sized read would look like a closed
                    // connection.
                    const ssize_t r = ::recv(fd, buf.data() + have, buf.size() - have, 0);
                    if (r <= 0) return;
                    want -= r;
                    have += static_cast<std::size_t>(r);
                    std::size_t pos = 0;
                    while (have - pos >= 4) {
                        std::uint32_t l;
                        // Copied because a header can start at any offset, aligned or not.
                        std::memcpy(&l, buf.data() + pos, 4);
                        l = ntohl(l);
                        if (have - pos < 4 + l) {
                            // A 64 KiB frame needs 65540 bytes with its header, 4 more than the
                            // initial buffer.
                            if (4 + l > buf.size()) buf.resize(4 + l);
                            break;
                        }
                        pos += 4 + l;
                        ++frames;
                    }
                    // Moves the partial frame to the front for the next read to complete. A full
                    // 65536-byte read of 104-byte frames holds 630 of them and leaves 16 bytes.
                    // The ranges may overlap, hence memmove.
                    std::memmove(buf.data(), buf.data() + pos, have - pos);
                    have -= pos;
                }
                benchmark::DoNotOptimize(frames);
            });
        }
        for (auto& t : threads) t.join();
    }
    const double frames = static_cast<double>(state.iterations()) * static_cast<double>(framesPerPair * pairs);
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(frames * frameSize / 1e6, benchmark::Counter::kIsRate);
    for (int fd : writers) ::close(fd);
    for (int fd : readers) ::close(fd);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int size : {100, 65536})
        for (int pairs : {1, 100}) b->Args({size, pairs});
    // Wall time is used because the work happens on other threads, which the benchmark thread's
    // own CPU time would miss.
    b->ArgNames({"frame", "pairs"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_KVNet)->Apply(Sizes);
BENCHMARK(BM_BlockingLoop)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
