#pragma once
// Signs a server client in to the stand-in servers as a demo account, as
// the main program does: the node hop at the harness's node port, then the
// login with the server's own version text. pump runs the caller's loop
// until its condition holds (or its time runs out, giving false); connected
// and signedIn tell, from the caller's notifications, that each step is
// done. False when a step does not complete.
//
// Threads: the caller's, which is the client's loop thread.
#include <string>

#include "standin/StandinHarness.h"

template <typename Client, typename Pump, typename Connected, typename SignedIn>
bool SignInClient(Client& client, const CStandinHarness& harness, const std::string& name, Pump pump,
                  Connected connected, SignedIn signedIn)
{
    const CDemoAccount account = CStandinHarness::Demo(name);
    if (!client.Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", "") || !pump(connected))
        return false;
    client.Login(account.username, account.password, CStandinHarness::DemoDomain(), harness.VersionText(), "");
    return pump(signedIn);
}
