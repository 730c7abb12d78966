#pragma once
// The vodozad-room records as the server lists rooms and their members.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/UserInfo.h"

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

struct tagVodozadMemberItem : tagUserInfo {
    std::uint32_t vodozadid = 0;
    std::uint8_t memberstatus = 0;
    std::uint8_t membertype = 0;
    std::uint8_t audiocount = 0;
    std::uint8_t videocount = 0;
};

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
    ReadUserInfo(packet, item);
    item.vodozadid = packet.GetAttribUL("vodozadid");
    item.memberstatus = packet.GetAttribUC("memberstatus");
    item.membertype = packet.GetAttribUC("membertype");
    item.audiocount = packet.GetAttribUC("audiocount");
    item.videocount = packet.GetAttribUC("videocount");
}
