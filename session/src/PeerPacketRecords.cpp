/*
 * Builds plain records from packet attributes, one reader for each shape of message. The readers
 * share ReadMCUAddress for the relay fields and report no failure, so a caller cannot tell an
 * absent id from a 0. Attribute names and number formats have to match those the writer functions
 * put, since a mismatch would show up only as zeros or empty text.
 */
#include "PeerPacketRecords.h"

tagMCU_ITEM ReadMCUAddress(const CCmdPacket& packet)
{
    tagMCU_ITEM mcu;
    mcu.ip0 = packet.GetAttribUL("ip0");
    mcu.ip1 = packet.GetAttribUL("ip1");
    mcu.ip2 = packet.GetAttribUL("ip2");
    mcu.port = packet.GetAttribUS("port");
    return mcu;
}

tagRunItem ReadRunItem(const CCmdPacket& packet)
{
    tagRunItem r;
    r.calltype = packet.GetAttribUC("calltype");
    ReadAVChannelItem(packet, r.item);
    return r;
}

tagMCUChange ReadMCUChange(const CCmdPacket& packet)
{
    tagMCUChange r;
    r.channelindex = packet.GetAttribUL("channelindex");
    r.mcu = ReadMCUAddress(packet);
    return r;
}

// Serves file_sdp and data_sdp alike; the record does not say which, so the dispatch row chooses
// the operation.
tagChannelSdp ReadChannelSdp(const CCmdPacket& packet)
{
    tagChannelSdp r;
    r.channelid = packet.GetAttribUL("filechannelid");
    r.mcu = ReadMCUAddress(packet);
    return r;
}

tagDesktopCall ReadDesktopCall(const CCmdPacket& packet)
{
    tagDesktopCall r;
    r.desktopchannelid = packet.GetAttribUL("desktopchannelid");
    std::uint32_t len = 0;
    // The block is copied by its length, so zero bytes inside it survive. A null pointer leaves
    // startdata empty.
    if (const char* data = packet.GetAttribDT(len))
        r.startdata.assign(data, len);
    r.natip = packet.GetAttrib("natip");
    r.ctrl = packet.GetAttribBL("ctrl");
    return r;
}

std::uint8_t ReadKeyInputFlag(const CCmdPacket& packet) { return packet.GetAttribUC("flag"); }
// The signed reader matches the signed writer: id 4294967295 travels as "-1" and returns as
// 4294967295.
std::uint32_t ReadWbChannelId(const CCmdPacket& packet) { return packet.GetAttribUN("wbchannelid"); }
std::uint32_t ReadFileChannelId(const CCmdPacket& packet) { return packet.GetAttribUL("filechannelid"); }
std::uint32_t ReadDataChannelId(const CCmdPacket& packet) { return packet.GetAttribUL("datachannelid"); }

tagFileOffer ReadFileOffer(const CCmdPacket& packet)
{
    tagFileOffer r;
    r.filechannelid = packet.GetAttribUL("filechannelid");
    r.filename = packet.GetAttrib("filename");
    r.filelength = packet.GetAttribUL("filelength");
    return r;
}

tagDataOffer ReadDataOffer(const CCmdPacket& packet)
{
    tagDataOffer r;
    r.datachannelid = packet.GetAttribUL("datachannelid");
    r.datalength = packet.GetAttribUL("datalength");
    return r;
}
