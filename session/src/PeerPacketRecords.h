#pragma once
// The vocabulary two session windows of the same pair of users speak through
// the command server: the records of the user-data sub-commands 2 to 7 and
// of the peer packets (sub-command 1) by "msgtype", each read from the
// attributes of its packet. Absent attributes read 0 or empty, a number that
// is no decimal reads 0; sizes are bounded by the server connection's frame
// limit.
//
// Numbers travel as decimal text: u32 unsigned ("%u"), u16 and u8 as their
// value, bools "0" or "1". "wbchannelid" alone is written signed, so an id
// above 2147483647 travels as negative text and reads back with the same 32
// bits. The data channel's id travels as "filechannelid" in data_ack and
// data_sdp, as "datachannelid" everywhere else.
#include <cstdint>
#include <string>

#include "AVChannelItem.h"
#include "base/CmdPacket.h"
#include "interfaces/MCUManager.h"

// The "msgtype" texts, matched exactly (case counts).
namespace peermsg {
inline constexpr char kRunItem[] = "run_item";
inline constexpr char kVideoMCUChange[] = "video_mcu_change";
inline constexpr char kAudioMCUChange[] = "audio_mcu_change";
inline constexpr char kFileAck[] = "file_ack";
inline constexpr char kFileSdp[] = "file_sdp";
inline constexpr char kFileOk[] = "file_ok";
inline constexpr char kDataAck[] = "data_ack";
inline constexpr char kDataSdp[] = "data_sdp";
inline constexpr char kDataOk[] = "data_ok";
inline constexpr char kFileStart[] = "file_start";
inline constexpr char kKeyInput[] = "key_input";
inline constexpr char kDesktopCall[] = "desktop_call";
inline constexpr char kDesktopAck[] = "desktop_ack";
inline constexpr char kDesktopSdp[] = "desktop_sdp";
inline constexpr char kDesktopHangup[] = "desktop_hangup";
inline constexpr char kDesktopAccept[] = "desktop_accept";
inline constexpr char kShake[] = "shake";
inline constexpr char kWbPutCall[] = "wb_putcall";
inline constexpr char kWbAccept[] = "wb_accept";
inline constexpr char kWbHangup[] = "wb_hangup";
inline constexpr char kWbStart[] = "wb_start";
inline constexpr char kWbAck[] = "wb_ack";
inline constexpr char kWbSdp[] = "wb_sdp";
}  // namespace peermsg

// calltype of run_item.
enum : std::uint8_t { PEER_CALL_VIDEO = 1, PEER_CALL_VOICE = 2 };

// run_item: the call kind and the sender's call description.
struct tagRunItem {
    std::uint8_t calltype = 0;
    tagAVChannelItem item;
};

// video_mcu_change, audio_mcu_change: the relay the own sender reached.
struct tagMCUChange {
    std::uint32_t channelindex = 0;
    tagMCU_ITEM mcu;
};

// file_sdp, data_sdp: the relay a send session sends through.
struct tagChannelSdp {
    std::uint32_t channelid = 0;
    tagMCU_ITEM mcu;
};

// desktop_call: the data block is the desktop server's start data.
struct tagDesktopCall {
    std::uint32_t desktopchannelid = 0;
    std::string startdata;
    std::string natip;
    bool ctrl = false;  // remote control offered
};

// Sub-command 2.
struct tagFileOffer {
    std::uint32_t filechannelid = 0;
    std::string filename;  // the file-name part, ANSI
    std::uint32_t filelength = 0;
};

// Sub-command 6.
struct tagDataOffer {
    std::uint32_t datachannelid = 0;
    std::uint32_t datalength = 0;
};

// The relay attributes "ip0", "ip1", "ip2", "port".
tagMCU_ITEM ReadMCUAddress(const CCmdPacket& packet);
tagRunItem ReadRunItem(const CCmdPacket& packet);
tagMCUChange ReadMCUChange(const CCmdPacket& packet);
tagChannelSdp ReadChannelSdp(const CCmdPacket& packet);  // under "filechannelid"
tagDesktopCall ReadDesktopCall(const CCmdPacket& packet);
std::uint8_t ReadKeyInputFlag(const CCmdPacket& packet);
std::uint32_t ReadWbChannelId(const CCmdPacket& packet);
// "filechannelid": sub-commands 2 to 5, file_ack, file_ok, file_start,
// data_ack.
std::uint32_t ReadFileChannelId(const CCmdPacket& packet);
// "datachannelid": sub-commands 6 and 7, data_ok.
std::uint32_t ReadDataChannelId(const CCmdPacket& packet);
tagFileOffer ReadFileOffer(const CCmdPacket& packet);
tagDataOffer ReadDataOffer(const CCmdPacket& packet);
