#include "videoctrl/HikStreamPlayer.h"

#include <mutex>

#include "capturecard/CardPlayer.h"

namespace videoctrl {

namespace {

std::mutex g_playerLock;
CHikStreamPlayer* g_players[CHikStreamPlayer::kSlots] = {};

}  // namespace

const std::uint8_t CHikStreamPlayer::kStreamHeader[40] = {
    0x34, 0x48, 0x4B, 0x48, 0xFE, 0xB3, 0xD0, 0xD6, 0x08, 0x03, 0x04, 0x20, 0x00, 0x00,
    0x00, 0x00, 0x03, 0x10, 0x01, 0x10, 0x01, 0x10, 0x10, 0x00, 0x80, 0x3E, 0x00, 0x00,
    0x60, 0x01, 0x20, 0x01, 0x11, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

CHikStreamPlayer* CHikStreamPlayer::Create(IStreamPictureOwner& owner)
{
    std::lock_guard<std::mutex> lock(g_playerLock);
    int slot = 0;
    while (slot < kSlots && g_players[slot])
        ++slot;
    if (slot == kSlots)
        return nullptr;
    const int port = slot + kFirstPort;
    // A port that does not open or play is no player: the play manager
    // treats it as a decoder that could not be opened and tries again at
    // the next key frame.
    if (!Hik_PlayM4_OpenStream(port, kStreamHeader, sizeof kStreamHeader, kStreamBuffer))
        return nullptr;
    Hik_PlayM4_SetDecCallBack(port, &CHikStreamPlayer::OnDecoded);
    Hik_PlayM4_SetStreamOpenMode(port, 0);
    if (!Hik_PlayM4_Play(port, nullptr)) {
        Hik_PlayM4_CloseStream(port);
        return nullptr;
    }
    auto* player = new CHikStreamPlayer(port, owner);
    g_players[slot] = player;
    return player;
}

CHikStreamPlayer::~CHikStreamPlayer()
{
    std::lock_guard<std::mutex> lock(g_playerLock);
    const int slot = m_port - kFirstPort;
    if (slot >= 0 && slot < kSlots && g_players[slot] == this)
        g_players[slot] = nullptr;
}

bool CHikStreamPlayer::Input(const std::uint8_t* data, std::uint32_t length)
{
    return Hik_PlayM4_InputData(m_port, data, length);
}

void CHikStreamPlayer::Close()
{
    // Not under the player lock: stopping waits for the decoding thread,
    // which may be waiting for the lock in OnDecoded.
    Hik_PlayM4_Stop(m_port);
    Hik_PlayM4_CloseStream(m_port);
    delete this;
}

void CHikStreamPlayer::OnDecoded(std::int32_t port, const std::uint8_t* buffer, std::int32_t size,
                                 const FRAME_INFO* info, std::int32_t, std::int32_t)
{
    std::lock_guard<std::mutex> lock(g_playerLock);
    const int slot = port - kFirstPort;
    if (slot < 0 || slot >= kSlots || !g_players[slot] || !buffer || !info || info->type != kPlayFrameYV12 || size <= 0)
        return;
    g_players[slot]->m_owner.OnPicture(buffer, static_cast<std::uint32_t>(size), info->width, info->height);
}

}  // namespace videoctrl
