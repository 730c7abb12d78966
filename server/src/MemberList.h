#pragma once
// The member lists of temporary groups, group edits and temporary vodozads:
// "membercount", then "memberid0", "memberid1", ... in list order. The ids
// are taken from the caller's list, which is empty afterwards.
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"

inline void PutMemberList(CCmdPacket& packet, std::list<std::uint32_t>& members)
{
    packet.PutAttribUL("membercount", static_cast<std::uint32_t>(members.size()));
    std::uint32_t i = 0;
    while (!members.empty()) {
        packet.PutAttribUL("memberid" + std::to_string(i), members.front());
        members.pop_front();
        ++i;
    }
}
