/*
 * Converts the user's own record into a profile of wide strings, and builds from a profile the
 * SET_INFO packet with each text converted back. The two directions differ: theme is read but not
 * sent, and password is sent but not read from the record.
 */
#include "im/LocalUserProfile.h"

#include "base/TextConv.h"

CLocalUserProfile CLocalUserProfile::FromRecord(const tagUserInfo& own)
{
    CLocalUserProfile p;
    p.nickname = PA2W(own.nickname);
    p.theme = PA2W(own.theme);
    p.gender = PA2W(own.gender);
    p.birthday = PA2W(own.birthday);
    p.province = PA2W(own.province);
    p.job = PA2W(own.job);
    p.title = PA2W(own.title);
    p.email = PA2W(own.email);
    p.streetaddr = PA2W(own.streetaddr);
    p.postalcode = PA2W(own.postalcode);
    p.mobile = PA2W(own.mobile);
    p.telephone = PA2W(own.telephone);
    return p;
}

CCmdPacket CLocalUserProfile::MakeSetInfo(std::uint32_t ownUserId) const
{
    CCmdPacket packet("VUD_IM", "SET_INFO", ownUserId, 0);
    // An empty password is left out of the packet, while the fields below are put in even when
    // empty.
    if (!password.empty())
        packet.PutAttrib("password", PW2A(password));
    packet.PutAttrib("nickname", PW2A(nickname));
    packet.PutAttrib("gender", PW2A(gender));
    packet.PutAttrib("province", PW2A(province));
    packet.PutAttrib("birthday", PW2A(birthday));
    packet.PutAttrib("job", PW2A(job));
    packet.PutAttrib("title", PW2A(title));
    packet.PutAttrib("email", PW2A(email));
    packet.PutAttrib("streetaddr", PW2A(streetaddr));
    packet.PutAttrib("postalcode", PW2A(postalcode));
    packet.PutAttrib("mobile", PW2A(mobile));
    packet.PutAttrib("telephone", PW2A(telephone));
    return packet;
}
