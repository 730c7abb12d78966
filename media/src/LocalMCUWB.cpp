#include "media/LocalMCUWB.h"

#include "LocalRelayRead.h"
#include "media/MediaDrops.h"

CLocalMCUWB::CLocalMCUWB() : CLiveInstance(this) {}

CLocalMCUWB::~CLocalMCUWB() = default;

// No sink, session or channel is held, so there is nothing to check or free.
void CLocalMCUWB::DoCheck() {}

void CLocalMCUWB::ReleaseConnections() {}

bool CLocalMCUWB::DoSendData() { return false; }

void CLocalMCUWB::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t, std::uint16_t)
{
    McuDatagram d;
    if (ReadForLocalRelay(MCU_MEDIA_WB, data, len, d))
        CountMediaDrop(EMediaDrop::UnknownId);
}

bool CLocalMCUWB::OnTcpSessionNotifyValidate(ITcpSession*, std::uint32_t type, const void* data, int len)
{
    McuTcpValidate v;
    if (ReadTcpForLocalRelay(MCU_TCP_WB_CLIENT, type, data, len, v))
        CountMediaDrop(EMediaDrop::TcpUnknownChannel);
    return false;
}
