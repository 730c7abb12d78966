#include "media/LocalMCUAudio.h"

#include "LocalRelayRead.h"
#include "media/MediaDrops.h"

CLocalMCUAudio::CLocalMCUAudio() : CLiveInstance(this) {}

CLocalMCUAudio::~CLocalMCUAudio() = default;

// No sink, session or channel is held, so there is nothing to check or free.
void CLocalMCUAudio::DoCheck() {}

void CLocalMCUAudio::ReleaseConnections() {}

void CLocalMCUAudio::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t, std::uint16_t)
{
    McuDatagram d;
    if (ReadForLocalRelay(MCU_MEDIA_AUDIO, data, len, d))
        CountMediaDrop(EMediaDrop::UnknownId);
}
