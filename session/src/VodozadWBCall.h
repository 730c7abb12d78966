#pragma once
// CVodozadWBCall: the invited side's way to the inviter's board, the
// transfer with its one-second reconnect timer. A failed direct way sends
// wb_ack; the connection report is posted to the window thread, where it
// shows its line and reaches the call (connected).
//
// Threads: the window thread, but the transfer's connection report (see
// CWBTransfer).
#include <functional>
#include <string>

#include "WBTransfer.h"
#include "base/ThreadLoop.h"
#include "interfaces/IDlgMsg.h"

class CVodozadWBCall : public CWBTransfer {
public:
    CVodozadWBCall(IDlgMsgNotify& host, IThreadLoop& loop, IWBClientFactory& clients, std::uint32_t peerUid,
                   std::function<void()> connected, std::function<void(const std::wstring&)> notice);
    ~CVodozadWBCall() override;

    // Starts the timer and the direct way; a call without a channel or a
    // peer asks for the relay at once.
    void Start(std::uint32_t channelId);
    // Stops the timer and the transfer.
    void Stop();

protected:
    int GetFirstRelay(tagMCU_ITEM& m) override { return m_host.GetFirstRecvMCU(m.ip0, m.ip1, m.ip2, m.port); }
    int GetNextRelay(int index, tagMCU_ITEM& m) override
    {
        return m_host.GetNextRecvMCU(index, m.ip0, m.ip1, m.ip2, m.port);
    }
    tagAVProxy GetProxy() override { return HostMediaProxy(m_host); }
    int GetTransMode() override { return m_host.GetDataTransMode(); }
    void OnDirectFailed() override;
    void OnPeerConnected(std::uint32_t ip) override;

private:
    IDlgMsgNotify& m_host;
    std::uint32_t m_peerUid;
    std::function<void()> m_connected;
    std::function<void(const std::wstring&)> m_notice;
    IThreadLoop::TimerId m_timerId = 0;
    // Last: queued reports and the timer go first.
    CLoopToken m_posts;
};
