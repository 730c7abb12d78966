#pragma once
// The decisions of the command server, without sockets: a connection is a
// session id, a received frame is handed in as bytes, answers leave through
// the ISessionSender. Tests drive it directly; the Asio transport of
// StandinServer sits on top.
//
// Before login a connection may only send "VUD_IM" "LOGIN" and "REG";
// anything else gets nothing. Unknown namespaces and commands are logged once
// each and answered with nothing.
//
// Threads: every method runs on the server's I/O thread (or the test's).
#include <cstdint>
#include <memory>
#include <string>

#include "CommandContext.h"
#include "DepartCommands.h"
#include "GroupCommands.h"
#include "ImCommands.h"
#include "OfflineFileCommands.h"
#include "P2PDirectoryCommands.h"
#include "SignInCommands.h"
#include "VodozadCommands.h"

class CCommandHandler {
public:
    // Without slow, password hashes are computed at once on the caller's
    // thread (tests, the fuzzer).
    CCommandHandler(CStandinStore& store, ISessionSender& sender, CStandinLog& log, const CStandinSettings& settings,
                    const CServerScript& script, CCommandContext::Clock clock = nullptr, ISlowWork* slow = nullptr);

    void OnConnected(SessionId id, std::uint32_t remoteIp, std::uint16_t remotePort);
    void OnFrame(SessionId id, const char* data, std::uint32_t len);
    void OnPacket(SessionId id, const CCmdPacket& packet);
    void OnDisconnected(SessionId id);

    CSessionRegistry& Sessions() { return m_sessions; }
    CVodozadCommands& Vodozad() { return m_vodozad; }
    // The session a user is signed in on, 0 when off line.
    SessionId SessionOf(std::uint32_t uid);

private:
    CSessionRegistry m_sessions;
    CCommandContext m_ctx;
    CVodozadCommands m_vodozad;
    CSignInCommands m_signIn;
    CImCommands m_im;
    COfflineFileCommands m_offline;
    CP2PDirectoryCommands m_p2pDirectory;
    CGroupCommands m_group;
    CDepartCommands m_depart;
};
