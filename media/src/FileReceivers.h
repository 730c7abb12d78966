/*
 * Binds the shared stream receivers to the file medium: channel data goes upstream, and the frames
 * still queued for it are reported back.
 */
#pragma once
// The file receivers of the four transports (StreamReceiver.h).
#include "StreamReceiver.h"

class CFileReceiverUDP : public kvmedia::CStreamReceiverUDP<kvmedia::FileMedium> {
public:
    using CStreamReceiverUDP::CStreamReceiverUDP;
    void OnFileChannelData(const void* data, int len) override { Upstream(data, len); }
    // CFileChannel::GetBufferingFrameCount passes this count to its core; the desktop receivers
    // have no such override.
    std::uint32_t GetBufferingFrameCount() override { return QueuedFrames(); }
};

class CFileReceiverP2P final : public CFileReceiverUDP {
public:
    using CFileReceiverUDP::CFileReceiverUDP;
};

class CFileReceiverTCP : public kvmedia::CStreamReceiverTCP<kvmedia::FileMedium> {
public:
    using CStreamReceiverTCP::CStreamReceiverTCP;
    void OnFileChannelData(const void* data, int len) override { Upstream(data, len); }
    std::uint32_t GetBufferingFrameCount() override { return QueuedFrames(); }
};

// A distinct type without code of its own; FileEndpoints.cpp starts it with the inherited
// ConnectPeer, not with relay sets.
class CFileReceiverP2PTCP final : public CFileReceiverTCP {
public:
    using CFileReceiverTCP::CFileReceiverTCP;
};
