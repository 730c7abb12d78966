#pragma once
// The user record of the whole suite and its packet form. Every list of users
// that the server sends (friends, group and department members, search
// results, vodozad members) carries one record in these attributes.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"

struct tagUserInfo {
    std::uint32_t userid = 0;
    std::string username;
    std::string nickname;
    std::string password;
    std::string email;
    std::string theme;
    std::uint8_t status = 0;
    std::string birthday;
    std::string job;
    std::string education;
    std::string title;
    std::string telephone;
    std::string mobile;
    std::string province;
    std::string region;
    std::string streetaddr;
    std::string postalcode;
    std::string gender;
    std::uint8_t showemail = 0;
    std::string ipinfo;
    std::uint16_t onlinedays = 0;
    std::uint16_t onlinetoday = 0;
    std::string domain;
    std::string depart;
    std::string version;
    // Filled by the main program (its privilege command); never travels in
    // the user attributes, so the reader and writer leave it alone.
    std::string privilege;
};

// Fills every carried field from its attribute; a missing attribute gives an
// empty text or 0. The privilege text is left as it was.
inline void ReadUserInfo(const CCmdPacket& packet, tagUserInfo& info)
{
    info.userid = packet.GetAttribUL("userid");
    info.username = packet.GetAttrib("username");
    info.nickname = packet.GetAttrib("nickname");
    info.password = packet.GetAttrib("password");
    info.email = packet.GetAttrib("email");
    info.theme = packet.GetAttrib("theme");
    info.status = packet.GetAttribUC("status");
    info.birthday = packet.GetAttrib("birthday");
    info.job = packet.GetAttrib("job");
    info.education = packet.GetAttrib("education");
    info.title = packet.GetAttrib("title");
    info.telephone = packet.GetAttrib("telephone");
    info.mobile = packet.GetAttrib("mobile");
    info.province = packet.GetAttrib("province");
    info.region = packet.GetAttrib("region");
    info.streetaddr = packet.GetAttrib("streetaddr");
    info.postalcode = packet.GetAttrib("postalcode");
    info.gender = packet.GetAttrib("gender");
    info.showemail = packet.GetAttribUC("showemail");
    info.ipinfo = packet.GetAttrib("ipinfo");
    info.onlinedays = packet.GetAttribUS("onlinedays");
    info.onlinetoday = packet.GetAttribUS("onlinetoday");
    info.domain = packet.GetAttrib("domain");
    info.depart = packet.GetAttrib("depart");
    info.version = packet.GetAttrib("version");
}

// Puts every carried field under its attribute, numbers in decimal.
inline void WriteUserInfo(const tagUserInfo& info, CCmdPacket& packet)
{
    packet.PutAttribUL("userid", info.userid);
    packet.PutAttrib("username", info.username);
    packet.PutAttrib("nickname", info.nickname);
    packet.PutAttrib("password", info.password);
    packet.PutAttrib("email", info.email);
    packet.PutAttrib("theme", info.theme);
    packet.PutAttribUC("status", info.status);
    packet.PutAttrib("birthday", info.birthday);
    packet.PutAttrib("job", info.job);
    packet.PutAttrib("education", info.education);
    packet.PutAttrib("title", info.title);
    packet.PutAttrib("telephone", info.telephone);
    packet.PutAttrib("mobile", info.mobile);
    packet.PutAttrib("province", info.province);
    packet.PutAttrib("region", info.region);
    packet.PutAttrib("streetaddr", info.streetaddr);
    packet.PutAttrib("postalcode", info.postalcode);
    packet.PutAttrib("gender", info.gender);
    packet.PutAttribUC("showemail", info.showemail);
    packet.PutAttrib("ipinfo", info.ipinfo);
    packet.PutAttribUS("onlinedays", info.onlinedays);
    packet.PutAttribUS("onlinetoday", info.onlinetoday);
    packet.PutAttrib("domain", info.domain);
    packet.PutAttrib("depart", info.depart);
    packet.PutAttrib("version", info.version);
}
