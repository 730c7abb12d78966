#pragma once
// The writers of the packets one session window sends the other: one per
// row of the vocabulary (PeerPacketRecords.h). Each fills the packet it is
// given; the host's send operation named beside it adds "subcmd" and sends it
// as user data to the peer.
#include <cstdint>
#include <string>

#include "AVChannelItem.h"
#include "base/CmdPacket.h"
#include "interfaces/MCUManager.h"

// --- sub-command 1 (IDlgMsgNotify::SendPeerPacket) ---
void WriteRunItem(CCmdPacket& packet, std::uint8_t calltype, const tagAVChannelItem& item);
void WriteVideoMCUChange(CCmdPacket& packet, std::uint32_t channelindex, const tagMCU_ITEM& mcu);
void WriteAudioMCUChange(CCmdPacket& packet, std::uint32_t channelindex, const tagMCU_ITEM& mcu);
void WriteFileAck(CCmdPacket& packet, std::uint32_t filechannelid);
void WriteFileSdp(CCmdPacket& packet, std::uint32_t filechannelid, const tagMCU_ITEM& mcu);
void WriteFileOk(CCmdPacket& packet, std::uint32_t filechannelid);
void WriteFileStart(CCmdPacket& packet, std::uint32_t filechannelid);
void WriteDataAck(CCmdPacket& packet, std::uint32_t datachannelid);
void WriteDataSdp(CCmdPacket& packet, std::uint32_t datachannelid, const tagMCU_ITEM& mcu);
void WriteDataOk(CCmdPacket& packet, std::uint32_t datachannelid);
void WriteKeyInput(CCmdPacket& packet, std::uint8_t flag);
// startData: the desktop server's start data (the packet's data block).
void WriteDesktopCall(CCmdPacket& packet, std::uint32_t desktopchannelid, const std::string& startData,
                      const std::string& natip, bool ctrl);
void WriteDesktopAck(CCmdPacket& packet);
void WriteDesktopSdp(CCmdPacket& packet, const tagMCU_ITEM& mcu);
void WriteDesktopHangup(CCmdPacket& packet);
void WriteDesktopAccept(CCmdPacket& packet);
void WriteShake(CCmdPacket& packet);
void WriteWbPutCall(CCmdPacket& packet, std::uint32_t wbchannelid);
void WriteWbAccept(CCmdPacket& packet);
void WriteWbHangup(CCmdPacket& packet);
void WriteWbStart(CCmdPacket& packet);
void WriteWbAck(CCmdPacket& packet);
void WriteWbSdp(CCmdPacket& packet, const tagMCU_ITEM& mcu);

// --- sub-commands 2 to 7; 8 to 11 carry no attributes ---
void WriteFileOffer(CCmdPacket& packet, std::uint32_t filechannelid, const std::string& filename,
                    std::uint32_t filelength);  // SendFileOffer
void WriteFileAccept(CCmdPacket& packet, std::uint32_t filechannelid);  // SendFileAccept
void WriteFileReject(CCmdPacket& packet, std::uint32_t filechannelid);  // SendFileReject
void WriteFileStop(CCmdPacket& packet, std::uint32_t filechannelid);    // SendFileStop
void WriteDataOffer(CCmdPacket& packet, std::uint32_t datachannelid, std::uint32_t datalength);  // SendDataOffer
void WriteDataStop(CCmdPacket& packet, std::uint32_t datachannelid);    // SendDataStop
