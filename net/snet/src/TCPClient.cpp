/*
 * Hands the frames and the disconnect of one framed connection to a notify object held by
 * reference, so that object must outlive the client.
 */
#include "snet/TCPClient.h"

CTCPClient::CTCPClient(CTCPClientNotify& notify, SOCKET s) : CConnection(s, false), m_rNotify(notify)
{
    Register();
}

CTCPClient::~CTCPClient() = default;

void CTCPClient::OnReceivedFrame(const char* data, int len)
{
    m_rNotify.OnReceivedFrame(data, len);
}

void CTCPClient::OnDisconnected()
{
    m_rNotify.OnDisconnected();
}

std::uint32_t CTCPClient::GetLocalAddress()
{
    return m_socket.GetLocalAddress();
}
