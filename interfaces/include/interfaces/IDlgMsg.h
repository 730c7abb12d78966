#pragma once
// The contract between the IM session manager (the host) and the session
// window it opens for each contact. IDlgMsg is what the host holds per peer
// user id; IDlgMsgNotify is what the window, its panes and its sessions use
// to reach the host: the server connection, the settings, the message store
// and the host's shared resources. Both are pure operations in slot order;
// the slot order is part of the libraries' binary interface, so new
// operations go after the last slot.
//
// Life: the host creates a window with CreateDlgMsg, keeps it under the
// peer's id and calls Release exactly once, after which the pointer is
// invalid. The window asks for its own end only through CloseDlgMsg. The
// notify object outlives every window that uses it.
//
// Threads. The host calls every IDlgMsg slot on the user-interface thread.
// OnFileServerReply was called on the socket library's thread, where the
// reply arrives; the main program's host moves it to the user-interface
// thread, where windows are released, and a window takes it on either.
// IDlgMsgNotify is called on the user-interface thread, except
// SendPeerPacket, which the channel code also calls on media-transport
// threads to announce a relay; the host's send path accepts calls from any
// thread and takes none of the window's locks.
//
// Texts: std::wstring is window text; std::string is the ANSI code page
// unless a slot says UTF-8.
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/MsgRecord.h"
#include "interfaces/UserInfo.h"

class wxWindow;
class CImageList;

// Sub-commands of the VUD_IM "USER_DATA" command between the two session
// windows of a pair of users (attribute "subcmd", u16). Every user-data send
// of IDlgMsgNotify adds its sub-command; the receiving host routes by it.
// 100 and 101 belong to the file-sharing plug-in; other values are ignored.
enum DlgMsgSubCmd : std::uint16_t {
    DLGMSG_SUBCMD_PEER_PACKET = 1,  // "msgtype" and its attributes
    DLGMSG_SUBCMD_FILE_OFFER = 2,
    DLGMSG_SUBCMD_FILE_ACCEPT = 3,
    DLGMSG_SUBCMD_FILE_REJECT = 4,
    DLGMSG_SUBCMD_FILE_STOP = 5,
    DLGMSG_SUBCMD_DATA_OFFER = 6,
    DLGMSG_SUBCMD_DATA_STOP = 7,
    DLGMSG_SUBCMD_AUDIO_INVITE = 8,
    DLGMSG_SUBCMD_AUDIO_ACCEPT = 9,
    DLGMSG_SUBCMD_AUDIO_REJECT = 10,
    DLGMSG_SUBCMD_AUDIO_HANGUP = 11,
    DLGMSG_SUBCMD_FILESHARE_FIRST = 100,
    DLGMSG_SUBCMD_FILESHARE_LAST = 101,
};

// The host's contact tree as the receiver choice reads it: the friend groups
// in tree order, each with its contacts in tree order. Items of the tree
// without data are not listed.
struct tagContactTreeUser {
    tagUserInfo user;
    std::uint32_t groupid = 0;
    // The friend record's further fields as the contact list keeps them.
    std::uint32_t invitatorid = 0;
    std::uint32_t acceptflag = 0;
    std::uint32_t lasttime = 0;
};
struct tagContactTreeGroup {
    std::uint32_t groupid = 0;
    std::string groupname;  // ANSI
    std::list<tagContactTreeUser> contacts;
};

class KV_INTERFACE IContactTree {
public:
    virtual std::list<tagContactTreeGroup> GetGroups() const = 0;

protected:
    ~IContactTree() = default;
};

class KV_INTERFACE IDlgMsg {
public:
    // 0: ends all activity and destroys the window.
    virtual void Release() = 0;
    // 1-4: the peer's PUT_AVCALL, ACCEPT_AVCALL, REJECT_AVCALL, HANGUP_AVCALL.
    virtual void OnVideoCallInvite() = 0;
    virtual void OnVideoCallAccept() = 0;
    virtual void OnVideoCallReject() = 0;
    virtual void OnVideoCallHangup() = 0;
    // 5: sub-command 1, dispatched on "msgtype".
    virtual void OnPeerPacket(CCmdPacket& packet) = 0;
    // 6: a call pane of the peer is open.
    virtual bool IsRemoteAVOpen() = 0;
    // 7: an outgoing or incoming video invitation is open.
    virtual bool IsVideoCallPending() = 0;
    // 8: the peer's MESSAGE: shown, stored, then UpdateContactTime.
    virtual void OnChatMessage(CCmdPacket& packet) = 0;
    // 9: the window itself.
    virtual wxWindow* GetWnd() = 0;
    // 10-15: sub-commands 2, 3, 4, 5, 6 and 7.
    virtual void OnFileOffer(CCmdPacket& packet) = 0;
    virtual void OnFileAccept(CCmdPacket& packet) = 0;
    virtual void OnFileReject(CCmdPacket& packet) = 0;
    virtual void OnFileStop(CCmdPacket& packet) = 0;
    virtual void OnDataOffer(CCmdPacket& packet) = 0;
    virtual void OnDataStop(CCmdPacket& packet) = 0;
    // 16: the peer's picture file arrived or changed.
    virtual void SetPeerImage(const std::wstring& path) = 0;
    // 17: one stored offline message: time in seconds since 1970, text UTF-8.
    virtual void ShowOfflineMessage(std::uint32_t time, const std::string& text) = 0;
    // 18-21: sub-commands 8, 9, 10 and 11.
    virtual void OnAudioCallInvite() = 0;
    virtual void OnAudioCallAccept() = 0;
    virtual void OnAudioCallReject() = 0;
    virtual void OnAudioCallHangup() = 0;
    // 22: the user picks a file to send.
    virtual void SendFile() = 0;
    // 23: true at once while a call pane is open, else the invitation's result.
    virtual bool StartVideoCall() = 0;
    // 24
    virtual void SetMediaFileMode(bool mediaFileMode) = 0;
    // 25: as slot 23 for a voice call.
    virtual bool StartAudioCall() = 0;
    // 26: shows the extra receivers; an empty list changes nothing.
    virtual void AddReceivers(std::list<tagUserInfo>& users) = 0;
    // 27
    virtual void StartDesktopShare(bool remoteControl) = 0;
    // 28: the voice-mail recorder.
    virtual void RecordVoiceMail() = 0;
    // 29: the office-file dialog; the path may be empty.
    virtual void SendOrgFile(const std::wstring& path) = 0;
    // 30
    virtual void SetPeerStatus(std::uint8_t status) = 0;
    // 31: the peer's status became 0; also run by Release.
    virtual void OnPeerOffline() = 0;
    // 32: a VUD_FS_IM command for this peer.
    virtual void OnFileServerReply(CCmdPacket& packet) = 0;
    // 33: GET_OFFLINE_FILE of this peer.
    virtual void OnOfflineFileNotice(CCmdPacket& packet) = 0;

protected:
    ~IDlgMsg() = default;
};

class KV_INTERFACE IDlgMsgNotify {
public:
    // 0: false when the peer's window has a call pane or a pending video
    // invitation, or without server connection; else sends PUT_AVCALL.
    virtual bool PutVideoCall(std::uint32_t peerid) = 0;
    // 1: sends HANGUP_AVCALL; false without connection.
    virtual bool HangupVideoCall(std::uint32_t peerid) = 0;
    // 2, 3: ACCEPT_AVCALL, REJECT_AVCALL.
    virtual void AcceptVideoCall(std::uint32_t peerid) = 0;
    virtual void RejectVideoCall(std::uint32_t peerid) = 0;
    // 4: user data, sub-command 1. Any thread.
    virtual void SendPeerPacket(std::uint32_t peerid, CCmdPacket& packet) = 0;
    // 5: under the host's lock: drops the peer's window and calls its Release.
    virtual void CloseDlgMsg(std::uint32_t peerid) = 0;
    // 6: 0 none, 1 HTTP proxy, 2 SOCKS5 proxy, 3 HTTP tunnel.
    virtual int GetProxyType() = 0;
    // 7
    virtual void GetProxyInfo(std::string& host, std::uint16_t& port, std::string& user, std::string& password) = 0;
    // 8-10: transport modes 0 UDP, 1 TCP, 2 automatic.
    virtual int GetAudioTransMode() = 0;
    virtual int GetVideoTransMode() = 0;
    virtual int GetDataTransMode() = 0;
    // 11-14: the relay rings. The index of the relay given, -1 on an empty
    // ring; the next one wraps.
    virtual int GetFirstRecvMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    virtual int GetNextRecvMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                               std::uint16_t& port) = 0;
    virtual int GetFirstSendMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    virtual int GetNextSendMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                               std::uint16_t& port) = 0;
    // 15: VUD_IM MESSAGE to the peer.
    virtual void SendChatMessage(std::uint32_t peerid, CCmdPacket& packet) = 0;
    // 16-19: sub-commands 2, 3, 4, 5.
    virtual bool SendFileOffer(std::uint32_t peerid, CCmdPacket& packet) = 0;
    virtual bool SendFileAccept(std::uint32_t peerid, CCmdPacket& packet) = 0;
    virtual bool SendFileReject(std::uint32_t peerid, CCmdPacket& packet) = 0;
    virtual bool SendFileStop(std::uint32_t peerid, CCmdPacket& packet) = 0;
    // 20
    virtual std::wstring GetReceiveFileFolder() = 0;
    // 21, 22: sub-commands 6 and 7.
    virtual bool SendDataOffer(std::uint32_t peerid, CCmdPacket& packet) = 0;
    virtual bool SendDataStop(std::uint32_t peerid, CCmdPacket& packet) = 0;
    // 23: the cached picture of the user, empty when none.
    virtual std::wstring GetUserImage(std::uint32_t userid) = 0;
    // 24: as 23, and asks the server for the current picture (it arrives
    // later as IDlgMsg::SetPeerImage).
    virtual std::wstring RequestUserImage(std::uint32_t userid) = 0;
    // 25-28: sub-commands 8, 11, 9, 10.
    virtual bool PutAudioCall(std::uint32_t peerid) = 0;
    virtual bool HangupAudioCall(std::uint32_t peerid) = 0;
    virtual void AcceptAudioCall(std::uint32_t peerid) = 0;
    virtual void RejectAudioCall(std::uint32_t peerid) = 0;
    // 29: one message for every receiver, in one transaction.
    virtual bool SaveMessages(std::uint32_t fromid, std::list<std::uint32_t>& toids, const std::string& time,
                              const std::string& text, const std::string& face, int size, int colour, int flags) = 0;
    // 30: time "%Y-%m-%d %H:%M:%S".
    virtual bool SaveMessage(std::uint32_t fromid, std::uint32_t toid, const std::string& time, const std::string& text,
                             const std::string& face, int size, int colour, int flags) = 0;
    // 31
    virtual void ShowMessageHistory(std::uint32_t userid) = 0;
    // 32: read to fill the receiver choice; owned by the host.
    virtual const IContactTree* GetContactTree() = 0;
    // 33: 0 offline.
    virtual std::uint8_t GetUserStatus(std::uint32_t userid) = 0;
    // 34
    virtual void ShowUserInfo(tagUserInfo& user) = 0;
    // 35: the latest count stored messages with that contact; false when
    // none can be read.
    virtual bool LoadRecentMessages(std::uint32_t userid, std::list<tagMsgRecord>& messages, int count) = 0;
    // 36: the settings on their fourth page.
    virtual void ShowSettings() = 0;
    // 37
    virtual void CreateTempVodozad(const std::string& name, std::list<tagUserInfo>& members) = 0;
    // 38: the contact's shared files.
    virtual void ShowPeerShare(std::uint32_t userid) = 0;
    // 39: a complete command to the server, unchanged.
    virtual void SendServerCommand(CCmdPacket& packet) = 0;
    // 40, 41: status images of 32 x 32 and 16 x 16; owned by the host.
    virtual CImageList* GetLargeImageList() = 0;
    virtual CImageList* GetSmallImageList() = 0;
    // 42: the office file cabinet.
    virtual void ShowUserFileMgr() = 0;
    // 43, 44
    virtual std::wstring GetFileCacheFolder() = 0;
    virtual std::wstring GetRecordFolder() = 0;
    // 45, 46: file-type icons, small and large; owned by the host.
    virtual CImageList* GetFileIconList() = 0;
    virtual CImageList* GetLargeFileIconList() = 0;
    // 47: the icon of that file name in the small (true) or large list.
    virtual int GetFileIconIndex(const std::wstring& fileName, bool small) = 0;
    // 48: the contact was just spoken to.
    virtual void UpdateContactTime(std::uint32_t peerid) = 0;
    // 49: this client's public address as the server sees it, dotted.
    virtual std::string GetNatIP() = 0;

protected:
    ~IDlgMsgNotify() = default;
};

// Creates the session window with the peer: started minimised and asking
// for attention when minimised is true, else shown. Null when the window
// cannot be created. The caller releases it with IDlgMsg::Release.
// User-interface thread.
KVDLGMSG_API IDlgMsg* CreateDlgMsg(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self,
                                   bool minimised);
