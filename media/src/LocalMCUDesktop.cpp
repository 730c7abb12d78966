#include "media/LocalMCUDesktop.h"

#include "LocalRelayRead.h"
#include "media/MediaDrops.h"

CLocalMCUDesktop::CLocalMCUDesktop() : CLiveInstance(this) {}

CLocalMCUDesktop::~CLocalMCUDesktop() = default;

// No sink, session or channel is held, so there is nothing to check or free.
void CLocalMCUDesktop::DoCheck() {}

void CLocalMCUDesktop::ReleaseConnections() {}

bool CLocalMCUDesktop::DoSendData() { return false; }

void CLocalMCUDesktop::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t, std::uint16_t)
{
    McuDatagram d;
    if (ReadForLocalRelay(MCU_MEDIA_DESKTOP, data, len, d))
        CountMediaDrop(EMediaDrop::UnknownId);
}

bool CLocalMCUDesktop::OnTcpSessionNotifyValidate(ITcpSession*, std::uint32_t type, const void* data, int len)
{
    McuTcpValidate v;
    if (ReadTcpForLocalRelay(MCU_TCP_DESKTOP_RECEIVER, type, data, len, v))
        CountMediaDrop(EMediaDrop::TcpUnknownChannel);
    return false;
}
