#pragma once
// The vodozad room: one room in one top-level window. The host (the main
// program's vodozad host) creates it with CreateDlgVodozad, passes it every
// "VUD_VODOZAD" command for the room and implements IDlgVodozadNotify,
// through which the room reaches the server connection, the settings and
// the host's windows. The room never opens a connection of its own.
//
// Threads: both interfaces are used on the user-interface thread only.
// Slots are in the order peers compiled against this header rely on.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/ICast.h"
#include "interfaces/KVExport.h"
#include "interfaces/UserInfo.h"
#include "interfaces/VodozadRecords.h"

class wxWindow;
class CImageList;

class KV_INTERFACE IDlgVodozad {
public:
    // Destroys the window, then the object; the host uses it no more.
    virtual void Release() = 0;
    // Null records are ignored; the room copies what it keeps.
    virtual void UpdateVodozadItem(tagVodozadBaseItem* item) = 0;
    virtual void UpdateMemberItem(tagVodozadMemberItem* item) = 0;
    virtual void SetVodozadStatus(std::uint32_t vodozadid, std::uint8_t status) = 0;
    virtual void SetMemberStatus(std::uint32_t vodozadid, std::uint32_t uid, std::uint8_t status) = 0;
    // A "VUD_VODOZAD" command of this room; the packet stays the caller's.
    virtual void OnCommand(CCmdPacket* packet) = 0;
    // The server's relay list changed: senders that have none start.
    virtual void OnMCUChanged() = 0;
    virtual void SetMemberPicture(std::uint32_t uid, const std::wstring& path) = 0;
    virtual void InviteMember(std::uint32_t uid) = 0;
    virtual std::uint32_t GetVodozadID() = 0;
    virtual bool IsCreator() = 0;
    // A user asks to enter the locked room; tag is carried, never read.
    virtual void OnApplyJoinVodozad(std::uint32_t tag, std::uint32_t uid, std::string text) = 0;
    // The member tree's record of the room, or null; it stays the tree's.
    virtual tagVodozadBaseItem* GetVodozadItem() = 0;
    virtual void ReloadSkin(bool apply) = 0;
    // Only the creator opens the room's live player.
    virtual bool OpenLive(tagCAST_ITEM& item) = 0;
    virtual void OnLivePacket(CCmdPacket* packet) = 0;

protected:
    ~IDlgVodozad() = default;
};

class KV_INTERFACE IDlgVodozadNotify {
public:
    // The room is to end (ownerEnded: the creator closed it); the host calls
    // IDlgVodozad::Release, the room never deletes itself.
    virtual void OnVodozadClosed(bool ownerEnded) = 0;
    virtual void Logout() = 0;
    virtual void ExitApplication() = 0;
    virtual void ShowOptions() = 0;
    virtual void ShowLogWindow() = 0;
    virtual void ShowAbout() = 0;
    // Never empty.
    virtual std::wstring GetUserShowName(std::uint32_t uid) = 0;
    virtual std::wstring GetUserImagePath(std::uint32_t uid) = 0;
    virtual std::wstring GetRecordPath() = 0;
    virtual std::wstring GetSnapshotPath() = 0;
    virtual void WriteLog(const std::wstring& text) = 0;
    virtual std::string GetNATIPText() = 0;
    virtual std::string GetLocalIPText() = 0;
    virtual int GetLocalUDPPort() = 0;
    // First relay of the senders' ring; 0, or -1 when the server named none.
    virtual int GetMCUAddress(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    // The relay after index in that ring, wrapping to the first.
    virtual int GetNextMCUAddress(std::uint32_t index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                  std::uint16_t& port) = 0;
    // The same for the receivers' ring.
    virtual int GetMCUAddress2(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    virtual int GetNextMCUAddress2(std::uint32_t index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                   std::uint16_t& port) = 0;
    virtual std::uint8_t GetProxyType() = 0;
    // Passed on to media connections, never shown or stored by the room.
    virtual void GetProxyInfo(std::string& server, std::uint16_t& port, std::string& account,
                              std::string& password) = 0;
    virtual std::uint8_t GetAudioMTType() = 0;
    virtual std::uint8_t GetVideoMTType() = 0;
    virtual std::uint8_t GetDataMTType() = 0;
    // Every command the room sends; the packet stays the caller's.
    virtual void SendCmdPacket(CCmdPacket* packet) = 0;
    virtual bool Reserved24(const std::wstring& text) = 0;
    virtual void Reserved25() = 0;
    virtual bool Reserved26() = 0;
    virtual std::wstring GetVodozadRecordPath() = 0;
    // After each room state applied; the host acts only for the creator.
    virtual void InviteAllMembers() = 0;
    virtual void ShowSearchWizard() = 0;
    virtual void Reserved30() = 0;
    virtual void ShowUserInfo(tagUserInfo* user) = 0;
    virtual void OpenSessionWindow(std::uint32_t uid) = 0;
    virtual CImageList* GetImageList32() = 0;
    // Borrowed by the room's chat, never freed by it.
    virtual CImageList* GetImageList16() = 0;
    virtual void OnKickedOut() = 0;
    virtual void ShowModifyVodozad(tagVodozadBaseItem* item) = 0;
    // A command of the room's live player, its sender set to the own uid.
    virtual void SendLivePacket(CCmdPacket* packet) = 0;

protected:
    ~IDlgVodozadNotify() = default;
};

// The room for the signed-in user in one vodozad, or null when it cannot be
// made. The window is top-level whatever parent is given.
KVDLGVODOZAD_API IDlgVodozad* CreateDlgVodozad(IDlgVodozadNotify& notify, wxWindow* parent, tagUserInfo& self,
                                               std::uint32_t vodozadid);
