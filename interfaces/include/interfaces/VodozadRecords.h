/*
 * Plain records for a room, its members, its running state, a running channel and a member's
 * capture settings, with free functions that move them between memory and a command packet. A Read
 * function looks attributes up by name and assigns them into a record the caller owns; where there
 * is a matching Write function, it puts the same names at the same widths, so the two have to
 * change together. Nothing here checks ranges or interprets special values such as 250; that is
 * left to whoever uses the record. Defaults matter for records built locally, since a read assigns
 * over them.
 */
#pragma once
// The vodozad-room records as the server lists rooms and their members.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/UserInfo.h"

// One entry of the room list, identified by vodozadid. Each number is kept at the width of its
// attribute: vodozadmode, for example, holds 0 to 255 and goes through the UC calls, so widening a
// field means changing both functions below as well.
struct tagVodozadBaseItem {
    // Travels as "vodozad", not "vodozadid": the room records keep the key
    // the server has always used, while every command names the room
    // "vodozadid".
    std::uint32_t vodozadid = 0;
    std::string vodozadname;
    std::string vodozadtitle;
    std::uint8_t vodozadmode = 0;
    std::uint32_t creatorid = 0;
    std::string creatornickname;
    std::uint32_t userlectureid = 0;
    std::uint8_t vodozadtype = 0;
    // The one field that does not start at zero or empty: an item built locally and written
    // unchanged sends 1, while a read replaces it with what the packet gives.
    std::uint8_t vodozadstatus = 1;
    std::uint32_t vodozadnumber = 0;
    std::uint32_t starttime = 0;
    std::uint32_t endtime = 0;
    // The room and chair passwords travel as plain attributes because the
    // server compares them so; the client neither logs nor stores them.
    std::string pass;
    std::string hostpass;
    // Kept by the room list; no packet carries it.
    std::uint32_t reserved = 0;
};

// Derives from the user record, so a member entry can be handed to ReadUserInfo, which fills the
// inherited part in place. vodozadid ties the entry to its room.
struct tagVodozadMemberItem : tagUserInfo {
    std::uint32_t vodozadid = 0;
    std::uint8_t memberstatus = 0;
    std::uint8_t membertype = 0;
    std::uint8_t audiocount = 0;
    std::uint8_t videocount = 0;
};

// Assigns every field except reserved, which keeps the value it had. Reading again into an item
// already in the list therefore does not disturb it.
inline void ReadVodozadBaseItem(const CCmdPacket& packet, tagVodozadBaseItem& item)
{
    item.vodozadid = packet.GetAttribUL("vodozad");
    item.vodozadname = packet.GetAttrib("vodozadname");
    item.vodozadtitle = packet.GetAttrib("vodozadtitle");
    item.vodozadmode = packet.GetAttribUC("vodozadmode");
    item.creatorid = packet.GetAttribUL("creatorid");
    item.creatornickname = packet.GetAttrib("creatornickname");
    item.userlectureid = packet.GetAttribUL("userlectureid");
    item.vodozadtype = packet.GetAttribUC("vodozadtype");
    item.vodozadstatus = packet.GetAttribUC("vodozadstatus");
    item.vodozadnumber = packet.GetAttribUL("vodozadnumber");
    item.starttime = packet.GetAttribUL("starttime");
    item.endtime = packet.GetAttribUL("endtime");
    item.pass = packet.GetAttrib("pass");
    item.hostpass = packet.GetAttrib("hostpass");
}

// Puts every field but reserved, defaults included. The id has to go out under "vodozad" as the
// reader expects; under "vodozadid" ReadVodozadBaseItem would not pick it up.
inline void WriteVodozadBaseItem(const tagVodozadBaseItem& item, CCmdPacket& packet)
{
    packet.PutAttribUL("vodozad", item.vodozadid);
    packet.PutAttrib("vodozadname", item.vodozadname);
    packet.PutAttrib("vodozadtitle", item.vodozadtitle);
    packet.PutAttribUC("vodozadmode", item.vodozadmode);
    packet.PutAttribUL("creatorid", item.creatorid);
    packet.PutAttrib("creatornickname", item.creatornickname);
    packet.PutAttribUL("userlectureid", item.userlectureid);
    packet.PutAttribUC("vodozadtype", item.vodozadtype);
    packet.PutAttribUC("vodozadstatus", item.vodozadstatus);
    packet.PutAttribUL("vodozadnumber", item.vodozadnumber);
    packet.PutAttribUL("starttime", item.starttime);
    packet.PutAttribUL("endtime", item.endtime);
    packet.PutAttrib("pass", item.pass);
    packet.PutAttrib("hostpass", item.hostpass);
}

inline void ReadVodozadMemberItem(const CCmdPacket& packet, tagVodozadMemberItem& item)
{
    // The inherited part comes first because the clear below has to follow it: run the other way
    // round, a password taken from the packet would stay in the record.
    ReadUserInfo(packet, item);
    // A member list is no place for another user's password, whatever a
    // server puts there: it is never kept.
    item.password.clear();
    item.vodozadid = packet.GetAttribUL("vodozadid");
    item.memberstatus = packet.GetAttribUC("memberstatus");
    item.membertype = packet.GetAttribUC("membertype");
    item.audiocount = packet.GetAttribUC("audiocount");
    item.videocount = packet.GetAttribUC("videocount");
}

// The running state of a room as "ROOM_RUN_ITEM" carries it; the engine
// keeps one and updates it field by field from later commands.
struct tagRoomRunItem {
    std::uint32_t vodozadid = 0;
    std::uint32_t creatorid = 0;
    std::uint32_t userlectureid = 0;
    bool wbopen = false;
    bool desktopopen = false;
    bool iesyncopen = false;
    bool chatopen = false;
    bool lock = false;
    // 1 free discussion; any other value is not.
    std::uint8_t chatmode = 0;
    bool datalock = false;
    // A layout template; 250 is none chosen.
    std::uint8_t scrn1tmtype = 250;
    std::string text;
    std::uint32_t color = 0;
};

// One running audio/video channel of a member. Channel index 10000 is the
// media-file sharing channel; a screen or cell index of 250 is not placed.
struct tagMemberRunItem {
    std::uint32_t memberid = 0;
    std::uint32_t channelindex = 0;
    // 0 capture, 1 media file; 2 only until the owner fills the record.
    std::uint8_t channeltype = 2;
    std::string localip;
    std::string natip;
    std::uint16_t udpport = 0;
    std::uint32_t audiochannelid = 0;
    std::uint32_t videochannelid = 0;
    // These addresses are 32-bit numbers, unlike localip and natip, which are text. Neither
    // function below converts byte order, so both ends must pack an address the same way. There is
    // one port field for the three addresses, and the video fields follow the same pattern.
    std::uint32_t audiomcuip0 = 0;
    std::uint32_t audiomcuip1 = 0;
    std::uint32_t audiomcuip2 = 0;
    std::uint16_t audiomcuport = 0;
    std::uint32_t videomcuip0 = 0;
    std::uint32_t videomcuip1 = 0;
    std::uint32_t videomcuip2 = 0;
    std::uint16_t videomcuport = 0;
    // Compare this and wndindex with 250 before using either as an index. The largest template, 9
    // by 9, has 81 cells, so no cell number comes near that mark.
    std::uint8_t scrnindex = 250;
    std::uint8_t wndindex = 250;
};

// A member's capture settings: the indexes of the video device types.
struct tagVideoSetting {
    // Being indexes, videosize is not a number of pixels and videoframerate not frames per second;
    // both ends have to number the choices alike.
    std::uint8_t videocodec = 0;
    std::uint8_t videosize = 0;
    std::uint8_t videoframerate = 0;
    std::uint8_t videoquality = 0;
    bool deinterlace = false;
    bool denoising = false;
};

// Replaces the whole state at once. Changes from later commands must be applied after this read,
// since anything set before it is overwritten.
inline void ReadRoomRunItem(const CCmdPacket& packet, tagRoomRunItem& item)
{
    item.vodozadid = packet.GetAttribUL("vodozadid");
    item.creatorid = packet.GetAttribUL("creatorid");
    item.userlectureid = packet.GetAttribUL("userlectureid");
    item.wbopen = packet.GetAttribBL("wbopen");
    item.desktopopen = packet.GetAttribBL("desktopopen");
    item.iesyncopen = packet.GetAttribBL("iesyncopen");
    item.chatopen = packet.GetAttribBL("chatopen");
    item.lock = packet.GetAttribBL("lock");
    item.chatmode = packet.GetAttribUC("chatmode");
    item.datalock = packet.GetAttribBL("datalock");
    // Taken as it comes: 250, or any other number above 12, is no template, and
    // ITMWndManager::SetTMType answers false for it.
    item.scrn1tmtype = packet.GetAttribUC("scrn1tmtype");
    item.text = packet.GetAttrib("text");
    item.color = packet.GetAttribUL("color");
}

// Writes a full snapshot, not a difference: false flags, an empty text and an unchosen template
// (250) are put as well.
inline void WriteRoomRunItem(const tagRoomRunItem& item, CCmdPacket& packet)
{
    packet.PutAttribUL("vodozadid", item.vodozadid);
    packet.PutAttribUL("creatorid", item.creatorid);
    packet.PutAttribUL("userlectureid", item.userlectureid);
    packet.PutAttribBL("wbopen", item.wbopen);
    packet.PutAttribBL("desktopopen", item.desktopopen);
    packet.PutAttribBL("iesyncopen", item.iesyncopen);
    packet.PutAttribBL("chatopen", item.chatopen);
    packet.PutAttribBL("lock", item.lock);
    packet.PutAttribUC("chatmode", item.chatmode);
    packet.PutAttribBL("datalock", item.datalock);
    packet.PutAttribUC("scrn1tmtype", item.scrn1tmtype);
    packet.PutAttrib("text", item.text);
    packet.PutAttribUL("color", item.color);
}

// Ports go through the US calls and stay within 0 to 65535; ids and addresses use UL. The starting
// values 2 and 250 are replaced by whatever the packet gives.
inline void ReadMemberRunItem(const CCmdPacket& packet, tagMemberRunItem& item)
{
    item.memberid = packet.GetAttribUL("memberid");
    item.channelindex = packet.GetAttribUL("channelindex");
    item.channeltype = packet.GetAttribUC("channeltype");
    item.localip = packet.GetAttrib("localip");
    item.natip = packet.GetAttrib("natip");
    item.udpport = packet.GetAttribUS("udpport");
    item.audiochannelid = packet.GetAttribUL("audiochannelid");
    item.videochannelid = packet.GetAttribUL("videochannelid");
    item.audiomcuip0 = packet.GetAttribUL("audiomcuip0");
    item.audiomcuip1 = packet.GetAttribUL("audiomcuip1");
    item.audiomcuip2 = packet.GetAttribUL("audiomcuip2");
    item.audiomcuport = packet.GetAttribUS("audiomcuport");
    item.videomcuip0 = packet.GetAttribUL("videomcuip0");
    item.videomcuip1 = packet.GetAttribUL("videomcuip1");
    item.videomcuip2 = packet.GetAttribUL("videomcuip2");
    item.videomcuport = packet.GetAttribUS("videomcuport");
    item.scrnindex = packet.GetAttribUC("scrnindex");
    item.wndindex = packet.GetAttribUC("wndindex");
}

// channeltype has to be filled in before this call: a record still at its defaults goes out with
// type 2 and both placement indexes at 250.
inline void WriteMemberRunItem(const tagMemberRunItem& item, CCmdPacket& packet)
{
    packet.PutAttribUL("memberid", item.memberid);
    packet.PutAttribUL("channelindex", item.channelindex);
    packet.PutAttribUC("channeltype", item.channeltype);
    packet.PutAttrib("localip", item.localip);
    packet.PutAttrib("natip", item.natip);
    packet.PutAttribUS("udpport", item.udpport);
    packet.PutAttribUL("audiochannelid", item.audiochannelid);
    packet.PutAttribUL("videochannelid", item.videochannelid);
    packet.PutAttribUL("audiomcuip0", item.audiomcuip0);
    packet.PutAttribUL("audiomcuip1", item.audiomcuip1);
    packet.PutAttribUL("audiomcuip2", item.audiomcuip2);
    packet.PutAttribUS("audiomcuport", item.audiomcuport);
    packet.PutAttribUL("videomcuip0", item.videomcuip0);
    packet.PutAttribUL("videomcuip1", item.videomcuip1);
    packet.PutAttribUL("videomcuip2", item.videomcuip2);
    packet.PutAttribUS("videomcuport", item.videomcuport);
    packet.PutAttribUC("scrnindex", item.scrnindex);
    packet.PutAttribUC("wndindex", item.wndindex);
}

// The indexes are not compared with the device types, so a caller checks the range before looking
// one up.
inline void ReadVideoSetting(const CCmdPacket& packet, tagVideoSetting& item)
{
    item.videocodec = packet.GetAttribUC("videocodec");
    item.videosize = packet.GetAttribUC("videosize");
    item.videoframerate = packet.GetAttribUC("videoframerate");
    item.videoquality = packet.GetAttribUC("videoquality");
    item.deinterlace = packet.GetAttribBL("deinterlace");
    item.denoising = packet.GetAttribBL("denoising");
}

// The four indexes travel as bytes and the two switches as booleans; a new setting needs the same
// name and kind of call in the reader above.
inline void WriteVideoSetting(const tagVideoSetting& item, CCmdPacket& packet)
{
    packet.PutAttribUC("videocodec", item.videocodec);
    packet.PutAttribUC("videosize", item.videosize);
    packet.PutAttribUC("videoframerate", item.videoframerate);
    packet.PutAttribUC("videoquality", item.videoquality);
    packet.PutAttribBL("deinterlace", item.deinterlace);
    packet.PutAttribBL("denoising", item.denoising);
}
