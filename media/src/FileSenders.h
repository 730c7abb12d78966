#pragma once
// The file senders of the two transports (StreamSender.h).
#include "StreamSender.h"

class CFileSenderUDP final : public kvmedia::CStreamSenderUDP<kvmedia::FileMedium> {
public:
    using CStreamSenderUDP::CStreamSenderUDP;
};

class CFileSenderTCP final : public kvmedia::CStreamSenderTCP<kvmedia::FileMedium> {
public:
    using CStreamSenderTCP::CStreamSenderTCP;
};
