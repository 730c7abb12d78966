/*
 * Fills a packet with the attributes of one message, as the counterpart of the record readers.
 * Functions for peer packets put a msgtype first and then the fields; those for file and data
 * offers, accepts, rejects and stops put no msgtype, so the sub-command has to tell them apart.
 * That sub-command is not set here and is left to the caller. A name or number format changed on
 * this side needs the same change in the reader, or the peer reads 0 or empty text.
 */
#include "PeerPacketWriter.h"

#include "PeerPacketRecords.h"

namespace {

// Writes the four attributes that ReadMCUAddress reads, so every message with a relay address uses
// the same names.
void PutMCU(CCmdPacket& packet, const tagMCU_ITEM& mcu)
{
    packet.PutAttribUL("ip0", mcu.ip0);
    packet.PutAttribUL("ip1", mcu.ip1);
    packet.PutAttribUL("ip2", mcu.ip2);
    packet.PutAttribUS("port", mcu.port);
}

void PutType(CCmdPacket& packet, const char* msgtype) { packet.PutAttrib("msgtype", msgtype); }

}  // namespace

// The call description is spread over the packet by WriteAVChannelItem, next to calltype;
// ReadAVChannelItem gathers it again.
void WriteRunItem(CCmdPacket& packet, std::uint8_t calltype, const tagAVChannelItem& item)
{
    PutType(packet, peermsg::kRunItem);
    packet.PutAttribUC("calltype", calltype);
    WriteAVChannelItem(packet, item);
}

// Differs from the audio form in msgtype alone: both carry channelindex and relay, and
// ReadMCUChange reads either.
void WriteVideoMCUChange(CCmdPacket& packet, std::uint32_t channelindex, const tagMCU_ITEM& mcu)
{
    PutType(packet, peermsg::kVideoMCUChange);
    packet.PutAttribUL("channelindex", channelindex);
    PutMCU(packet, mcu);
}

void WriteAudioMCUChange(CCmdPacket& packet, std::uint32_t channelindex, const tagMCU_ITEM& mcu)
{
    PutType(packet, peermsg::kAudioMCUChange);
    packet.PutAttribUL("channelindex", channelindex);
    PutMCU(packet, mcu);
}

void WriteFileAck(CCmdPacket& packet, std::uint32_t filechannelid)
{
    PutType(packet, peermsg::kFileAck);
    packet.PutAttribUL("filechannelid", filechannelid);
}

void WriteFileSdp(CCmdPacket& packet, std::uint32_t filechannelid, const tagMCU_ITEM& mcu)
{
    PutType(packet, peermsg::kFileSdp);
    packet.PutAttribUL("filechannelid", filechannelid);
    PutMCU(packet, mcu);
}

void WriteFileOk(CCmdPacket& packet, std::uint32_t filechannelid)
{
    PutType(packet, peermsg::kFileOk);
    packet.PutAttribUL("filechannelid", filechannelid);
}

void WriteFileStart(CCmdPacket& packet, std::uint32_t filechannelid)
{
    PutType(packet, peermsg::kFileStart);
    packet.PutAttribUL("filechannelid", filechannelid);
}

// The data channel's id goes out under the file channel's name because the receiving row uses
// ReadFileChannelId. Written as "datachannelid", it would arrive as 0.
void WriteDataAck(CCmdPacket& packet, std::uint32_t datachannelid)
{
    PutType(packet, peermsg::kDataAck);
    packet.PutAttribUL("filechannelid", datachannelid);
}

// The same naming holds here, as ReadChannelSdp looks for "filechannelid" in both sdp messages.
void WriteDataSdp(CCmdPacket& packet, std::uint32_t datachannelid, const tagMCU_ITEM& mcu)
{
    PutType(packet, peermsg::kDataSdp);
    packet.PutAttribUL("filechannelid", datachannelid);
    PutMCU(packet, mcu);
}

// Here the id does travel under its own name, matching ReadDataChannelId in the data_ok row.
void WriteDataOk(CCmdPacket& packet, std::uint32_t datachannelid)
{
    PutType(packet, peermsg::kDataOk);
    packet.PutAttribUL("datachannelid", datachannelid);
}

void WriteKeyInput(CCmdPacket& packet, std::uint8_t flag)
{
    PutType(packet, peermsg::kKeyInput);
    packet.PutAttribUC("flag", flag);
}

void WriteDesktopCall(CCmdPacket& packet, std::uint32_t desktopchannelid, const std::string& startData,
                      const std::string& natip, bool ctrl)
{
    PutType(packet, peermsg::kDesktopCall);
    packet.PutAttribUL("desktopchannelid", desktopchannelid);
    // The length is passed along with the pointer, so the block is not taken as text and may
    // contain zero bytes.
    packet.PutAttribDT(startData.data(), static_cast<std::uint32_t>(startData.size()));
    packet.PutAttrib("natip", natip);
    packet.PutAttribBL("ctrl", ctrl);
}

void WriteDesktopAck(CCmdPacket& packet) { PutType(packet, peermsg::kDesktopAck); }

// Carries no channel id, unlike file_sdp, so the receiver gets only the relay and must know the
// desktop session itself.
void WriteDesktopSdp(CCmdPacket& packet, const tagMCU_ITEM& mcu)
{
    PutType(packet, peermsg::kDesktopSdp);
    PutMCU(packet, mcu);
}

void WriteDesktopHangup(CCmdPacket& packet) { PutType(packet, peermsg::kDesktopHangup); }
void WriteDesktopAccept(CCmdPacket& packet) { PutType(packet, peermsg::kDesktopAccept); }
void WriteShake(CCmdPacket& packet) { PutType(packet, peermsg::kShake); }

void WriteWbPutCall(CCmdPacket& packet, std::uint32_t wbchannelid)
{
    PutType(packet, peermsg::kWbPutCall);
    // The signed form is used for this id alone: 2147483648 is sent as "-2147483648".
    // ReadWbChannelId undoes it.
    packet.PutAttribUN("wbchannelid", wbchannelid);
}

void WriteWbAccept(CCmdPacket& packet) { PutType(packet, peermsg::kWbAccept); }
void WriteWbHangup(CCmdPacket& packet) { PutType(packet, peermsg::kWbHangup); }
void WriteWbStart(CCmdPacket& packet) { PutType(packet, peermsg::kWbStart); }
void WriteWbAck(CCmdPacket& packet) { PutType(packet, peermsg::kWbAck); }

void WriteWbSdp(CCmdPacket& packet, const tagMCU_ITEM& mcu)
{
    PutType(packet, peermsg::kWbSdp);
    PutMCU(packet, mcu);
}

// filelength has 32 bits, so 4294967295 bytes is the largest size an offer can state; the caller
// has to rule out longer files before it narrows the length.
void WriteFileOffer(CCmdPacket& packet, std::uint32_t filechannelid, const std::string& filename,
                    std::uint32_t filelength)
{
    packet.PutAttribUL("filechannelid", filechannelid);
    packet.PutAttrib("filename", filename);
    packet.PutAttribUL("filelength", filelength);
}

// Accept, reject and stop write identical contents. Sent under the wrong sub-command, one would be
// taken for another.
void WriteFileAccept(CCmdPacket& packet, std::uint32_t filechannelid)
{
    packet.PutAttribUL("filechannelid", filechannelid);
}

void WriteFileReject(CCmdPacket& packet, std::uint32_t filechannelid)
{
    packet.PutAttribUL("filechannelid", filechannelid);
}

void WriteFileStop(CCmdPacket& packet, std::uint32_t filechannelid)
{
    packet.PutAttribUL("filechannelid", filechannelid);
}

void WriteDataOffer(CCmdPacket& packet, std::uint32_t datachannelid, std::uint32_t datalength)
{
    packet.PutAttribUL("datachannelid", datachannelid);
    packet.PutAttribUL("datalength", datalength);
}

// As with the offer, the id is named "datachannelid"; the "filechannelid" spelling belongs only to
// data_ack and data_sdp.
void WriteDataStop(CCmdPacket& packet, std::uint32_t datachannelid)
{
    packet.PutAttribUL("datachannelid", datachannelid);
}
