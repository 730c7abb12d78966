#include "VoicePlayerChannel.h"

IVoicePlayerChannel* CVoicePlayerChannel::Create()
{
    auto* channel = new CVoicePlayerChannel;
    channel->m_player = CreateGainedAudioPlayerChannel(*channel, *channel);
    if (!channel->m_player) {
        delete channel;
        return nullptr;
    }
    return channel;
}

void CVoicePlayerChannel::PlayPacket(const char* data, int length)
{
    if (!data || length < static_cast<int>(kVoicePacketOverhead) ||
        static_cast<std::uint8_t>(data[length - 1]) != kVoicePacketTrailer)
        return;
    // Without key and 0xF1 the bytes read as an audio packet whose trailer
    // position holds the key's first byte (a player does not look at it).
    m_player->PlayAudioPacket(data, length - static_cast<int>(kVoicePacketKeySize));
}

void CVoicePlayerChannel::Release()
{
    m_player->Release();
    delete this;
}
