/*
 * Ends the life of an endpoint: it is closed first, its thread is waited for, and the object is
 * deleted last because that thread uses its members.
 */
#include "UdpEndpointThread.h"

#include "Reaper.h"

namespace kvnet::internal {

CUdpEndpointThread::~CUdpEndpointThread() = default;

void CUdpEndpointThread::ReleaseEndpoint()
{
    m_endpoint.MarkReleased();
    if (m_endpoint.OnOwnThread()) {
        m_endpoint.Close();
        DeferRelease([this] {
            m_endpoint.Own().WaitStartFinished();
            WaitForStop();
            delete this;
        });
        return;
    }
    m_endpoint.PostClose();
    m_endpoint.Own().WaitStartFinished();
    WaitForStop();
    delete this;
}

}  // namespace kvnet::internal
