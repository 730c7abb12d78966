#pragma once
// CVodozadWB: a whiteboard call's own board, on both sides of the call: the
// whiteboard channel of the call's id, registered with the process's local
// relay, in which the local whiteboard window takes part as participant 1,
// and the relay sender of the inviting side (the invited side never starts
// it). Its one-second timer drives the sender's reconnect check.
//
// Blocks for participant 1 go to the board the call attached (SetBoard);
// while none is attached they are dropped. The sender's connection report
// is posted to the window thread and reaches the call there (ready), so a
// report that comes while the call is being ended is dropped with it.
//
// Threads: construction, Connect, ReleaseConnections, SetBoard, FromBoard
// and destruction on the window thread. SendWBCommand comes on the
// transport's threads; the board is taken under its lock.
#include <functional>
#include <string>

#include "VodozadWBSender.h"
#include "base/CritSec.h"
#include "base/ThreadLoop.h"
#include "interfaces/IDlgMsg.h"
#include "media/WBChannel.h"

class CVodozadWB : public CWBChannel {
public:
    using Board = std::function<void(const char* data, int length)>;

    // id 0 draws a fresh id. ready: the sender reached its relay (window
    // thread); notice: a system line for the window.
    CVodozadWB(std::uint32_t channelId, IDlgMsgNotify& host, IThreadLoop& loop, IWBClientFactory& clients,
               std::function<void()> ready, std::function<void(const std::wstring&)> notice);
    ~CVodozadWB() override;

    bool Connect() override;
    void ReleaseConnections() override;
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override;
    using CWBChannel::SendWBCommand;

    void SetBoard(Board board);
    // A block the local board made, as participant 1's.
    void FromBoard(const char* data, int length);
    CVodozadWBSender& Sender() { return m_sender; }

private:
    class CSender : public CVodozadWBSender {
    public:
        CSender(CVodozadWB& owner, IWBClientFactory& clients) : CVodozadWBSender(clients), m_owner(owner) {}

    protected:
        std::uint32_t GetSessionId() override { return m_owner.GetWBChannelID(); }
        int GetFirstRelay(tagMCU_ITEM& m) override;
        int GetNextRelay(int index, tagMCU_ITEM& m) override;
        tagAVProxy GetProxy() override { return HostMediaProxy(m_owner.m_host); }
        int GetTransMode() override { return m_owner.m_host.GetDataTransMode(); }
        void OnRelayConnected(std::uint32_t ip) override;

    private:
        CVodozadWB& m_owner;
    };

    IDlgMsgNotify& m_host;
    std::function<void()> m_ready;
    std::function<void(const std::wstring&)> m_notice;
    CSender m_sender;
    CCritSec m_boardLock;
    Board m_board;  // under m_boardLock
    bool m_connected = false;
    IThreadLoop::TimerId m_timerId = 0;
    // Last: queued reports and the timer go first.
    CLoopToken m_posts;
};
