#pragma once
// The links of a conversation that do nothing, and a wire of the test that
// carries calls from one side to the other: the tests' sides derive from the
// links and override the ones they follow.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "MsgViewAsks.h"

class NullMsgViewActions : public IMsgViewActions {
public:
    void CancelVideoCall() override {}
    void AcceptVideoCall() override {}
    void RejectVideoCall() override {}
    void CancelAudioCall() override {}
    void AcceptAudioCall() override {}
    void RejectAudioCall() override {}
    void CancelFileOffer(std::uint32_t) override {}
    void SendFileToCabinet(std::uint32_t) override {}
    void AcceptFile(std::uint32_t) override {}
    void RejectFile(std::uint32_t) override {}
    bool AcceptFileAs(std::uint32_t) override { return false; }
    void HangupDesktop(bool) override {}
    void AcceptDesktop() override {}
    void HangupWhiteboard(bool) override {}
    void AcceptWhiteboard() override {}
    void OpenReceivedPath(const std::wstring&) override {}
    void ShowUserFileMgr() override {}
    void SendOrgFile() override {}
    void RecordVoiceMail() override {}
};

// What one side sends the other waits here and arrives, in order, when the
// test pumps: nothing reaches a peer inside the call that sent it.
struct PumpedWire {
    std::deque<std::function<void()>> queue;
    void Pump()
    {
        while (!queue.empty()) {
            auto call = std::move(queue.front());
            queue.pop_front();
            call();
        }
    }
};
