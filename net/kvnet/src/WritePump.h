#pragma once
// Drains a connection's send queue into its socket. One gathered write of up
// to three queued blocks is in flight at a time: a second write issued while a
// short one is being continued would interleave frame bytes on the wire.
//
// Threads: Send from any thread; every socket operation is started on the
// connection's service thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "BufferPool.h"

namespace kvnet::internal {

class CWritePump {
public:
    // outstanding counts the write in flight (the owner counts its read there
    // too); onFailure closes the owner, on the service thread.
    CWritePump(boost::asio::ip::tcp::socket& socket, CBufferPool& pool, std::atomic<int>& outstanding,
               std::function<void()> onFailure);
    CWritePump(const CWritePump&) = delete;
    CWritePump& operator=(const CWritePump&) = delete;

    // Queues one send (raw bytes or one frame) and makes sure the pump runs.
    void Send(const char* data, int len, bool raw);
    // Service thread, when the owner closes: nothing further starts.
    void Stop();

private:
    static constexpr int kBlocksPerWrite = 3;

    void StartWrite();
    void OnWriteDone(const boost::system::error_code& ec, std::size_t n);

    boost::asio::ip::tcp::socket& m_socket;
    CBufferPool& m_pool;
    std::atomic<int>& m_outstanding;
    std::function<void()> m_onFailure;

    std::mutex m_lock;
    bool m_active = false;  // a write is in flight or about to start
    bool m_stopped = false;

    // Service thread only.
    std::vector<std::unique_ptr<CDataBuffer>> m_inFlight;
    std::vector<boost::asio::const_buffer> m_buffers;
};

}  // namespace kvnet::internal
