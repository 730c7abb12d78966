/*
 * Runs the accepting side of a handshake: it reads one request from an accepted socket and passes
 * type, payload and socket to the notify. It sends nothing itself, so the loop is only ever asked
 * to watch for reading. The done and failed marks tell the owner when the object can be collected
 * with ReleaseConnections.
 */
#include "snet/SocketServer.h"

#include <new>

#include "Elapsed.h"
#include "HandshakeReader.h"
#include "LoopInternal.h"
#include "base/Clock.h"
#include "snet/IOEventManager.h"

CSocketServer::CSocketServer(CSocketServerNotify& notify)
    : m_rNotify(notify), m_startTime(GetTimestamp()), m_request(new CHandshakeReader)
{
}

CSocketServer::~CSocketServer() = default;

// Takes ownership of s; the loop can call OnRead as soon as the event is added, so the socket is
// attached first.
bool CSocketServer::Connect(SOCKET s)
{
    m_socket.Attach(s);
    m_registered = s;
    CIOEventManager::AddIOEvent(s, this);
    return true;
}

bool CSocketServer::IsExpired()
{
    // Finished handshakes count as expired as well, whatever their age, so one test finds
    // everything that can be dropped.
    if (m_bFailed || m_bDone)
        return true;
    return snet::ElapsedSince(m_startTime, GetTimestamp()) > kExpiryMs;
}

bool CSocketServer::IsPending()
{
    return !m_bFailed && !m_bDone;
}

void CSocketServer::ReleaseConnections()
{
    SNetRemoveIOEventIf(m_registered, this);
    m_socket.Close();
    delete this;
}

bool CSocketServer::WantReading()
{
    return m_socket.IsValid();
}

bool CSocketServer::WantWriting()
{
    return false;
}

int CSocketServer::OnWrite()
{
    return 0;
}

int CSocketServer::Fail()
{
    if (m_bFailed)
        return -1;
    m_bFailed = true;
    m_socket.Close();
    m_rNotify.OnSocketServerFailed(this);
    return -1;
}

int CSocketServer::OnRead()
{
    if (!m_socket.IsValid())
        return -1;
    int n = m_request->ReadFrom(m_socket.GetSocket());
    if (n < 0 || m_request->GetState() == CHandshakeReader::State::Bad)
        return Fail();
    // An incomplete request keeps its bytes in the reader, and the next call continues from there.
    if (m_request->GetState() != CHandshakeReader::State::Done)
        return n > 0 ? 1 : 0;

    SOCKET s = m_socket.Detach();
    SNetRemoveIOEventIf(s, this);
    m_registered = INVALID_SOCKET;
    // Set before the notify runs, so IsPending already answers false during the callback; a
    // refusal turns the mark into a failure below.
    m_bDone = true;
    if (m_rNotify.OnSocketServerConnected(this, s, m_request->Type(), m_request->Data(),
                                          static_cast<int>(m_request->Length())))
        return 0;
    m_bDone = false;
    return Fail();
}
