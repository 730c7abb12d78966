/*
 * Binds the shared stream receivers to the desktop medium and turns the data a channel hands its
 * receiver into upstream traffic.
 */
#pragma once
// The desktop receivers of the four transports (StreamReceiver.h).
#include "StreamReceiver.h"

class CDesktopReceiverUDP : public kvmedia::CStreamReceiverUDP<kvmedia::DesktopMedium> {
public:
    using CStreamReceiverUDP::CStreamReceiverUDP;
    void OnDesktopChannelData(const void* data, int len) override { Upstream(data, len); }
};

// Adds no code, only a type of its own; the ConnectPeer that DesktopEndpoints.cpp calls on it is
// inherited.
class CDesktopReceiverP2P final : public CDesktopReceiverUDP {
public:
    using CDesktopReceiverUDP::CDesktopReceiverUDP;
};

class CDesktopReceiverTCP : public kvmedia::CStreamReceiverTCP<kvmedia::DesktopMedium> {
public:
    using CStreamReceiverTCP::CStreamReceiverTCP;
    // Called from CDesktopChannel::OnDesktopChannelData, after the sinks.
    void OnDesktopChannelData(const void* data, int len) override { Upstream(data, len); }
};

class CDesktopReceiverP2PTCP final : public CDesktopReceiverTCP {
public:
    using CDesktopReceiverTCP::CDesktopReceiverTCP;
};
