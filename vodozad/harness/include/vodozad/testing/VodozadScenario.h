#pragma once
// Vodozad rooms for scenario tests: the stand-in servers in this process and
// demo users, each with a real server client behind a noting host, entering
// rooms whose engine runs behind a noting view. The test thread is every
// user's user-interface thread: steps pump its loop until what they wait for
// holds.
//
// Threads: the test's thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "RecordingNotify.h"
#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "interfaces/IKVMTC2S.h"
#include "standin/StandinHarness.h"
#include "vodozad/VodozadImpl.h"
#include "vodozad/testing/FakeVodozadChannels.h"
#include "vodozad/testing/NotingRoomView.h"

// Makes a server client for host, signs it in as the account and, with a
// room given, enters that room; await(pred) pumps the caller's loop until
// pred holds or its time is up. False when a step does not complete.
bool SignInToRoom(RecordingNotify& host, IKVMTC2S*& client, const CStandinHarness& standin, const std::string& name,
                  const std::string& password, std::uint32_t vodozadid,
                  const std::function<bool(const std::function<bool()>&)>& await);

// The view of a room whose commands leave through its user's server client.
class CHostedRoomView : public CNotingRoomView {
public:
    explicit CHostedRoomView(IKVMTC2S*& client) : m_client(client) {}
    void SendCmdPacket(CCmdPacket& packet) override
    {
        CNotingRoomView::SendCmdPacket(packet);
        if (m_client)
            m_client->SendPacket(packet);
    }

private:
    IKVMTC2S*& m_client;
};

// One demo user: its server client, the host's notifications and, while it
// is inside, its room.
class CRoomUser : public RecordingNotify {
public:
    CRoomUser(std::string name, std::uint32_t uid, IThreadLoop& loop) : name(std::move(name)), uid(uid), m_loop(loop) {}
    ~CRoomUser() override;

    const std::string name;
    const std::uint32_t uid;
    IKVMTC2S* client = nullptr;
    // The last answer to the user's own join; -1 before any.
    int joinCode = -1;
    CFakeVodozadChannels channels;
    std::unique_ptr<CHostedRoomView> view;
    std::unique_ptr<CVodozadImpl> engine;

    bool Inside() const { return engine != nullptr; }
    // The view noted this line.
    bool Noted(const std::string& line) const;

    void OnJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid) override;
    void OnVodozadCommand(CCmdPacket& packet) override;

private:
    IThreadLoop& m_loop;
};

class CVodozadScenario {
public:
    CVodozadScenario();
    ~CVodozadScenario();

    // False, with the reason in the stand-in's LastError, when the servers
    // do not start.
    bool Start();
    CStandinHarness& Standin() { return m_standin; }
    CHeadlessLoop& Loop() { return m_loop; }

    // The user, signed in on first use.
    CRoomUser& User(const std::string& name);
    // A new account of the demo domain, signed in; null when the server
    // refuses it.
    CRoomUser* Register(const std::string& name, const std::string& password);
    // Asks to enter and waits for the answer; true when the user is inside.
    bool Enter(const std::string& name, std::uint32_t vodozadid = 1, const std::string& pass = std::string());
    // Leaves as the room window does when it closes.
    void Leave(const std::string& name);
    // The connection ends without a word: the server sees it drop.
    void Drop(const std::string& name);
    // Runs a step on the user's room engine (inside only).
    void Do(const std::string& name, const std::function<void(CVodozadImpl&)>& step);
    bool WaitFor(const std::function<bool()>& pred, std::uint32_t timeoutMs = 5000);
    // What the stand-in keeps of the running room; nothing while nobody is
    // inside.
    std::optional<CVodozadRoomState> RoomState(std::uint32_t vodozadid = 1)
    {
        return m_standin.Server().VodozadRoomState(vodozadid);
    }

private:
    CRoomUser& SignIn(const std::string& name, const std::string& password, std::uint32_t uid);

    CHeadlessLoop m_loop;
    CScopedThreadLoop m_current{&m_loop};
    CStandinHarness m_standin;
    std::map<std::string, std::unique_ptr<CRoomUser>> m_users;
};
