/*
 * Builds the three co-browsing commands as packets and passes them to the derived class through
 * SendPacket. Navigate and show add the address, converted from wide text by PW2A; close carries
 * none.
 */
#include "iesync/IESyncCmd.h"

#include "base/TextConv.h"

namespace {

// Puts the two attributes every command starts with, so a url added afterwards stays last.
CCmdPacket Command(IESYNC_CMD cmd, std::uint32_t numberindex)
{
    CCmdPacket packet;
    packet.PutAttribUC("iesync_cmd", cmd);
    packet.PutAttribUL("numberindex", numberindex);
    return packet;
}

}  // namespace

void CIESyncCmd::SendNavigate(std::uint32_t numberindex, const std::wstring& url)
{
    CCmdPacket packet = Command(IESYNC_NAVIGATE, numberindex);
    packet.PutAttrib("url", PW2A(url));
    SendPacket(packet);
}

void CIESyncCmd::SendShow(std::uint32_t numberindex, const std::wstring& url)
{
    CCmdPacket packet = Command(IESYNC_SHOW, numberindex);
    packet.PutAttrib("url", PW2A(url));
    SendPacket(packet);
}

void CIESyncCmd::SendClose(std::uint32_t numberindex)
{
    CCmdPacket packet = Command(IESYNC_CLOSE, numberindex);
    SendPacket(packet);
}
