/*
 * Gives a sign of life until real page counts exist: a thread writes a rising number to the
 * current-page word until the destructor stops it.
 */
#include "printblock/Heartbeat.h"

namespace kvprint {

CHeartbeat::CHeartbeat(IProgressBlock& block, std::chrono::milliseconds interval)
    : m_block(block), m_interval(interval), m_thread([this] { Run(); })
{
}

CHeartbeat::~CHeartbeat()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The join lets Run write its closing zero before the destructor returns, so that zero cannot
    // overwrite a later count.
    m_thread.join();
}

void CHeartbeat::Run()
{
    m_block.Write(kState, kConverting);
    std::int32_t beat = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, m_interval, [this] { return m_stop; }))
        m_block.Write(kCurrentPage, ++beat);
    // The converter's page count starts from nothing.
    m_block.Write(kCurrentPage, 0);
}

}  // namespace kvprint
