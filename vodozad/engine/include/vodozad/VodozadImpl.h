#pragma once
// The protocol engine of one vodozad room: who is inside with which roles,
// the room's running state, every in-room command it sends and the dispatch
// of every one received. It draws nothing; what a command changes on screen
// it asks of its view, and every packet leaves through the view's host.
//
// Threads: commands, the window's requests and every sending operation on
// the user-interface thread (the loop given at construction). The room
// whiteboard and desktop objects call from the media threads:
// SendWBAddress (0), SendDesktopAddress (0), SendCmdPacket and
// PostDesktopClosed are posted to the user-interface loop through the
// engine's token; OnWBCommand, OnRemoteDesktopData, SendDesktopData,
// FindMember, GetNATIP and the relay and proxy services run on the caller's
// thread. Member records are shared, so a media thread that holds one keeps
// it alive after its member left.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/CmdPacket.h"
#include "base/ThreadLoop.h"
#include "interfaces/VodozadRecords.h"
#include "vodozad/IVodozadChannels.h"
#include "vodozad/IVodozadRoomView.h"
#include "vodozad/KVVodozadUser.h"
#include "vodozad/VodozadCommand.h"

class CVodozadImpl {
public:
    // The own broadcast state: audio and video, video, audio, none.
    static constexpr int kBroadcastNone = 3;

    CVodozadImpl(IVodozadRoomView& view, IThreadLoop& uiLoop, IVodozadChannelFactory& channels);
    virtual ~CVodozadImpl();
    CVodozadImpl(const CVodozadImpl&) = delete;
    CVodozadImpl& operator=(const CVodozadImpl&) = delete;

    bool Init(std::uint32_t ownuid, std::uint32_t vodozadid);
    // Sends "LEAVE_VODOZAD", forgets every member and ends both channels.
    void LeaveRoom();

    // Sending operations; each sends nothing where its guard says so.
    void InviteMember(std::uint32_t uid);
    void OpenWB();
    void CloseWB();
    void OpenDesktop();
    void CloseDesktop();
    void OpenIESync();
    void CloseIESync();
    void SendIESyncData(CCmdPacket& packet);
    void SendVodozadMessage(std::uint32_t touid, CCmdPacket& packet);
    void SendUserData(std::uint32_t touid, CCmdPacket& packet);
    // hostpass: the chair password a user claiming the chair for itself
    // typed; the server compares it and it is never kept here.
    void SetHostMan(std::uint32_t uid, const std::string& hostpass = std::string());
    void StopHostMan(std::uint32_t uid);
    void ApplySpokenMan();
    void SetSpokenMan(std::uint32_t uid);
    void StopSpokenMan(std::uint32_t uid);
    void AcceptSpokenMan(std::uint32_t uid);
    void RejectSpokenMan(std::uint32_t uid);
    void AcceptJoinVodozad(std::uint32_t uid);
    void RejectJoinVodozad(std::uint32_t uid, const std::string& reason);
    bool BroadcastAudioVideo(std::uint32_t uid);
    bool BroadcastAudio(std::uint32_t uid);
    bool BroadcastVideo(std::uint32_t uid);
    bool StopBroadcast(std::uint32_t uid);
    void ToggleRoomLock();
    void ToggleChatMode();
    void ToggleDataLock();
    void SetVodozadTMType(std::uint8_t tmtype);
    void SyncTabIndex(std::uint32_t wndindex, std::uint8_t tabindex);
    void SetFullTM(std::uint32_t wndindex, bool on);
    void SetFullScrn(std::uint32_t wndindex, std::uint8_t wndtype, bool on);
    void SendAudioCount(std::uint8_t count);
    void SendVideoCount(std::uint8_t count);
    void SendMemberRunItem(const tagMemberRunItem* item);
    void DeleteMemberRunItem(std::uint32_t channelindex);
    void SetAVChannelPosition(std::uint32_t memberid, std::uint32_t channelindex, std::uint8_t scrnindex,
                              std::uint8_t wndindex);
    void SendAudioAddressChange(std::uint32_t channelindex, const tagVodozadRelay& relay);
    void SendVideoAddressChange(std::uint32_t channelindex, const tagVodozadRelay& relay);
    void SendVideoSetting(std::uint32_t uid, const tagVideoSetting& setting);
    void ToggleWBControl(std::uint32_t uid);
    void ToggleIEControl(std::uint32_t uid);
    // calltype 1 whiteboard, 2 desktop (the block its first data).
    void PutCall(std::uint32_t uid, std::uint16_t calltype, const char* data = nullptr, std::uint32_t length = 0);
    // uid 0: every member in turn, posted to the user-interface thread.
    void SendWBAddress(std::uint32_t uid);
    void SendDesktopAddress(std::uint32_t uid);

    // Queries.
    bool IsCreator() const;
    bool IsCreatorUID(std::uint32_t uid) const;
    bool IsOwnHostMan() const { return m_hostMan; }
    bool IsManager() const;
    bool IsHostMan(std::uint32_t uid) const;
    bool IsSpokenMan(std::uint32_t uid) const;
    int GetBroadcastState(std::uint32_t uid) const;
    bool IsBroadcasting(std::uint32_t uid) const { return GetBroadcastState(uid) != kBroadcastNone; }
    bool IsBroadcastingAudioVideo(std::uint32_t uid) const { return GetBroadcastState(uid) == 0; }
    bool IsBroadcastingVideo(std::uint32_t uid) const { return GetBroadcastState(uid) == 1; }
    bool IsBroadcastingAudio(std::uint32_t uid) const { return GetBroadcastState(uid) == 2; }
    bool HasWBControl(std::uint32_t uid) const;
    bool HasIEControl(std::uint32_t uid) const;
    bool IsLocked() const { return m_room.lock; }
    bool IsFreeChatMode() const { return m_room.chatmode == 1; }
    bool IsDataLocked() const { return m_room.datalock; }
    bool CanChatPrivately() const { return IsFreeChatMode() || IsManager(); }
    std::uint32_t GetOwnUID() const { return m_ownuid; }
    bool IsOwnUID(std::uint32_t uid) const { return uid == m_ownuid; }
    std::uint32_t GetVodozadID() const { return m_vodozadid; }
    const tagRoomRunItem& GetRoomState() const { return m_room; }
    // Any thread: the record, which stays valid while it is held.
    std::shared_ptr<KVVodozadUser> FindMember(std::uint32_t uid) const;
    std::list<std::uint32_t> GetMemberList() const;
    std::optional<tagMemberRunItem> GetMemberChannel(std::uint32_t uid, std::uint32_t channelindex) const;
    bool HasRoomWB() const { return m_wb != nullptr; }
    bool HasRoomDesktop() const { return m_desktop != nullptr; }
    std::uint32_t GetWBOwner() const { return m_wbOwner; }
    std::uint32_t GetDesktopOwner() const { return m_desktopOwner; }

    // Received commands.
    void OnCommand(CCmdPacket& packet);
    void OnUserData(std::uint32_t fromuid, CCmdPacket& packet);

    // Services for the whiteboard and desktop objects.
    void SendCmdPacket(const CCmdPacket& packet);
    std::uint8_t GetProxyType();
    void GetProxyInfo(std::string& server, std::uint16_t& port, std::string& account, std::string& password);
    std::uint8_t GetDataMTType();
    int GetMCUAddress(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port);
    int GetNextMCUAddress(std::uint32_t index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                          std::uint16_t& port);
    int GetMCUAddress2(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port);
    int GetNextMCUAddress2(std::uint32_t index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                           std::uint16_t& port);
    std::uint32_t GetNATIP();
    void WriteLog(const std::string& text);
    void OnWBCommand(const char* data, std::uint32_t length);
    void SendWBData(const char* data, std::uint32_t length);
    void SendDesktopData(const char* data, std::uint32_t length);
    void OnRemoteDesktopData(const char* data, std::uint32_t length);
    void PostDesktopClosed();

private:
    void Send(CCmdPacket& packet);
    CCmdPacket RoomWide(const std::string& cmd) const;
    bool HasMember(std::uint32_t uid) const;
    bool IsMemberOrOwn(std::uint32_t uid) const { return IsOwnUID(uid) || HasMember(uid); }
    // Creator or chair, for any id.
    bool IsManagerUID(std::uint32_t uid) const;
    std::wstring NameOf(std::uint32_t uid);
    std::vector<std::shared_ptr<KVVodozadUser>> Members() const;
    void SendAddressToAll(bool desktop);
    void SendAddress(std::uint32_t uid, bool desktop);

    void OnJoin(CCmdPacket& p);
    void OnLeave(std::uint32_t uid);
    void OnRoomRunItem(CCmdPacket& p);
    void OnOpenWB(std::uint32_t sender);
    void OnOpenDesktop(std::uint32_t sender);
    void CloseRoomWB();
    void CloseRoomDesktop();
    void OnBroadcast(std::uint32_t member, int state);
    void OnStopBroadcast(std::uint32_t member);
    void OnSetHostMan(CCmdPacket& p, bool on);
    void OnSpoken(std::uint32_t member, bool on);
    void OnApplySpokenMan(std::uint32_t applicant);
    void OnToggleReply(CCmdPacket& p);
    void OnMemberRunItem(std::uint32_t sender, CCmdPacket& p);
    void OnAddressChange(std::uint32_t sender, CCmdPacket& p, bool video);
    void OnSetTMType(std::uint32_t sender, CCmdPacket& p);
    void OnPutCall(std::uint32_t sender, CCmdPacket& p);
    void OnControl(CCmdPacket& p, bool wb, bool granted);
    void OnVideoSetting(std::uint32_t sender, CCmdPacket& p);
    // Audio, video or both of a member going on.
    void MediaOn(std::uint32_t member, bool audio, bool video);

    IVodozadRoomView& m_view;
    IVodozadChannelFactory& m_channels;
    mutable std::mutex m_memberLock;
    std::map<std::uint32_t, std::shared_ptr<KVVodozadUser>> m_members;
    std::uint32_t m_ownuid = 0;
    std::uint32_t m_vodozadid = 0;
    tagRoomRunItem m_room;
    bool m_hostMan = false;
    int m_broadcast = kBroadcastNone;
    bool m_spokenMan = false;
    bool m_wbControl = false;
    bool m_ieControl = false;
    std::unique_ptr<IVodozadRoomChannel> m_wb;
    std::uint32_t m_wbOwner = 0;
    std::unique_ptr<IVodozadRoomChannel> m_desktop;
    std::uint32_t m_desktopOwner = 0;
    // Last: calls still queued for the user-interface thread are dropped
    // before anything else of the engine goes.
    CLoopToken m_token;
};
