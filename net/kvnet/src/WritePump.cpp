/*
 * Sends queued blocks over TCP, one gathered write at a time. Send queues a block and posts
 * StartWrite if the pump is idle, and each completed write starts the next until the queue is
 * empty. Stop or a failed write ends the chain. The flags are guarded by m_lock, and the in-flight
 * blocks stay owned here until their write completes.
 */
#include "WritePump.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace kvnet::internal {

CWritePump::CWritePump(boost::asio::ip::tcp::socket& socket, CBufferPool& pool, std::atomic<int>& outstanding,
                       std::function<void()> onFailure)
    : m_socket(socket), m_pool(pool), m_outstanding(outstanding), m_onFailure(std::move(onFailure))
{
    m_inFlight.reserve(kBlocksPerWrite);
    m_buffers.reserve(kBlocksPerWrite);
}

void CWritePump::Send(const char* data, int len, bool raw)
{
    {
        // Queueing and the check of m_active are one step, so that a block put
        // in just as the pump goes idle is never left behind.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped || !m_pool.PutData(data, len, raw) || m_active)
            return;
        m_active = true;
    }
    boost::asio::post(m_socket.get_executor(), [this] { StartWrite(); });
}

void CWritePump::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopped = true;
}

void CWritePump::StartWrite()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_stopped) {
            while (static_cast<int>(m_inFlight.size()) < kBlocksPerWrite) {
                CDataBuffer* block = m_pool.GetDataBuffer();
                if (!block)
                    break;
                m_inFlight.emplace_back(block);
            }
        }
        // Going idle under the lock that covered the queue check means the next Send finds
        // m_active false and posts a new start.
        if (m_inFlight.empty()) {
            m_active = false;
            return;
        }
    }
    m_buffers.clear();
    for (const auto& block : m_inFlight)
        m_buffers.emplace_back(block->GetData(), static_cast<std::size_t>(block->GetLen()));
    ++m_outstanding;
    boost::asio::async_write(m_socket, m_buffers,
                             [this](const boost::system::error_code& ec, std::size_t n) { OnWriteDone(ec, n); });
}

void CWritePump::OnWriteDone(const boost::system::error_code& ec, std::size_t n)
{
    --m_outstanding;
    bool consumed = !ec;
    for (const auto& block : m_inFlight) {
        if (!consumed)
            break;
        // Blocks of 10 and 20 bytes with n = 30 take 10 and 20 and leave n at 0. With n = 25 the
        // second block keeps 5 bytes, which counts as a failure.
        const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(block->GetLen()));
        consumed = block->Consume(static_cast<int>(take)) && block->GetLen() == 0;
        n -= take;
    }
    m_inFlight.clear();
    if (!consumed || n != 0) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_active = false;
            m_stopped = true;
        }
        m_onFailure();
        return;
    }
    StartWrite();
}

}  // namespace kvnet::internal
