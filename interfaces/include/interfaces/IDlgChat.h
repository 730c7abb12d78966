#pragma once
// The discussion of a vodozad room: the room opens it in a cell of its
// layout, feeds it the members and every chat message the server relays, and
// sends for it what the local member types.
//
// Threads: user-interface thread for every slot of both interfaces.
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"
#include "interfaces/VodozadRecords.h"

class CImageList;
class CTMWndChild;

class KV_INTERFACE IDlgChatNotify {
public:
    // The host completes the packet (namespace, command, sender, addressee
    // and "vodozadid") and sends it; toUid 0 is everyone.
    virtual void SendChatPacket(std::uint32_t toUid, CCmdPacket& packet) = 0;
    // Empty when the host knows no name for the id.
    virtual std::wstring GetMemberName(std::uint32_t uid) = 0;
    // True when the local member may send to one member alone.
    virtual bool IsFreeChatMode() = 0;
    // The room's pictures: 2 send, 3 emoticons, 4 colour.
    virtual CImageList* GetImageList() = 0;

protected:
    ~IDlgChatNotify() = default;
};

class KV_INTERFACE IDlgChat {
public:
    // Ends the window; also the layout child's ReleaseConnections.
    virtual void Release() = 0;
    // A notice under caption (text first, caption second).
    virtual void AddMessage(const std::wstring& text, const std::wstring& caption) = 0;
    // Refills the addressees; every id is taken out of uids.
    virtual void SetMembers(std::list<std::uint32_t>& uids) = 0;
    // A "VODOZAD_MESSAGE" the server relayed from fromUid.
    virtual void OnChatPacket(CCmdPacket& packet, std::uint32_t fromUid) = 0;
    virtual CTMWndChild* GetTMWnd() = 0;

protected:
    ~IDlgChat() = default;
};

// Null when the window cannot be made.
KVPLUGIN_API IDlgChat* CreateDlgChat(IDlgChatNotify& notify, tagVodozadBaseItem& vodozad);
