/*
 * Runs one short exchange over a connection made by the factory. Connect starts it, OnConnected
 * sends the request once the handshake is accepted, and OnReceived passes the answer's address to
 * the owner. Nothing here retries or keeps time.
 */
#include "C2NSession.h"

#include <memory>

#include "base/CmdPacket.h"

CC2NSession::CC2NSession(CC2NSessionNotify& owner, ClientTCPFactory factory)
    : m_owner(owner), m_factory(std::move(factory))
{
}

CC2NSession::~CC2NSession()
{
    // Releasing the connection waits for a callback running on it, so the session must not be
    // released from inside OnC2NAnswer.
    if (m_client)
        m_client->Release();
}

bool CC2NSession::Connect(const std::string& host, std::uint16_t port, int proxyType, const char* proxyHost,
                          std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword)
{
    if (m_client)
        return false;
    m_client = m_factory ? m_factory(*this, kHandshakeType) : nullptr;
    if (!m_client)
        return false;
    if (!m_client->Connect(host, port, proxyType, proxyHost, proxyPort, proxyUser, proxyPassword)) {
        m_client->Release();
        m_client = nullptr;
        return false;
    }
    return true;
}

bool CC2NSession::IsFailed()
{
    // False without a connection too, so a Connect that returned false does not show here.
    return m_client && m_client->IsFailed();
}

void CC2NSession::Release()
{
    delete this;
}

bool CC2NSession::OnHandshakeData(const char*, int)
{
    return true;
}

void CC2NSession::OnConnected()
{
    CCmdPacket packet("VUD_C2N", "CONNECT", 0, 0);
    char* data = nullptr;
    const std::uint32_t len = packet.GetData(&data);
    std::unique_ptr<char[]> owned(data);
    if (data && len > 0 && m_client)
        m_client->Send(data, static_cast<int>(len));
}

void CC2NSession::OnReceived(const char* data, int len)
{
    CCmdPacket packet(data, static_cast<std::uint32_t>(len));
    // An answer with another errcode is dropped and leaves IsFailed unchanged; the owner sees only
    // that no call comes.
    if (packet.GetVud() != "VUD_C2N" || packet.GetCmd() != "CONNECT" || packet.GetAttrib("errcode") != "ok")
        return;
    m_owner.OnC2NAnswer(packet.GetAttrib("ip"), packet.GetAttribUS("port"));
}
