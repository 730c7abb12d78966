/*
 * Builds the room's command packets and reads back the parts that need a fixed layout. Every
 * builder ends up in Make, which sets the envelope of command, sender, recipient and room id; the
 * others add their own attributes on top. The write and read helpers for relays must use the same
 * attribute names and widths.
 */
#include "vodozad/VodozadCommand.h"

CCmdPacket CVodozadCommand::Make(const std::string& cmd, std::uint32_t fromuid, std::uint32_t touid,
                                 std::uint32_t vodozadid)
{
    CCmdPacket packet(kVodozadVud, cmd, fromuid, touid);
    // The chat mode command is the one that travels without the room id.
    if (cmd != "SET_CHAT_MODE")
        packet.PutAttribUL("vodozadid", vodozadid);
    return packet;
}

CCmdPacket CVodozadCommand::RoomWide(const std::string& cmd, std::uint32_t ownuid, std::uint32_t vodozadid)
{
    // A room-wide command has the own id as sender and as recipient.
    return Make(cmd, ownuid, ownuid, vodozadid);
}

CCmdPacket CVodozadCommand::Member(const std::string& cmd, std::uint32_t ownuid, std::uint32_t touid,
                                   std::uint32_t vodozadid, std::uint32_t memberid)
{
    CCmdPacket packet = Make(cmd, ownuid, touid, vodozadid);
    packet.PutAttribUL("memberid", memberid);
    return packet;
}

CCmdPacket CVodozadCommand::UserData(const std::string& subcmd, std::uint32_t ownuid, std::uint32_t touid,
                                     std::uint32_t vodozadid)
{
    CCmdPacket packet = Make("USER_DATA", ownuid, touid, vodozadid);
    packet.PutAttrib("subcmd", subcmd);
    return packet;
}

CCmdPacket CVodozadCommand::Control(const std::string& subcmd, std::uint32_t ownuid, std::uint32_t vodozadid,
                                    std::uint32_t memberid)
{
    CCmdPacket packet = UserData(subcmd, ownuid, 0, vodozadid);
    // Written with the UN accessor, unlike the UL "memberid" of Member; ReadControlMember reads it
    // with UN too, so the two must change together.
    packet.PutAttribUN("memberid", memberid);
    return packet;
}

CCmdPacket CVodozadCommand::Toggle(const std::string& cmd, std::uint32_t ownuid, std::uint32_t vodozadid,
                                   std::uint8_t value)
{
    CCmdPacket packet = RoomWide(cmd, ownuid, vodozadid);
    // Chat mode keeps its number, while the locks are reduced to a flag: a value of 1 becomes
    // chatmode 1 in the first case and lock true in the second.
    if (cmd == "SET_CHAT_MODE")
        packet.PutAttribUC("chatmode", value);
    else
        packet.PutAttribBL("lock", value != 0);
    return packet;
}

CCmdPacket CVodozadCommand::AddressChange(const std::string& cmd, std::uint32_t ownuid, std::uint32_t vodozadid,
                                          std::uint32_t channelindex, const tagVodozadRelay& relay)
{
    CCmdPacket packet = RoomWide(cmd, ownuid, vodozadid);
    packet.PutAttribUL("channelindex", channelindex);
    WriteRelay(relay, packet);
    return packet;
}

void CVodozadCommand::WriteRelay(const tagVodozadRelay& relay, CCmdPacket& packet)
{
    packet.PutAttribUL("ip0", relay.ip0);
    packet.PutAttribUL("ip1", relay.ip1);
    packet.PutAttribUL("ip2", relay.ip2);
    packet.PutAttribUS("port", relay.port);
}

tagVodozadRelay CVodozadCommand::ReadRelay(const CCmdPacket& packet)
{
    return {packet.GetAttribUL("ip0"), packet.GetAttribUL("ip1"), packet.GetAttribUL("ip2"),
            packet.GetAttribUS("port")};
}

std::uint32_t CVodozadCommand::ReadControlMember(const CCmdPacket& packet)
{
    return packet.GetAttribUN("memberid");
}
