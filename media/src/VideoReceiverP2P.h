#pragma once
// The video receiver from a peer's local relay over the path the
// peer-to-peer manager sets up: the audio twin's dialogue (AudioReceiverP2P.h)
// with the UDP video receiver's session.
//
// Threads: as the video receivers (VideoReceiver.h).
#include <cstdint>
#include <string>

#include "VideoReceiverUDP.h"

class CVideoReceiverP2P final : public CVideoReceiverUDP {
public:
    CVideoReceiverP2P(IVideoReceiverNotify& notify, std::uint32_t channelId, std::uint32_t peerUserId);

    // False without a local relay or a peer-to-peer manager, or when the
    // session cannot start.
    bool Connect(const std::string& vud);
};
