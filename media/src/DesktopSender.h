#pragma once
// The family of desktop senders (IDesktopSender.h): one more sink of the
// channel, whose frames go to a platform relay, and what the local relay's
// desktop part calls on the UDP kind (the relay's answers, keep-alives and
// session packets, the sending pass). The file senders' twin is FileSender.h.
//
// Threads: SendData on the owner's feeding thread under the channel's sink
// lock; the relay's calls on the media socket's receive thread; DoSendData on
// the relay thread; the interface from the owner's thread.
#include <cstdint>

#include "media/DesktopSink.h"
#include "media/IDesktopSender.h"

class CDesktopSender : public CDesktopSink, public IDesktopSender {
public:
    CDesktopSender(CDesktopChannel& channel, IDesktopSenderNotify& notify) : CDesktopSink(channel), m_notify(notify) {}

    void OnDesktopChannelData(const void* data, int len) override { SendData(data, len); }
    virtual void SendData(const void* data, int len) = 0;

    virtual void OnReceivedConnectACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedKeepAlive(std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedFrameACK(const char*, int, std::uint32_t, std::uint16_t) {}
    virtual bool DoSendData() { return false; }

protected:
    IDesktopSenderNotify& m_notify;
};
