/*
 * Sorts accepted TCP connections by peeking at their first eight bytes, then runs those that carry
 * a test header as byte streams. Sort wraps a socket in a CProbe, which either hands it on unread
 * through the callback or takes the header off and calls CState::Begin; there a CTest echoes the
 * header and loops through Next until an error or a close ends it. CState holds the settings, the
 * totals and both maps, and pending handlers keep it alive through their probe or test. Nothing
 * here locks, so it must all run on one thread.
 */
#include "RelayBandwidthTest.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr std::uint32_t kUpstream = 2000;
constexpr std::uint32_t kDownstream = 2001;
constexpr std::size_t kBlock = 1036;
// What one unpaced read or write moves: many blocks.
constexpr std::size_t kChunk = 63 * kBlock;
// A paced test looks at its budget this often.
constexpr auto kTick = std::chrono::milliseconds(5);

// The first byte is the most significant: 00 00 07 D1 gives 0x07D1, which is 2001.
std::uint32_t Big32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Whether the bytes so far can still become a test's header.
bool HeaderPrefix(const unsigned char* p, std::size_t n)
{
    // Both headers begin 00 00 07, so up to three bytes fit either mode and the fourth, D0 or D1,
    // decides; the last four must be zero. n may be at most 8, the length compared.
    for (const std::uint32_t mode : {kUpstream, kDownstream}) {
        const unsigned char header[8] = {
            0, 0, static_cast<unsigned char>(mode >> 8), static_cast<unsigned char>(mode), 0, 0, 0, 0};
        if (std::equal(p, p + n, header))
            return true;
    }
    return false;
}

}  // namespace

// Lives until the last probe or test lets go of it, so `closed` is how a late handler learns that
// the owner has shut down. The io context is only referenced and must outlive it.
struct CRelayBandwidthTests::CState {
    CState(asio::io_context& context, std::uint64_t pace, std::uint32_t maxTests, std::uint32_t firstBytesMs)
        : io(context), pace(pace), maxTests(maxTests), firstBytesMs(firstBytesMs)
    {
    }
    void Begin(const std::shared_ptr<CState>& self, tcp::socket socket, std::uint32_t mode);

    asio::io_context& io;
    const std::uint64_t pace;
    const std::uint32_t maxTests;
    const std::uint32_t firstBytesMs;
    bool closed = false;
    std::uint64_t read = 0;
    std::uint64_t sent = 0;
    std::uint64_t refused = 0;
    // Probes and tests draw from one sequence, so a connection that becomes a test gets a second,
    // higher id.
    std::uint64_t nextId = 0;
    std::map<std::uint64_t, std::shared_ptr<CProbe>> probes;
    std::map<std::uint64_t, std::shared_ptr<CTest>> tests;
};

// Waits for a connection's first eight bytes without taking them, so that a
// connection that is no test reaches its frame reader untouched.
class CRelayBandwidthTests::CProbe : public std::enable_shared_from_this<CProbe> {
public:
    CProbe(std::shared_ptr<CState> owner, std::uint64_t id, tcp::socket socket, std::uint64_t acceptedAt, Other other)
        : m_owner(std::move(owner)),
          m_id(id),
          m_socket(std::move(socket)),
          m_timer(m_owner->io),
          m_deadline(m_owner->io),
          m_acceptedAt(acceptedAt),
          m_other(std::move(other))
    {
    }

    void Start()
    {
        // A connection that stays silent or stops partway through a header is passed on when this
        // runs out, with whatever it sent still unread.
        m_deadline.expires_after(std::chrono::milliseconds(m_owner->firstBytesMs));
        m_deadline.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (!ec && !self->m_done)
                self->Pass();
        });
        Wait();
    }

    void Wait()
    {
        m_socket.async_wait(tcp::socket::wait_read,
                            [self = shared_from_this()](const boost::system::error_code& ec) { self->OnReadable(ec); });
    }

    void Close()
    {
        // Set before the cancels, because a handler already queued with a success code still runs
        // and must find the probe finished. The map entry is left to the caller.
        m_done = true;
        boost::system::error_code ec;
        m_timer.cancel();
        m_deadline.cancel();
        m_socket.close(ec);
    }

private:
    void OnReadable(const boost::system::error_code& ec)
    {
        // After Pass or Close the pending wait still completes; this check keeps it from touching
        // a socket that has moved on or closed.
        if (m_done || m_owner->closed || !m_socket.is_open())
            return;
        std::array<unsigned char, 8> head{};
        boost::system::error_code peekError;
        const std::size_t n = ec ? 0 : m_socket.receive(asio::buffer(head), tcp::socket::message_peek, peekError);
        // Errors and an early end of stream take the same way out as foreign bytes, so closing
        // such a connection is left to the receiver of the callback.
        if (ec || peekError || n == 0 || !HeaderPrefix(head.data(), n))
            return Pass();
        if (n == head.size()) {
            m_done = true;
            m_deadline.cancel();
            boost::system::error_code readError;
            // Takes the header off the stream for good, so that an upstream test counts only what
            // follows it. The peek has just seen all eight bytes, so this blocking read does not
            // wait.
            asio::read(m_socket, asio::buffer(head), readError);
            auto keep = shared_from_this();
            // Drops the map's reference before the socket moves out; `keep` holds the probe until
            // this method returns.
            m_owner->probes.erase(m_id);
            if (readError)
                return;
            return m_owner->Begin(m_owner, std::move(m_socket), Big32(head.data()));
        }
        // Part of a header: the rest is on its way. The socket stays
        // readable meanwhile, so the next look is after a short pause.
        m_timer.expires_after(std::chrono::milliseconds(2));
        m_timer.async_wait([self = shared_from_this()](const boost::system::error_code& e) {
            if (!e && !self->m_done)
                self->Wait();
        });
    }

    // Gives the connection up to the callback, at most once because m_done is set first. The
    // original accept time goes along, so time spent waiting here still counts towards the
    // first-frame limit.
    void Pass()
    {
        m_done = true;
        auto keep = shared_from_this();
        boost::system::error_code ec;
        m_timer.cancel();
        m_deadline.cancel();
        m_socket.cancel(ec);  // its wait ends before the socket moves on
        m_owner->probes.erase(m_id);
        m_other(std::move(m_socket), m_acceptedAt);
    }

    std::shared_ptr<CState> m_owner;
    std::uint64_t m_id;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    asio::steady_timer m_deadline;
    std::uint64_t m_acceptedAt;
    Other m_other;
    bool m_done = false;
};

class CRelayBandwidthTests::CTest : public std::enable_shared_from_this<CTest> {
public:
    CTest(std::shared_ptr<CState> owner, std::uint64_t id, tcp::socket socket, std::uint32_t mode)
        : m_owner(std::move(owner)),
          m_id(id),
          m_socket(std::move(socket)),
          m_timer(m_owner->io),
          m_mode(mode),
          m_buffer(kChunk, '\0'),
          m_last(std::chrono::steady_clock::now())
    {
        // Downstream tests send this filler over and over; upstream tests overwrite it, since the
        // same buffer receives their reads.
        for (std::size_t i = 0; i < m_buffer.size(); ++i)
            m_buffer[i] = static_cast<char>('a' + i % 26);
    }

    void Start()
    {
        const unsigned char answer[8] = {
            0, 0, static_cast<unsigned char>(m_mode >> 8), static_cast<unsigned char>(m_mode), 0, 0, 0, 0};
        // Copied into a member because the buffer must stay valid until the asynchronous write
        // completes, after this method has returned.
        std::copy(answer, answer + 8, m_answer.begin());
        asio::async_write(m_socket, asio::buffer(m_answer),
                          [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                              if (ec)
                                  return self->End();
                              // Restarts the clock, so that the time the echo took earns no
                              // budget.
                              self->m_last = std::chrono::steady_clock::now();
                              self->Next();
                          });
    }

    void Close()
    {
        boost::system::error_code ec;
        m_timer.cancel();
        m_socket.close(ec);
    }

private:
    // Starts one read or write, or a pause when the budget is too small; each completion calls it
    // again, so a test never has two transfers under way.
    void Next()
    {
        if (m_owner->closed)
            return;
        std::size_t n = kChunk;
        if (m_owner->pace != 0) {
            const auto now = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(now - m_last).count();
            m_last = now;
            // Bits become bytes: a pace of 8,000,000 gives 1,000,000 bytes per second, so 5 ms
            // earn 5,000 bytes and the cap below is 200,000. The cap's floor of two blocks matters
            // at low paces: under 41,440 bits per second, 200 ms earn less than one block and a
            // downstream test would never send.
            const double rate = static_cast<double>(m_owner->pace) / 8;
            // At most 200 ms of budget saved up: enough to make up for a
            // late turn of a loaded relay thread, too little for a burst
            // that a one-second reading would notice.
            m_budget = std::min(m_budget + rate * seconds, std::max(rate / 5, 2.0 * kBlock));
            const std::size_t allowed = static_cast<std::size_t>(m_budget);
            // Downstream sends whole blocks only: 5,000 allowed bytes make 4 blocks, 4,144 bytes,
            // and the other 856 stay in the budget. Upstream may read any number.
            n = std::min(kChunk, m_mode == kDownstream ? allowed / kBlock * kBlock : allowed);
            if (n == 0) {
                m_timer.expires_after(kTick);
                m_timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
                    if (!ec)
                        self->Next();
                });
                return;
            }
        }
        auto done = [self = shared_from_this()](const boost::system::error_code& ec, std::size_t moved) {
            if (ec)
                return self->End();
            (self->m_mode == kDownstream ? self->m_owner->sent : self->m_owner->read) += moved;
            // Charged by what really moved: a read may return fewer bytes than n, and the
            // difference stays available.
            self->m_budget -= static_cast<double>(moved);
            self->Next();
        };
        if (m_mode == kDownstream)
            asio::async_write(m_socket, asio::buffer(m_buffer.data(), n), done);
        else
            m_socket.async_read_some(asio::buffer(m_buffer.data(), n), done);
    }

    // Reached on any transfer error, which includes the client closing. After the owner's Close it
    // does no harm: the socket is already closed and the emptied map has no such id.
    void End()
    {
        Close();
        auto keep = shared_from_this();
        m_owner->tests.erase(m_id);
    }

    std::shared_ptr<CState> m_owner;
    std::uint64_t m_id;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    std::uint32_t m_mode;
    std::vector<char> m_buffer;
    std::array<unsigned char, 8> m_answer{};
    std::chrono::steady_clock::time_point m_last;
    double m_budget = 0;
};

CRelayBandwidthTests::CRelayBandwidthTests(asio::io_context& io, std::uint64_t paceBitsPerSecond,
                                           std::uint32_t maxTests, std::uint32_t firstBytesMs)
    : m_state(std::make_shared<CState>(io, paceBitsPerSecond, maxTests, firstBytesMs))
{
}

CRelayBandwidthTests::~CRelayBandwidthTests()
{
    Close();
}

void CRelayBandwidthTests::Sort(tcp::socket socket, std::uint64_t acceptedAt, Other other)
{
    // The socket was taken by value, so returning here destroys and thereby closes it.
    if (m_state->closed)
        return;
    const std::uint64_t id = ++m_state->nextId;
    auto probe = std::make_shared<CProbe>(m_state, id, std::move(socket), acceptedAt, std::move(other));
    m_state->probes[id] = probe;
    probe->Start();
}

void CRelayBandwidthTests::CState::Begin(const std::shared_ptr<CState>& self, tcp::socket socket, std::uint32_t mode)
{
    if (closed)
        return;
    // Checked before the echo, so a refused client sees its connection close without an answer.
    // Probes still waiting for their header do not count.
    if (tests.size() >= maxTests) {
        // Each test holds a connection busy for seconds: a client may not
        // hold the endpoint with many.
        ++refused;
        boost::system::error_code ec;
        socket.close(ec);
        return;
    }
    if (pace != 0) {
        // Small system buffers, so that what the pace holds back waits at
        // the client and its count of bytes sent follows the pace, instead of
        // megabytes vanishing into the buffers at once.
        boost::system::error_code ec;
        socket.set_option(tcp::socket::receive_buffer_size(16 * 1024), ec);
        socket.set_option(tcp::socket::send_buffer_size(16 * 1024), ec);
    }
    const std::uint64_t id = ++nextId;
    auto test = std::make_shared<CTest>(self, id, std::move(socket), mode);
    tests[id] = test;
    test->Start();
}

void CRelayBandwidthTests::Close()
{
    if (m_state->closed)
        return;
    // Set before the sockets close, so handlers that run later start no new transfer or test. The
    // early return above makes a second call, such as the destructor's, harmless.
    m_state->closed = true;
    // Moved out first: a close may end a test, which leaves the map.
    auto probes = std::move(m_state->probes);
    auto tests = std::move(m_state->tests);
    for (auto& [id, probe] : probes)
        probe->Close();
    for (auto& [id, test] : tests)
        test->Close();
}

std::uint64_t CRelayBandwidthTests::Bytes(bool sent) const
{
    // Counts payload only, without the header or its echo, and stays readable after Close. A write
    // that fails partway adds nothing.
    return sent ? m_state->sent : m_state->read;
}

std::size_t CRelayBandwidthTests::Running() const
{
    return m_state->tests.size();
}

std::uint64_t CRelayBandwidthTests::Refused() const
{
    return m_state->refused;
}
