#pragma once
// Session windows for tests of the session manager: each records what the
// manager hands it and stores every received line through the manager's
// SaveMessage, as the real window does (a chat line with the packet's font,
// a stored message as "宋体" 9 in black, from the peer to the own user).
// CRecordingWindows is the factory and keeps the record of every window it
// made, also once the window is released.
//
// Threads: the manager's user-interface thread; OnFileServerReply notes the
// thread it came on.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/CmdPacket.h"
#include "base/TextConv.h"
#include "interfaces/IDlgMsg.h"

class CRecordingWindows;

// What one window got, kept after the window goes.
struct CWindowRecord {
    tagUserInfo peer;
    tagUserInfo self;
    bool minimised = false;
    bool released = false;
    std::vector<CCmdPacket> chats;
    std::vector<std::pair<std::uint32_t, std::string>> offline;  // time, UTF-8 text
    std::vector<CCmdPacket> notices;
    // Presence as the manager told it: "status N", "offline".
    std::vector<std::string> events;
    std::vector<std::wstring> pictures;
    int fileServerReplies = 0;
    int repliesOffThread = 0;
    // The calls and sub-commands in the order they came: the operation's
    // name, with the packet's "msgtype" after a space where it has one.
    std::vector<std::string> calls;
    std::list<tagUserInfo> receivers;
    std::vector<std::wstring> orgFiles;
    // What the window reports to PutVideoCall, and answers StartVideoCall
    // and StartAudioCall with.
    bool videoCallPending = false;
    bool remoteAVOpen = false;
    bool startResult = true;
    // Called as a chat line arrives (stored false) and once it is stored
    // (true); set by the factory's onChat.
    std::function<void(const CCmdPacket&, bool stored)> onChat;
};

inline std::string FormatLocalTime(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

class CRecordingDlgMsg final : public IDlgMsg {
public:
    CRecordingDlgMsg(IDlgMsgNotify& notify, CWindowRecord& record, std::thread::id uiThread)
        : m_notify(notify), m_record(record), m_uiThread(uiThread)
    {
    }

    void Release() override
    {
        m_record.released = true;
        delete this;
    }
    void OnChatMessage(CCmdPacket& packet) override
    {
        if (m_record.onChat)
            m_record.onChat(packet, false);
        m_record.chats.push_back(packet);
        m_notify.SaveMessage(
            m_record.peer.userid, m_record.self.userid, FormatLocalTime(std::time(nullptr)), packet.GetAttrib("msg"),
            packet.GetAttrib("fontface"), static_cast<int>(packet.GetAttribUL("fontsize")),
            static_cast<int>(packet.GetAttribUL("fontcolor")), static_cast<int>(packet.GetAttribUL("fontflags")));
        if (m_record.onChat)
            m_record.onChat(packet, true);
        m_notify.UpdateContactTime(m_record.peer.userid);
    }
    void ShowOfflineMessage(std::uint32_t time, const std::string& text) override
    {
        m_record.offline.emplace_back(time, text);
        m_notify.SaveMessage(m_record.peer.userid, m_record.self.userid,
                             FormatLocalTime(static_cast<std::time_t>(time)), UTF82ANSI(text), PW2A(L"宋体"), 9, 0, 0);
    }
    void OnOfflineFileNotice(CCmdPacket& packet) override { m_record.notices.push_back(packet); }
    void OnFileServerReply(CCmdPacket&) override
    {
        ++m_record.fileServerReplies;
        if (std::this_thread::get_id() != m_uiThread)
            ++m_record.repliesOffThread;
    }

    void OnVideoCallInvite() override { Note("OnVideoCallInvite"); }
    void OnVideoCallAccept() override { Note("OnVideoCallAccept"); }
    void OnVideoCallReject() override { Note("OnVideoCallReject"); }
    void OnVideoCallHangup() override { Note("OnVideoCallHangup"); }
    void OnPeerPacket(CCmdPacket& p) override { Note("OnPeerPacket " + p.GetAttrib("msgtype")); }
    bool IsRemoteAVOpen() override { return m_record.remoteAVOpen; }
    bool IsVideoCallPending() override { return m_record.videoCallPending; }
    wxWindow* GetWnd() override { return nullptr; }
    void OnFileOffer(CCmdPacket&) override { Note("OnFileOffer"); }
    void OnFileAccept(CCmdPacket&) override { Note("OnFileAccept"); }
    void OnFileReject(CCmdPacket&) override { Note("OnFileReject"); }
    void OnFileStop(CCmdPacket&) override { Note("OnFileStop"); }
    void OnDataOffer(CCmdPacket&) override { Note("OnDataOffer"); }
    void OnDataStop(CCmdPacket&) override { Note("OnDataStop"); }
    void SetPeerImage(const std::wstring& path) override { m_record.pictures.push_back(path); }
    void OnAudioCallInvite() override { Note("OnAudioCallInvite"); }
    void OnAudioCallAccept() override { Note("OnAudioCallAccept"); }
    void OnAudioCallReject() override { Note("OnAudioCallReject"); }
    void OnAudioCallHangup() override { Note("OnAudioCallHangup"); }
    void SendFile() override { Note("SendFile"); }
    bool StartVideoCall() override
    {
        Note("StartVideoCall");
        return m_record.startResult;
    }
    void SetMediaFileMode(bool) override {}
    bool StartAudioCall() override
    {
        Note("StartAudioCall");
        return m_record.startResult;
    }
    void AddReceivers(std::list<tagUserInfo>& users) override
    {
        Note("AddReceivers");
        m_record.receivers = users;
    }
    void StartDesktopShare(bool) override {}
    void RecordVoiceMail() override { Note("RecordVoiceMail"); }
    void SendOrgFile(const std::wstring& path) override
    {
        Note("SendOrgFile");
        m_record.orgFiles.push_back(path);
    }
    void SetPeerStatus(std::uint8_t status) override { m_record.events.push_back("status " + std::to_string(status)); }
    void OnPeerOffline() override { m_record.events.push_back("offline"); }

private:
    void Note(const std::string& call) { m_record.calls.push_back(call); }

    IDlgMsgNotify& m_notify;
    CWindowRecord& m_record;
    std::thread::id m_uiThread;
};

class CRecordingWindows {
public:
    // Made on the thread whose windows these are.
    CRecordingWindows() : m_uiThread(std::this_thread::get_id()) {}

    IDlgMsg* Make(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self, bool minimised)
    {
        if (refuse)
            return nullptr;
        auto record = std::make_unique<CWindowRecord>();
        record->peer = peer;
        record->self = self;
        record->minimised = minimised;
        record->onChat = onChat;
        m_records.push_back(std::move(record));
        return new CRecordingDlgMsg(notify, *m_records.back(), m_uiThread);
    }
    std::function<IDlgMsg*(IDlgMsgNotify&, const tagUserInfo&, const tagUserInfo&, bool)> Factory()
    {
        return
            [this](IDlgMsgNotify& n, const tagUserInfo& p, const tagUserInfo& s, bool m) { return Make(n, p, s, m); };
    }

    // Every window made, oldest first.
    std::size_t Count() const { return m_records.size(); }
    const CWindowRecord& At(std::size_t i) const { return *m_records.at(i); }
    // The newest window made with the peer; null when none was.
    const CWindowRecord* For(std::uint32_t peer) const
    {
        for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
            if ((*it)->peer.userid == peer)
                return it->get();
        return nullptr;
    }
    CWindowRecord* For(std::uint32_t peer)
    {
        return const_cast<CWindowRecord*>(static_cast<const CRecordingWindows*>(this)->For(peer));
    }
    std::size_t ChatCount(std::uint32_t peer) const
    {
        std::size_t n = 0;
        for (const auto& r : m_records)
            n += r->peer.userid == peer ? r->chats.size() : 0;
        return n;
    }
    std::size_t Released() const
    {
        return static_cast<std::size_t>(
            std::count_if(m_records.begin(), m_records.end(), [](const auto& r) { return r->released; }));
    }

    // While set, no window can be made.
    bool refuse = false;
    // Given to every window made from now on.
    std::function<void(const CCmdPacket&, bool stored)> onChat;

private:
    std::thread::id m_uiThread;
    std::vector<std::unique_ptr<CWindowRecord>> m_records;
};
