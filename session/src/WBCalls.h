#pragma once
// The two ends of a whiteboard call. The inviting side (CWBOutgoingCall)
// opens a board under a fresh channel id, invites with it and, when the
// invited side cannot come directly, runs the relay sender and announces
// its relay; the invited side (CWBIncomingCall) opens a board under the
// same id and, once accepted, reaches the inviter's (CVodozadWBCall). Each
// opens the board window once its way is up (inviter: wb_start; invited:
// the first connection, which sends wb_start); blocks pass between the
// window and the channel unchanged.
//
// Threads: the user-interface thread; see CVodozadWB for the channel's.
#include <cstdint>
#include <memory>

#include "VodozadWB.h"
#include "VodozadWBCall.h"
#include "WBCallControl.h"

class CWBOutgoingCall {
public:
    explicit CWBOutgoingCall(CWBCallControl& owner) : m_owner(owner) {}
    ~CWBOutgoingCall() { Release(); }
    CWBOutgoingCall(const CWBOutgoingCall&) = delete;
    CWBOutgoingCall& operator=(const CWBOutgoingCall&) = delete;

    // Opens the board and sends wb_putcall.
    bool Start(std::uint32_t peerUid);
    // wb_start: the window, once.
    void OnStart();
    // wb_ack: the relay sender, or its relay again when it runs.
    void OnAck();
    // wb_sdp with the sender's relay (zeros before it has answered).
    void SendAddress();
    void SendFromBoard(const char* data, int length);
    void Release();

    CVodozadWB* Channel() const { return m_channel.get(); }
    bool HasWindow() const { return m_window != nullptr; }

private:
    CWBCallControl& m_owner;
    std::unique_ptr<CVodozadWB> m_channel;
    std::unique_ptr<IWBBoardWindow> m_window;
};

class CWBIncomingCall {
public:
    explicit CWBIncomingCall(CWBCallControl& owner) : m_owner(owner) {}
    ~CWBIncomingCall() { Release(); }
    CWBIncomingCall(const CWBIncomingCall&) = delete;
    CWBIncomingCall& operator=(const CWBIncomingCall&) = delete;

    // The board under the inviter's id.
    bool Open(std::uint32_t channelId);
    // The way to the inviter's board; false when it is already on its way.
    bool Accept();
    // The way is up: the window, once, and wb_start.
    void OnConnected();
    // wb_sdp, checked by the control.
    void OnAddress(const tagMCU_ITEM& mcu);
    void SendFromBoard(const char* data, int length);
    void Release();

    CVodozadWB* Channel() const { return m_channel.get(); }
    CVodozadWBCall* Transfer() const { return m_transfer.get(); }
    bool HasWindow() const { return m_window != nullptr; }

private:
    CWBCallControl& m_owner;
    std::unique_ptr<CVodozadWB> m_channel;
    std::unique_ptr<CVodozadWBCall> m_transfer;
    std::unique_ptr<IWBBoardWindow> m_window;
};
