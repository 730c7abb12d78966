#pragma once
// Records of the work-group namespace.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/UserInfo.h"

struct tagGROUP_ITEM {
    std::uint32_t groupid = 0;
    std::string groupname;
    std::uint32_t groupcreator = 0;
    std::string groupusername;
    std::uint32_t grouptime = 0;
    std::uint32_t grouptype = 0;    // a category id of tagGROUP_TYPE_ITEM
    std::string groupbulletin;
    std::string grouptheme;
    std::uint8_t groupmode = 0;     // 1: temporary group
};

struct tagGROUP_MEMBER_ITEM {
    std::uint32_t groupid = 0;
    std::string membertype;         // the role: "creator", "manager" or "normal"
    tagUserInfo userinfo;
};

// One shared file or folder of a group.
struct tagGROUP_FILE_ITEM {
    std::uint32_t fileid = 0;
    std::string filename;
    std::uint32_t filelength = 0;
    std::uint32_t memberid = 0;     // who put it there
    std::uint32_t groupid = 0;
    std::uint32_t modifytime = 0;
    std::string username;
    std::uint32_t parentid = 0;     // the folder that holds it, 0 for the root
    std::uint8_t filetype = 0;      // 0 file, 1 folder
};

// One group category. Its attributes are "typeid" and "typename"; the
// fields carry a trailing underscore because both words are C++ keywords.
struct tagGROUP_TYPE_ITEM {
    std::uint32_t typeid_ = 0;
    std::string typename_;
    std::uint32_t parentid = 0;
};

inline void ReadGroupItem(const CCmdPacket& packet, tagGROUP_ITEM& item)
{
    item.groupid = packet.GetAttribUL("groupid");
    item.groupname = packet.GetAttrib("groupname");
    item.groupcreator = packet.GetAttribUL("groupcreator");
    item.groupusername = packet.GetAttrib("groupusername");
    item.grouptime = packet.GetAttribUL("grouptime");
    item.grouptype = packet.GetAttribUL("grouptype");
    item.groupbulletin = packet.GetAttrib("groupbulletin");
    item.grouptheme = packet.GetAttrib("grouptheme");
    item.groupmode = packet.GetAttribUC("groupmode");
}

inline void ReadGroupMemberItem(const CCmdPacket& packet, tagGROUP_MEMBER_ITEM& item)
{
    item.groupid = packet.GetAttribUL("groupid");
    item.membertype = packet.GetAttrib("membertype");
    ReadUserInfo(packet, item.userinfo);
}

inline void ReadGroupFileItem(const CCmdPacket& packet, tagGROUP_FILE_ITEM& item)
{
    item.fileid = packet.GetAttribUL("fileid");
    item.filename = packet.GetAttrib("filename");
    item.filelength = packet.GetAttribUL("filelength");
    item.memberid = packet.GetAttribUL("memberid");
    item.groupid = packet.GetAttribUL("groupid");
    item.modifytime = packet.GetAttribUL("modifytime");
    item.username = packet.GetAttrib("username");
    item.parentid = packet.GetAttribUL("parentid");
    item.filetype = packet.GetAttribUC("filetype");
}

inline void ReadGroupTypeItem(const CCmdPacket& packet, tagGROUP_TYPE_ITEM& item)
{
    item.typeid_ = packet.GetAttribUL("typeid");
    item.typename_ = packet.GetAttrib("typename");
    item.parentid = packet.GetAttribUL("parentid");
}
