#include "media/LocalMCUVideo.h"

#include "LocalRelayRead.h"
#include "media/MediaDrops.h"

CLocalMCUVideo::CLocalMCUVideo() : CLiveInstance(this) {}

CLocalMCUVideo::~CLocalMCUVideo() = default;

// No sink, session or channel is held, so there is nothing to check or free.
void CLocalMCUVideo::DoCheck() {}

void CLocalMCUVideo::ReleaseConnections() {}

bool CLocalMCUVideo::DoSendData() { return false; }

void CLocalMCUVideo::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t, std::uint16_t)
{
    McuDatagram d;
    if (ReadForLocalRelay(MCU_MEDIA_VIDEO, data, len, d))
        CountMediaDrop(EMediaDrop::UnknownId);
}
