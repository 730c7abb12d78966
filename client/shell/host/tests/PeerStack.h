#pragma once
// A second user's program, less its windows: the real server client with the
// dispatcher over recording fakes, for tests in which another user acts on
// the main window under test through the stand-in servers.
#include <string>

#include "HostFakes.h"
#include "interfaces/IKVMTC2S.h"
#include "shell/host/ServerNotifyDispatch.h"
#include "standin/StandinHarness.h"

// The second user's program runs the server's own version.
class PeerSession : public FakeSession {
public:
    using FakeSession::FakeSession;
    bool OnCheckVersion(const std::string&) override { return true; }
};

struct PeerStack {
    CallLog log;
    PeerSession session{log};
    FakeWindow window{log};
    FakeContacts contacts{log};
    FakeVodozad vodozad{log};
    CPluginSet plugins;
    CServerNotifyDispatch dispatch{session, window, contacts, vodozad, plugins};
    IKVMTC2S* client = nullptr;

    PeerStack()
    {
        client = CreateKVClient(dispatch);
        window.client = client;
    }
    ~PeerStack()
    {
        if (client)
            client->Release();
    }
    PeerStack(const PeerStack&) = delete;
    PeerStack& operator=(const PeerStack&) = delete;

    int Count(const std::string& entry) const
    {
        int n = 0;
        for (const auto& e : log)
            n += e == entry ? 1 : 0;
        return n;
    }
    bool Has(const std::string& entry) const { return Count(entry) > 0; }
    bool HasPrefix(const std::string& prefix) const
    {
        for (const auto& e : log)
            if (e.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    std::string Lines() const
    {
        std::string all;
        for (const auto& e : log)
            all += e + "\n";
        return all;
    }

    // Signs in as the demo account name and enters room 1, which the
    // account created; pump runs the caller's loop until its condition holds.
    template <class Pump>
    bool EnterRoomOne(const CStandinHarness& harness, const std::string& name, Pump pump)
    {
        const CDemoAccount a = CStandinHarness::Demo(name);
        if (!client->Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", "") ||
            !pump([&] { return HasPrefix("session.OnConnected"); }))
            return false;
        client->Login(a.username, a.password, CStandinHarness::DemoDomain(), harness.VersionText(), "");
        if (!pump([&] { return HasPrefix("session.OnLocalUserInfo"); }))
            return false;
        window.localUser.userid = a.uid;
        client->JoinVodozad(1);
        if (!pump([&] { return Count("vodozad.OpenVodozadRoom 1") == 1; }))
            return false;
        vodozad.inVodozad = true;
        vodozad.openId = 1;
        return true;
    }

    // Invites the demo account invitee into room 1.
    void InviteToRoomOne(const std::string& invitee)
    {
        CCmdPacket invite("VUD_VODOZAD", "INVITE_MEMBER", window.localUser.userid,
                          CStandinHarness::Demo(invitee).uid);
        invite.PutAttribUL("vodozadid", 1);
        client->SendCmdPacket(invite);
    }
};
