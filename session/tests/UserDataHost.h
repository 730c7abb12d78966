#pragma once
// The send path of a session manager over a real server client: each
// user-data operation of the session contract adds its sub-command and goes
// to the peer as user data. Base is the rest of the host; without a client
// nothing is sent and the operation fails.
#include <cstdint>

#include "base/CmdPacket.h"
#include "interfaces/IDlgMsg.h"
#include "interfaces/IKVMTC2S.h"

template <class Base>
class UserDataHost : public Base {
public:
    void SendPeerPacket(std::uint32_t peer, CCmdPacket& p) override
    {
        SendUserData(peer, DLGMSG_SUBCMD_PEER_PACKET, p);
    }
    bool SendFileOffer(std::uint32_t peer, CCmdPacket& p) override
    {
        return SendUserData(peer, DLGMSG_SUBCMD_FILE_OFFER, p);
    }
    bool SendFileAccept(std::uint32_t peer, CCmdPacket& p) override
    {
        return SendUserData(peer, DLGMSG_SUBCMD_FILE_ACCEPT, p);
    }
    bool SendFileReject(std::uint32_t peer, CCmdPacket& p) override
    {
        return SendUserData(peer, DLGMSG_SUBCMD_FILE_REJECT, p);
    }
    bool SendFileStop(std::uint32_t peer, CCmdPacket& p) override
    {
        return SendUserData(peer, DLGMSG_SUBCMD_FILE_STOP, p);
    }
    bool SendDataOffer(std::uint32_t peer, CCmdPacket& p) override
    {
        return SendUserData(peer, DLGMSG_SUBCMD_DATA_OFFER, p);
    }
    bool SendDataStop(std::uint32_t peer, CCmdPacket& p) override
    {
        return SendUserData(peer, DLGMSG_SUBCMD_DATA_STOP, p);
    }

protected:
    // The client the user data goes through (none yet: null).
    virtual IKVMTC2S* UserDataClient() = 0;
    bool SendUserData(std::uint32_t peer, std::uint16_t subcmd, CCmdPacket& p)
    {
        IKVMTC2S* client = UserDataClient();
        if (!client)
            return false;
        p.PutAttribUS("subcmd", subcmd);
        client->SendUserData(peer, p);
        return true;
    }
};
