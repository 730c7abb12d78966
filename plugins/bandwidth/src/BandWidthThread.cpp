#include "bandwidth/BandWidthThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <vector>

#include "base/Clock.h"
#include "base/DataPacket.h"

namespace {

constexpr int kBlock = 1036;

}  // namespace

CBandWidthThread::CBandWidthThread(CLoopToken& owner, Progress progress, std::uint32_t testMs, int seconds)
    : m_owner(owner), m_progress(std::move(progress)), m_testMs(testMs), m_seconds(seconds)
{
}

CBandWidthThread::~CBandWidthThread()
{
    Stop();
}

bool CBandWidthThread::Start(const std::string& ip, std::uint16_t port, int mode)
{
    if ((mode != kBandWidthUpstream && mode != kBandWidthDownstream) || ip.empty())
        return false;
    m_ip = ip;
    m_port = port;
    m_mode = mode;
    return StartThread();
}

void CBandWidthThread::Stop()
{
    m_stop = true;
    m_socket.Stop();
    WaitForStop();
    m_socket.Close();
}

void CBandWidthThread::Post(int stage, std::uint64_t value)
{
    m_owner.Post([progress = m_progress, stage, value] { progress(stage, value); });
}

void CBandWidthThread::Keep(std::uint64_t reading)
{
    if (reading < m_min.load())
        m_min = reading;
    if (reading > m_max.load())
        m_max = reading;
}

void CBandWidthThread::ThreadProcMain()
{
    Post(kBandWidthConnecting, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    // Without a socket or an address the test cannot run: reported as a
    // failed connection, so that the window lets the next start through.
    if (inet_pton(AF_INET, m_ip.c_str(), &address.sin_addr) != 1 || !m_socket.Create(1) ||
        !m_socket.Connect(address, m_seconds)) {
        Post(kBandWidthConnectFailed, 0);
        return;
    }
    Post(kBandWidthConnected, 0);
    CDataOutPacket request(true, 8);
    request << static_cast<std::uint32_t>(m_mode) << std::uint32_t{0};
    char answer[8];
    std::uint32_t mode = 0;
    std::uint32_t zero = 1;
    const bool answered = m_socket.SendAll(reinterpret_cast<const char*>(request.GetData()), 8, m_seconds) == 8 &&
                          m_socket.ReceiveAll(answer, 8, m_seconds) == 8;
    if (answered)
        CDataInPacket(answer, 8) >> mode >> zero;
    if (!answered || mode != static_cast<std::uint32_t>(m_mode) || zero != 0) {
        Post(kBandWidthVerifyFailed, 0);
        return;
    }
    Post(kBandWidthVerified, 0);

    std::vector<char> block(kBlock, 'k');
    const std::uint32_t start = GetTimestamp();
    std::uint32_t intervalStart = start;
    std::uint64_t total = 0;
    std::uint64_t intervalFrom = 0;
    std::uint32_t now = start;
    // Upstream counts what has crossed the link: what Send accepted less
    // what still waits in the system's send buffer, which takes megabytes
    // at once on a fast connection and would read as a burst of speed.
    auto crossed = [&] {
        if (m_mode == kBandWidthDownstream)
            return total;
        const std::uint64_t waiting = m_socket.Unacknowledged();
        return waiting < total ? total - waiting : 0;
    };
    while (!m_stop.load()) {
        const int moved = m_mode == kBandWidthDownstream ? m_socket.Receive(block.data(), kBlock, m_seconds)
                                                         : m_socket.Send(block.data(), kBlock, m_seconds);
        now = GetTimestamp();
        if (moved <= 0)
            break;
        total += static_cast<std::uint64_t>(moved);
        if (now - start >= m_testMs)
            break;
        if (now - intervalStart >= 1000) {
            const std::uint64_t at = crossed();
            const std::uint64_t reading = (at > intervalFrom ? at - intervalFrom : 0) * 8;
            Keep(reading);
            Post(kBandWidthReading, reading);
            intervalStart = now;
            intervalFrom = at;
        }
    }
    total = crossed();
    // Over the time measured, in 64 bits: a test that ends early is not
    // rated as a fraction of its rate, and a fast link does not overflow.
    const std::uint64_t elapsed = now - start;
    const std::uint64_t average = elapsed == 0 ? total * 8 : total * 8 * 1000 / elapsed;
    Keep(average);
    Post(kBandWidthFinished, average);
}
