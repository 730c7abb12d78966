/*
 * Flat records of the tree, linked by ids rather than pointers, with inline readers that fill one
 * record from the attributes of one command packet.
 */
#pragma once
// Records of the department namespace: the organisation tree.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/UserInfo.h"

struct tagDEPART_ITEM {
    std::uint32_t departid = 0;
    std::string departname;
    std::uint32_t parentid = 0;
    std::uint8_t valid = 0;
};

struct tagDEPART_MEMBER_ITEM {
    std::uint32_t departid = 0;
    tagUserInfo userinfo;
};

// Overwrites all four fields, so a reused item keeps nothing from an earlier packet.
inline void ReadDepartItem(const CCmdPacket& packet, tagDEPART_ITEM& item)
{
    item.departid = packet.GetAttribUL("departid");
    item.departname = packet.GetAttrib("departname");
    item.parentid = packet.GetAttribUL("parentid");
    item.valid = packet.GetAttribUC("valid");
}

inline void ReadDepartMemberItem(const CCmdPacket& packet, tagDEPART_MEMBER_ITEM& item)
{
    item.departid = packet.GetAttribUL("departid");
    // The user's attributes are read from the same packet as "departid".
    ReadUserInfo(packet, item.userinfo);
}
