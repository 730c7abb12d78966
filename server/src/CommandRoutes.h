#pragma once
// The received commands of one namespace: for each command text the handler
// that takes it and the thread it is handled on. A command the table does
// not name takes the fallback route.
//
// Threads: built once, read-only afterwards; any thread.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "base/CmdPacket.h"

// Where a received command is handled (the threads of KVMTC2SRouter.h): at
// once on the select-loop thread that read its frame, or on the router's
// loop after the receive queue.
enum class ERunsOn { Network, Loop };

template <typename Owner>
class CCommandRoutes {
public:
    using Handler = void (Owner::*)(CCmdPacket&);
    struct Route {
        Handler handler = nullptr;  // null: the command is dropped
        ERunsOn runsOn = ERunsOn::Loop;
    };

    CCommandRoutes(std::initializer_list<std::pair<const std::string, Route>> routes, Route fallback)
        : m_routes(routes), m_fallback(fallback)
    {
    }

    bool Names(const std::string& cmd) const { return m_routes.count(cmd) != 0; }
    const Route& Find(const std::string& cmd) const
    {
        auto it = m_routes.find(cmd);
        return it == m_routes.end() ? m_fallback : it->second;
    }
    ERunsOn RunsOn(const std::string& cmd) const { return Find(cmd).runsOn; }
    void Dispatch(Owner& owner, CCmdPacket& packet) const
    {
        if (Handler handler = Find(packet.GetCmd()).handler)
            (owner.*handler)(packet);
    }

private:
    std::map<std::string, Route> m_routes;
    Route m_fallback;
};
