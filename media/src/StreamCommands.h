#pragma once
// The commands of the desktop and file media stand in the same order; the
// file ones 14 above the desktop ones.
#include <cstdint>

namespace kvmedia {

// Commands of a stream medium, as offsets from its connect.
enum EStreamCommand : std::uint8_t {
    kStreamConnect = 0,
    kStreamConnectAck,
    kStreamKeepAlive,
    kStreamKeepAliveAck,
    kStreamSinkData,
    kStreamReceiverData,
    kStreamDisconnect,
    kStreamRegister,
    kStreamRegisterAck,
    kStreamSenderData,
    kStreamRelayData,
    kStreamSenderKeepAlive,
    kStreamSenderKeepAliveAck,
    kStreamSenderDisconnect,
};

}  // namespace kvmedia
