/*
 * Runs the connecting side of a handshake on a socket that is already connected. Connect builds
 * the request and registers with the event loop, OnWrite sends it piece by piece, and only then
 * does OnRead collect the answer. A complete answer hands the bare socket to the notify, while any
 * error goes through Fail. m_bSending decides which of the two directions the loop is asked to
 * watch.
 */
#include "snet/SocketClient.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "Elapsed.h"
#include "HandshakeReader.h"
#include "LoopInternal.h"
#include "SocketUtil.h"
#include "base/Clock.h"
#include "snet/IOEventManager.h"

namespace {
// Most significant byte first, whatever the machine's own order: 258 is written as 00 00 01 02.
void WriteBE32(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}
}  // namespace

CSocketClient::CSocketClient(CSocketClientNotify& notify)
    : m_rNotify(notify), m_startTime(GetTimestamp())
{
}

CSocketClient::~CSocketClient() = default;

// On false nothing has been attached, so the caller still owns s; on true this object does.
bool CSocketClient::Connect(SOCKET s, std::uint32_t type, const void* data, int len)
{
    if (s == INVALID_SOCKET || len < 0 || static_cast<std::uint32_t>(len) > CHandshakeReader::kMaxData ||
        (len > 0 && data == nullptr))
        return false;
    std::unique_ptr<char[]> request(new (std::nothrow) char[8 + static_cast<std::size_t>(len)]);
    std::unique_ptr<CHandshakeReader> answer(new (std::nothrow) CHandshakeReader);
    if (!request || !answer)
        return false;
    // The header is the type and the payload length, four bytes each. Type 2 with 3 payload bytes
    // gives 00 00 00 02 00 00 00 03 and then the payload, 11 bytes in all.
    WriteBE32(request.get(), type);
    WriteBE32(request.get() + 4, static_cast<std::uint32_t>(len));
    if (len > 0)
        std::memcpy(request.get() + 8, data, static_cast<std::size_t>(len));
    m_request = std::move(request);
    m_answer = std::move(answer);
    m_requestSize = 8 + len;
    m_requestSent = 0;
    m_bSending = true;
    m_type = type;
    m_socket.Attach(s);
    m_registered = s;
    // Registration comes last because from here on the loop can call in, and it needs the request,
    // the sizes and the socket in place.
    CIOEventManager::AddIOEvent(s, this);
    return true;
}

bool CSocketClient::IsExpired()
{
    // A failed handshake counts as expired at once, so the owner need not wait out kExpiryMs to
    // drop it.
    if (m_bFailed)
        return true;
    return snet::ElapsedSince(m_startTime, GetTimestamp()) > kExpiryMs;
}

void CSocketClient::ReleaseConnections()
{
    // m_registered still holds the number after Fail has closed the socket, so the registration
    // can be removed then too. The object must come from new and must not be touched after this
    // call.
    SNetRemoveIOEventIf(m_registered, this);
    m_socket.Close();
    delete this;
}

bool CSocketClient::WantReading()
{
    return m_socket.IsValid() && !m_bSending;
}

bool CSocketClient::WantWriting()
{
    return m_socket.IsValid() && m_bSending;
}

// Reports a failure once: later calls return -1 without a second notify. The socket is already
// closed when the notify runs.
int CSocketClient::Fail()
{
    if (m_bFailed)
        return -1;
    m_bFailed = true;
    m_socket.Close();
    m_rNotify.OnSocketClientFailed(this, m_type);
    return -1;
}

int CSocketClient::OnWrite()
{
    if (!m_socket.IsValid())
        return -1;
    if (!m_bSending)
        return 0;
    ssize_t n = ::send(m_socket.GetSocket(), m_request.get() + m_requestSent,
                       static_cast<std::size_t>(m_requestSize - m_requestSent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0)
        return snet::IsTransient(errno) ? 0 : Fail();
    // A send may take only part: after 8 of 11 bytes, the next call starts at offset 8 with 3
    // left.
    m_requestSent += static_cast<int>(n);
    if (m_requestSent >= m_requestSize) {
        m_request.reset();
        m_bSending = false;
    }
    return 1;
}

int CSocketClient::OnRead()
{
    if (!m_socket.IsValid())
        return -1;
    if (m_bSending)
        return 0;
    int n = m_answer->ReadFrom(m_socket.GetSocket());
    // Taken as soon as the header is complete, so a failure in the rest of the answer is reported
    // with the answer's type instead of the request's.
    if (m_answer->HasHeader())
        m_type = m_answer->Type();
    if (n < 0 || m_answer->GetState() == CHandshakeReader::State::Bad)
        return Fail();
    if (m_answer->GetState() != CHandshakeReader::State::Done)
        return n > 0 ? 1 : 0;

    // The socket leaves this object before the notify sees it, so whatever
    // the notify registers for it is never mistaken for ours.
    SOCKET s = m_socket.Detach();
    SNetRemoveIOEventIf(s, this);
    m_registered = INVALID_SOCKET;
    // If the notify refuses, Fail finds m_socket empty, so this object does not close s.
    if (m_rNotify.OnSocketClientConnected(this, s, m_type, m_answer->Data(),
                                          static_cast<int>(m_answer->Length())))
        return 0;
    return Fail();
}
