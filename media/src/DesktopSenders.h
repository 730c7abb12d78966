#pragma once
// The desktop senders of the two transports (StreamSender.h).
#include "StreamSender.h"

class CDesktopSenderUDP final : public kvmedia::CStreamSenderUDP<kvmedia::DesktopMedium> {
public:
    using CStreamSenderUDP::CStreamSenderUDP;
};

class CDesktopSenderTCP final : public kvmedia::CStreamSenderTCP<kvmedia::DesktopMedium> {
public:
    using CStreamSenderTCP::CStreamSenderTCP;
};
