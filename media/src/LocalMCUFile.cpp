#include "media/LocalMCUFile.h"

#include "LocalRelayRead.h"
#include "media/MediaDrops.h"

CLocalMCUFile::CLocalMCUFile() : CLiveInstance(this) {}

CLocalMCUFile::~CLocalMCUFile() = default;

// No sink, session or channel is held, so there is nothing to check or free.
void CLocalMCUFile::DoCheck() {}

void CLocalMCUFile::ReleaseConnections() {}

bool CLocalMCUFile::DoSendData() { return false; }

void CLocalMCUFile::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t, std::uint16_t)
{
    McuDatagram d;
    if (ReadForLocalRelay(MCU_MEDIA_FILE, data, len, d))
        CountMediaDrop(EMediaDrop::UnknownId);
}

bool CLocalMCUFile::OnTcpSessionNotifyValidate(ITcpSession*, std::uint32_t type, const void* data, int len)
{
    McuTcpValidate v;
    if (ReadTcpForLocalRelay(MCU_TCP_FILE_RECEIVER, type, data, len, v))
        CountMediaDrop(EMediaDrop::TcpUnknownChannel);
    return false;
}
