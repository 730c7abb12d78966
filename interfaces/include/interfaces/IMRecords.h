#pragma once
// Records of the instant-messaging namespace that the server client fills
// from received packets and hands to the main program for one notification.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/UserInfo.h"

// One friend: the user record, then where the friend sits in the own list.
struct tagUSER_ITEM : tagUserInfo {
    std::uint32_t groupid = 0;      // the friend group
    std::uint32_t invitatorid = 0;
    std::uint8_t acceptflag = 0;
    // Kept by the contact list; never carried by a packet.
    std::uint32_t lasttime = 0;
};

// One friend group of the own contact list.
struct tagContactGroupItem {
    std::uint32_t groupid = 0;
    std::string groupname;
};

// One bulletin; work-group bulletins use the same record.
struct tagBULLETIN_ITEM {
    std::uint32_t uid = 0;  // row number of the host's store; never read from a packet
    std::uint32_t fromuid = 0;
    std::string fromusername;
    std::uint32_t touid = 0;
    std::uint32_t time = 0;
    std::string msg;
    std::uint8_t type = 0;
    std::uint32_t groupid = 0;
};

// One tab of the main window's tab bar.
struct tagTAB_ITEM {
    std::uint32_t uid = 0;
    std::string tabname;
    std::string tabfile;
    std::string taburl;
    std::uint8_t flag = 0;
};

// One shared file found on the server.
struct tagP2P_FILE_ITEM {
    std::string filehash;
    std::uint32_t userid = 0;
    std::string filename;
    std::uint32_t filesize = 0;
    std::uint32_t source = 0;
    std::string filetype;
    std::string filedir;
};

inline void ReadUserItem(const CCmdPacket& packet, tagUSER_ITEM& item)
{
    ReadUserInfo(packet, item);
    item.groupid = packet.GetAttribUL("groupid");
    item.invitatorid = packet.GetAttribUL("invitatorid");
    item.acceptflag = packet.GetAttribUC("acceptflag");
    item.lasttime = 0;
}

inline void ReadContactGroupItem(const CCmdPacket& packet, tagContactGroupItem& item)
{
    item.groupid = packet.GetAttribUL("groupid");
    item.groupname = packet.GetAttrib("groupname");
}

inline void ReadBulletinItem(const CCmdPacket& packet, tagBULLETIN_ITEM& item)
{
    item.uid = 0;
    item.fromuid = packet.GetAttribUL("fromuid");
    item.fromusername = packet.GetAttrib("fromusername");
    item.touid = packet.GetAttribUL("touid");
    item.time = packet.GetAttribUL("time");
    item.msg = packet.GetAttrib("msg");
    item.type = packet.GetAttribUC("type");
    item.groupid = packet.GetAttribUL("groupid");
}

inline void ReadTabItem(const CCmdPacket& packet, tagTAB_ITEM& item)
{
    item.uid = packet.GetAttribUL("uid");
    item.tabname = packet.GetAttrib("tabname");
    item.tabfile = packet.GetAttrib("tabfile");
    item.taburl = packet.GetAttrib("taburl");
    item.flag = packet.GetAttribUC("flag");
}

// A page of shared files numbers its records from 0: the first record is
// filehash0, userid0, ..., the second begins with filehash1.
inline void ReadP2PFileItem(const CCmdPacket& packet, std::uint32_t index, tagP2P_FILE_ITEM& item)
{
    const std::string n = std::to_string(index);
    item.filehash = packet.GetAttrib("filehash" + n);
    item.userid = packet.GetAttribUL("userid" + n);
    item.filename = packet.GetAttrib("filename" + n);
    item.filesize = packet.GetAttribUL("filesize" + n);
    item.source = packet.GetAttribUL("source" + n);
    item.filetype = packet.GetAttrib("filetype" + n);
    item.filedir = packet.GetAttrib("filedir" + n);
}
