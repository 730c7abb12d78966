#pragma once
// The stand-in platform servers in one object: the node server, which tells
// a client where the command server is, and the command server, which signs
// clients in and serves the command vocabulary. Both listen on loopback and
// run on one I/O thread of their own, password hashes on a few worker threads
// besides; the decisions are those of the command handler, this class only
// carries bytes and holds every connection to the limits of the settings.
//
// Threads: Start and Stop on the owner's thread; every other method may be
// called from any thread and waits for the I/O thread to do its part.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/CmdPacket.h"
#include "standin/RelayAssigner.h"
#include "standin/ServerScript.h"
#include "standin/StandinLog.h"
#include "standin/StandinSettings.h"
#include "standin/VodozadRoomState.h"

class CStandinServer {
public:
    // Without a log, the server writes its own to stderr.
    explicit CStandinServer(CStandinLog* log = nullptr);
    ~CStandinServer();
    CStandinServer(const CStandinServer&) = delete;
    CStandinServer& operator=(const CStandinServer&) = delete;

    // Opens (and on first use creates and seeds) the database, binds both
    // ports and starts the I/O thread. False with a message otherwise.
    bool Start(const CStandinSettings& settings, std::string& error);
    // Closes every connection and joins the I/O thread; Start may follow.
    void Stop();
    bool IsRunning() const;

    // The bound ports (the chosen ones when the settings asked for 0).
    std::uint16_t NodePort() const;
    std::uint16_t CommandPort() const;
    const CStandinSettings& Settings() const;
    CStandinLog& Log();

    // The media relays whose endpoints each sign-in gets; set before Start,
    // outlives the server. Without one, no "MCU_ITEM" is sent.
    void SetRelayAssigner(IRelayAssigner* relays);

    // Scripting for tests.
    void SetScript(const CServerScript& script);
    // Sends a packet to a signed-in user as it stands; false when off line.
    bool PushPacket(std::uint32_t uid, const CCmdPacket& packet);
    // Writes bytes as they stand to a signed-in user's connection.
    bool PushRaw(std::uint32_t uid, const std::string& bytes);
    // Closes a signed-in user's connection at once.
    bool DropUser(std::uint32_t uid);
    bool IsOnline(std::uint32_t uid);
    // The session id of a signed-in user, 0 when off line.
    std::uint64_t SessionOfUser(std::uint32_t uid);
    std::size_t SignedInCount();
    // Open connections of both servers.
    std::size_t ConnectionCount();
    // Bytes of answers not yet written to a signed-in user's connection.
    std::uint64_t QueuedBytes(std::uint32_t uid);
    // What a running vodozad room keeps; nothing while nobody is inside.
    std::optional<CVodozadRoomState> VodozadRoomState(std::uint32_t roomId);
    // Runs fn on the I/O thread and waits for it.
    void RunOnIoThread(const std::function<void()>& fn);

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};
