/*
 * Turns accounts, work groups and rooms into named packet attributes, and reads a room record or a
 * member list back. The functions keep no state: the writers add to a packet their caller made,
 * the readers take a const packet and fill a value. WriteRoomItem and ReadRoomItem share attribute
 * names, but the reader takes a smaller set, so they do not mirror each other. PayloadText works
 * on the packet's text form instead and copies what is left once the routing attributes are
 * dropped.
 */
#include "PacketRecords.h"

#include <algorithm>

#include "StandinStore.h"

namespace {

// The count comes from the packet, so it is bounded before the loop: a claimed 4294967295 would
// otherwise make the vector grow that far.
constexpr std::uint32_t kMaxListedMembers = 500;

}  // namespace

void WriteUserInfo(CCmdPacket& p, const CAccount& a, std::uint8_t status, const std::string& departName)
{
    p.PutAttribUL("userid", a.userid);
    p.PutAttrib("username", a.username);
    p.PutAttrib("nickname", a.nickname);
    p.PutAttrib("email", a.email);
    p.PutAttrib("theme", a.theme);
    p.PutAttribUC("status", status);
    p.PutAttrib("birthday", a.birthday);
    p.PutAttrib("job", a.job);
    p.PutAttrib("education", a.education);
    p.PutAttrib("title", a.title);
    p.PutAttrib("telephone", a.telephone);
    p.PutAttrib("mobile", a.mobile);
    p.PutAttrib("province", a.province);
    p.PutAttrib("region", a.region);
    p.PutAttrib("streetaddr", a.streetaddr);
    p.PutAttrib("postalcode", a.postalcode);
    p.PutAttrib("gender", a.gender);
    p.PutAttribUC("showemail", a.showemail);
    // This value, the two online figures and the version are constants here, whichever account is
    // written.
    p.PutAttrib("ipinfo", "");
    p.PutAttribUS("onlinedays", 0);
    p.PutAttribUS("onlinetoday", 0);
    p.PutAttrib("domain", a.domain);
    p.PutAttrib("depart", departName);
    p.PutAttrib("version", "");
}

void WriteGroupItem(CCmdPacket& p, const CWorkGroup& g, const std::string& creatorName)
{
    p.PutAttribUL("groupid", g.groupid);
    p.PutAttrib("groupname", g.name);
    p.PutAttribUL("groupcreator", g.creator);
    p.PutAttrib("groupusername", creatorName);
    p.PutAttribUL("grouptime", g.time);
    p.PutAttribUL("grouptype", g.type);
    p.PutAttrib("groupbulletin", g.bulletin);
    p.PutAttrib("grouptheme", g.theme);
    p.PutAttribUC("groupmode", g.mode);
}

void WriteRoomItem(CCmdPacket& p, const CRoom& r, const std::string& creatorNickname, bool withPasswords)
{
    // The room id travels as "vodozad" in this record, unlike every command.
    p.PutAttribUL("vodozad", r.vodozadid);
    p.PutAttrib("vodozadname", r.name);
    p.PutAttrib("vodozadtitle", r.title);
    p.PutAttribUC("vodozadmode", r.mode);
    p.PutAttribUL("creatorid", r.creator);
    p.PutAttrib("creatornickname", creatorNickname);
    p.PutAttribUL("userlectureid", r.lecture);
    p.PutAttribUC("vodozadtype", r.type);
    p.PutAttribUC("vodozadstatus", r.status);
    p.PutAttribUL("vodozadnumber", r.number);
    p.PutAttribUL("starttime", r.starttime);
    p.PutAttribUL("endtime", r.endtime);
    // An entry password is sent as it is or replaced by the marker; an empty one stays empty
    // either way. The chair password is blanked without a marker, so the receiver is not told that
    // one exists.
    p.PutAttrib("pass", withPasswords ? r.pass : r.pass.empty() ? std::string() : std::string(kPasswordMarker));
    p.PutAttrib("hostpass", withPasswords ? r.hostpass : std::string());
}

// Id, creator and status keep what the caller put in them, so a client's packet cannot change them
// through here.
void ReadRoomItem(const CCmdPacket& p, CRoom& r)
{
    r.name = p.GetAttrib("vodozadname");
    r.title = p.GetAttrib("vodozadtitle");
    r.mode = p.GetAttribUC("vodozadmode");
    r.lecture = p.GetAttribUL("userlectureid");
    r.type = p.GetAttribUC("vodozadtype");
    r.number = p.GetAttribUL("vodozadnumber");
    r.starttime = p.GetAttribUL("starttime");
    r.endtime = p.GetAttribUL("endtime");
    r.pass = p.GetAttrib("pass");
    r.hostpass = p.GetAttrib("hostpass");
}

std::vector<std::uint32_t> MemberList(const CCmdPacket& p)
{
    std::vector<std::uint32_t> out;
    // A count of 600 reads memberid0 to memberid499. Zeros and repeated ids pass through in packet
    // order.
    std::uint32_t count = std::min(p.GetAttribUL("membercount"), kMaxListedMembers);
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(p.GetAttribUL("memberid" + std::to_string(i)));
    return out;
}

CCmdPacket ServerPacket(const char* vud, const char* cmd, std::uint32_t fromuid, std::uint32_t touid)
{
    return CCmdPacket(vud, cmd, fromuid, touid);
}

std::string PayloadText(const CCmdPacket& packet)
{
    const std::string full = packet.GetString();
    std::string text;
    std::string::size_type pos = 0;
    // Stops at the first piece that is not a complete bracketed pair and returns what was gathered
    // so far.
    while (pos < full.size() && full[pos] == '<') {
        std::string::size_type eq = full.find('=', pos + 1);
        if (eq == std::string::npos)
            break;
        std::string::size_type end = full.find('>', eq + 1);
        if (end == std::string::npos)
            break;
        // For a piece with key text and value hi at pos 0, eq is 5 and end is 8: the key is the 4
        // characters from 1, 9 characters are copied and pos becomes 9.
        std::string key = full.substr(pos + 1, eq - pos - 1);
        if (key != "vud" && key != "cmd" && key != "fromuid" && key != "touid")
            text.append(full, pos, end - pos + 1);
        pos = end + 1;
    }
    return text;
}
