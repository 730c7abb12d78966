#pragma once
// The commands of one namespace and the handler of each. A command whose
// handler is null is taken and left unanswered: the client's pull for it
// ends when nothing comes back.
//
// Threads: built once, read-only afterwards; the server's I/O thread only.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/CmdPacket.h"

struct CSession;

template <typename Owner>
class CCommandTable {
public:
    using Handler = void (Owner::*)(CSession&, const CCmdPacket&);

    CCommandTable(std::initializer_list<std::pair<const std::string, Handler>> entries) : m_handlers(entries) {}

    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const auto& entry : m_handlers)
            out.push_back(entry.first);
        return out;
    }

    // False when the command is not in the table.
    bool Dispatch(Owner& owner, CSession& session, const CCmdPacket& packet) const
    {
        auto it = m_handlers.find(packet.GetCmd());
        if (it == m_handlers.end())
            return false;
        if (it->second)
            (owner.*(it->second))(session, packet);
        return true;
    }

private:
    std::map<std::string, Handler> m_handlers;
};
