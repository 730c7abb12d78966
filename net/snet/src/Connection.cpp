#include "snet/Connection.h"

#include <memory>

#include "LoopInternal.h"
#include "snet/IOEventManager.h"

namespace {
constexpr int kReceiveChunk = 65535;
// One OnWrite sends at most this much before the loop serves the other
// sockets again, so that one busy sender does not starve them.
constexpr int kWriteBudgetFrames = 64;
constexpr int kWriteBudgetBytes = 1 << 20;
}  // namespace

CConnection::CConnection(SOCKET s) : CConnection(s, true) {}

CConnection::CConnection(SOCKET s, bool registerNow)
{
    m_socket.Attach(s);
    m_socket.SetNoneBlocking(true);
    if (registerNow)
        Register();
}

CConnection::~CConnection()
{
    // Owners release before deleting; should one forget, the loop at least
    // never calls into freed memory.
    SNetRemoveIOEventIf(m_socket.GetSocket(), this);
}

void CConnection::Register()
{
    CIOEventManager::AddIOEvent(m_socket.GetSocket(), this);
}

bool CConnection::WantReading()
{
    return !m_bBroken;
}

bool CConnection::WantWriting()
{
    return !m_bBroken && (HasSendFrameData() || GetCount() > 0);
}

void CConnection::Fail()
{
    m_bBroken = true;
    if (!m_bReported) {
        m_bReported = true;
        OnDisconnected();
    }
}

int CConnection::OnRead()
{
    if (m_bBroken)
        return -1;
    char buffer[kReceiveChunk];
    int n = m_socket.Receive(buffer, kReceiveChunk);
    if (n > 0) {
        if (!OnReceivedData(buffer, n)) {
            Fail();
            return -1;
        }
        return n;
    }
    if (n < 0) {
        Fail();
        return -1;
    }
    return 0;
}

int CConnection::OnWrite()
{
    if (m_bBroken)
        return -1;
    int result = 0;
    if (HasSendFrameData()) {
        result = SendFrame(nullptr, 0);
        if (result < 1)
            return result < 0 ? -1 : 0;
    }
    int frames = 0;
    int bytes = 0;
    while (frames < kWriteBudgetFrames && bytes < kWriteBudgetBytes) {
        std::unique_ptr<CDataBuffer> buffer(GetDataBuffer());
        if (!buffer)
            break;
        const int len = buffer->GetLen();
        result = SendFrame(buffer->GetData(), len);
        if (result < 0)
            return -1;
        ++frames;
        bytes += len + 4;
        if (result == 0)
            return 1;  // the rest waits in the frame's own buffer
    }
    return frames > 0 || result > 0 ? 1 : 0;
}

int CConnection::SendData(const char* data, int len)
{
    int n = m_socket.Send(data, len);
    if (n < 0)
        Fail();
    return n;
}

void CConnection::SetDataBuffer(CDataBuffer* buffer)
{
    CBufferPool::SetDataBuffer(buffer);
    CIOEventManager::WakeUp();
}

void CConnection::ReleaseConnections()
{
    SNetRemoveIOEventIf(m_socket.GetSocket(), this);
    m_socket.Close();
}

void CConnection::OnDisconnected() {}
