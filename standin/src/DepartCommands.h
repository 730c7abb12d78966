#pragma once
// The "VUD_DEPART" vocabulary: the organisation tree one department at a time
// and the members of a department. Presence changes of members are announced
// by the command context.
//
// Threads: the server's I/O thread only.
#include <string>
#include <vector>

#include "CommandContext.h"
#include "CommandTable.h"

class CDepartCommands {
public:
    explicit CDepartCommands(CCommandContext& context);

    bool Handle(CSession& session, const CCmdPacket& packet);
    static std::vector<std::string> Commands();

private:
    static const CCommandTable<CDepartCommands>& Table();

    void FetchDepartItem(CSession& s, const CCmdPacket& p);
    void FetchDepartMemberItem(CSession& s, const CCmdPacket& p);

    CCommandContext& m_ctx;
};
