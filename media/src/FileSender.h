#pragma once
// The family of file senders (IFileSender.h): one more sink of the
// channel, whose frames go to a platform relay, and what the local relay's
// file part calls on the UDP kind (the relay's answers, keep-alives and
// session packets, the sending pass). The desktop senders' twin is DesktopSender.h.
//
// Threads: SendData on the owner's feeding thread under the channel's sink
// lock; the relay's calls on the media socket's receive thread; DoSendData on
// the relay thread; the interface from the owner's thread.
#include <cstdint>

#include "media/FileSink.h"
#include "media/IFileSender.h"

class CFileSender : public CFileSink, public IFileSender {
public:
    CFileSender(CFileChannel& channel, IFileSenderNotify& notify) : CFileSink(channel), m_notify(notify) {}

    void OnFileChannelData(const void* data, int len) override { SendData(data, len); }
    virtual void SendData(const void* data, int len) = 0;

    virtual void OnReceivedConnectACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedKeepAlive(std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedFrameACK(const char*, int, std::uint32_t, std::uint16_t) {}
    virtual bool DoSendData() { return false; }

protected:
    IFileSenderNotify& m_notify;
};
