#pragma once
// What the vodozad engine asks of its room window and, through it, of the
// host: the window shows and plays, the engine decides. The room window
// implements it; tests implement it with a view that notes each call.
//
// Threads: every call on the user-interface thread.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "base/CmdPacket.h"
#include "interfaces/VodozadRecords.h"

class IVodozadRoomView {
public:
    // Host services.
    virtual void SendCmdPacket(CCmdPacket& packet) = 0;
    virtual void WriteLog(const std::wstring& text) = 0;
    virtual std::string GetNATIPText() = 0;
    virtual std::uint8_t GetProxyType() = 0;
    virtual void GetProxyInfo(std::string& server, std::uint16_t& port, std::string& account,
                              std::string& password) = 0;
    virtual std::uint8_t GetDataMTType() = 0;
    virtual int GetMCUAddress(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    virtual int GetNextMCUAddress(std::uint32_t index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                  std::uint16_t& port) = 0;
    virtual int GetMCUAddress2(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    virtual int GetNextMCUAddress2(std::uint32_t index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                   std::uint16_t& port) = 0;

    // Notices and names.
    virtual void ShowNotice(const std::wstring& text) = 0;
    // The failure text of a refused toggle (its error code).
    virtual void ShowSetFailure(std::uint16_t errcode) = 0;
    virtual std::wstring GetMemberName(std::uint32_t uid) = 0;
    // The window title from the room record, then the host invites.
    virtual void ShowVodozadTitle() = 0;
    virtual void ShowAnnouncement(const std::wstring& text, std::uint32_t color, bool send) = 0;

    // The request pop-up: free, and a request of kind 0 (floor) shown.
    virtual bool IsRequestFree() = 0;
    virtual void ShowRequest(int kind, std::uint32_t tag, std::uint32_t uid, const std::wstring& text) = 0;

    // Members and their windows.
    virtual void SortMembers() = 0;
    virtual void SetChatMembers(const std::list<std::uint32_t>& uids) = 0;
    virtual void SetMemberAudioCount(std::uint32_t uid, std::uint8_t count) = 0;
    virtual void SetMemberVideoCount(std::uint32_t uid, std::uint8_t count) = 0;
    virtual void OpenMemberMedia(std::uint32_t uid) = 0;
    virtual void SetMemberAudioAddress(std::uint32_t uid, std::uint32_t channelindex, std::uint32_t ip0,
                                       std::uint32_t ip1, std::uint32_t ip2, std::uint16_t port) = 0;
    virtual void SetMemberVideoAddress(std::uint32_t uid, std::uint32_t channelindex, std::uint32_t ip0,
                                       std::uint32_t ip1, std::uint32_t ip2, std::uint16_t port) = 0;
    virtual void CloseMemberAV(std::uint32_t uid, std::uint32_t channelindex) = 0;
    virtual void CloseMemberAVs(std::uint32_t uid) = 0;
    virtual void ReceiveMemberAudioVideo(std::uint32_t uid, bool forced, bool on) = 0;
    virtual void ReceiveMemberAudio(std::uint32_t uid, bool forced, bool on) = 0;
    virtual void ReceiveMemberVideo(std::uint32_t uid, bool forced, bool on) = 0;
    virtual void SetLocalAudioSending(bool on) = 0;
    virtual void SetLocalVideoSending(bool on) = 0;
    virtual void SendLiveTo(std::uint32_t uid) = 0;

    // Roles shown.
    virtual void OnOwnChairChanged(bool chair) = 0;
    virtual void OnWhiteboardControl(bool granted) = 0;
    virtual void OnCoBrowseControl(bool granted) = 0;
    virtual void LockWhiteboard(bool lock) = 0;
    virtual void LockCoBrowse(bool lock) = 0;

    // Layout.
    virtual void SetTMType(std::uint8_t tmtype) = 0;
    virtual void SetTabIndex(std::uint32_t wndindex, std::uint8_t tabindex) = 0;

    // Panes.
    virtual void OpenChatPane() = 0;
    virtual void OnChatPacket(CCmdPacket& packet, std::uint32_t fromuid) = 0;
    virtual void OpenCoBrowse() = 0;
    virtual void CloseCoBrowse() = 0;
    virtual void OnCoBrowsePacket(CCmdPacket& packet) = 0;
    virtual bool IsWhiteboardOpen() = 0;
    virtual void OpenWhiteboard() = 0;
    virtual void CloseWhiteboard() = 0;
    virtual void OnWhiteboardData(const char* data, std::uint32_t length) = 0;
    virtual bool StartDesktopServer() = 0;
    virtual void StopDesktopServer() = 0;
    // The desktop server's first data; its size is the block's.
    virtual std::vector<char> GetDesktopConnectBlock() = 0;
    virtual void OnDesktopClientData(const char* data, std::uint32_t length) = 0;
    // The desktop channel ended; the window ends the share.
    virtual void OnDesktopClosed() = 0;

    // Capture settings.
    virtual tagVideoSetting ReadVideoSetting() = 0;
    virtual void StoreVideoSetting(const tagVideoSetting& setting) = 0;
    virtual void ShowMemberVideoSetting(std::uint32_t uid, const tagVideoSetting& setting) = 0;

    // A "USER_DATA" sub-command the engine does not know.
    virtual void OnUserData(std::uint32_t fromuid, CCmdPacket& packet) = 0;

protected:
    ~IVodozadRoomView() = default;
};
