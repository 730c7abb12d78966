#pragma once
// The audio receiver from a peer's local relay over the path the
// peer-to-peer manager sets up: it asks the manager for the path, sends its
// connect to the peer once the path is up, and otherwise talks as the UDP
// receiver does.
//
// Threads: as the audio receivers (AudioReceiver.h).
#include <cstdint>
#include <string>

#include "AudioReceiverUDP.h"

class CAudioReceiverP2P final : public CAudioReceiverUDP {
public:
    CAudioReceiverP2P(IAudioReceiverNotify& notify, std::uint32_t channelId, std::uint32_t peerUserId);

    // False without a local relay or a peer-to-peer manager.
    bool Connect(const std::string& vud);
};
