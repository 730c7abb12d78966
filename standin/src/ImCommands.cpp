/*
 * Dispatches the "VUD_IM" commands through one static table to member functions that read the
 * packet's attributes, check them, change the store or the session, and send packets back.
 * CImCommands keeps nothing between commands but a reference to the context, so what must last
 * lives in the store or in the CSession. Some exchanges span two users and two commands: AddFriend
 * posts a request that AcceptFriend or RejectFriend later takes out of the store. A friend group
 * id of 0 means no group throughout, so it skips the ownership checks. The two free functions at
 * the top serve the picture commands: one vets a block before it is stored, the other tells
 * whether a client's cached copy is current.
 */
#include "ImCommands.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "FieldLimits.h"
#include "FrameReader.h"
#include "base/Zip.h"
#include "PacketRecords.h"

namespace {

// Upper bound on the page size a client may ask for: a rowcount of 200 is served as 50, a rowcount
// of 20 stays 20.
constexpr std::uint32_t kMaxSearchRows = 50;

}  // namespace

// The sampled range starts at the middle and is cut at the end of the block: 2000 bytes give bytes
// 1000 to 1511, 5 bytes give the last 3. An empty block gives start 0 and length 0, and the digest
// of no bytes is still 32 digits. The result must match what clients compute, so the range and the
// lower-case digits cannot change on this side alone. A failed digest call returns an empty
// string.
std::string PictureFingerprint(const std::string& block)
{
    std::size_t start = block.size() / 2;
    std::size_t len = std::min<std::size_t>(512, block.size() - start);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    if (EVP_Digest(block.data() + start, len, digest, &digestLen, EVP_md5(), nullptr) != 1)
        return "";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < digestLen; ++i) {
        // High half of the byte first, then the low half: 0x3f becomes "3f".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Walks the block front to back, and each test makes the reads after it valid, so their order
// matters. After the type come a 32-bit big-endian length and then the data. For "JPG" the type
// length is 4, the text is at bytes 4 to 6, its zero at 7, the stated length at 8 and the data
// from 12. why is written only on a false return.
bool CheckPictureBlock(const std::string& block, std::uint32_t cap, std::string& why)
{
    // type: 32-bit big-endian L (text + 1), L bytes ending in 0.
    auto u32 = [&](std::size_t at) { return BigEndian32(block.data() + at); };
    if (block.size() < 4) {
        why = "picture block too short";
        return false;
    }
    const std::uint32_t typeLen = u32(0);
    // The size test stands before the look at the terminator, so block[3 + typeLen] is inside the
    // block. It also covers the 4 bytes of the stated length, which keeps the read at lengthAt in
    // bounds and stops dataLen from wrapping below zero. The range 2 to 8 allows 1 to 7 characters
    // of text.
    if (typeLen < 2 || typeLen > 8 || block.size() < 4 + std::size_t(typeLen) + 4 || block[3 + typeLen] != '\0') {
        why = "picture type unreadable";
        return false;
    }
    // Drops the terminating zero. A further zero inside the text stays in the string and makes it
    // unequal to the four known names.
    std::string type = block.substr(4, typeLen - 1);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which bytes above 127 would be where char is signed.
    for (char& c : type)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (type != "BMP" && type != "JPG" && type != "GIF" && type != "ICO") {
        why = "picture type refused";
        return false;
    }
    const std::size_t lengthAt = 4 + typeLen;
    const std::uint32_t length = u32(lengthAt);
    const std::size_t dataAt = lengthAt + 4;
    const std::size_t dataLen = block.size() - dataAt;
    // Tested before anything is unpacked, so the size handed to ZipDeCompress below is from 1 to
    // cap.
    if (length == 0 || length > cap || dataLen == 0) {
        why = "picture length outside its cap";
        return false;
    }
    // GIF data are taken as they are, not packed, so the byte count alone is compared and nothing
    // is expanded.
    if (type == "GIF") {
        if (dataLen != length) {
            why = "GIF data do not match the stated length";
            return false;
        }
        return true;
    }
    // The expanded bytes are thrown away, as only their count matters here. Starting from null
    // keeps the delete[] valid when no buffer was handed back. Since length is at least 1, a
    // result of 0 bytes can never pass the comparison below.
    char* out = nullptr;
    const std::uint32_t n = ZipDeCompress(block.data() + dataAt, static_cast<std::uint32_t>(dataLen), &out, length);
    delete[] out;
    if (n != length) {
        why = "packed picture data do not expand to the stated length";
        return false;
    }
    return true;
}

// The context is held by reference and must outlive this object.
CImCommands::CImCommands(CCommandContext& context) : m_ctx(context) {}

// Built on the first call and shared by all instances, which works because the entries are member
// pointers and Dispatch is given the object. Handle and Commands both read this table, so a
// command added here reaches both.
const CCommandTable<CImCommands>& CImCommands::Table()
{
    // "MESSAGE", "USER_DATA" and the four call commands share Relay, which reads the command name
    // from the packet again to tell them apart.
    static const CCommandTable<CImCommands> table = {
        {"FETCH_FRIEND_LIST", &CImCommands::FetchFriendList},
        {"FETCH_GROUP_LIST", &CImCommands::FetchGroupList},
        {"ADD_GROUP", &CImCommands::AddGroup},
        {"DELETE_GROUP", &CImCommands::DeleteGroup},
        {"UPDATE_GROUP", &CImCommands::UpdateGroup},
        {"UPDATE_FRIEND_GROUP", &CImCommands::UpdateFriendGroup},
        {"ADD_FRIEND", &CImCommands::AddFriend},
        {"ACCEPT_FRIEND", &CImCommands::AcceptFriend},
        {"REJECT_FRIEND", &CImCommands::RejectFriend},
        {"DELETE_FRIEND", &CImCommands::DeleteFriend},
        {"ADD_TEMP_FRIEND", &CImCommands::AddTempFriend},
        {"SEARCH_FRIEND", &CImCommands::SearchFriend},
        {"TOTAL_COUNT", &CImCommands::TotalCount},
        {"UPLOAD_PICTURE", &CImCommands::UploadPicture},
        {"DELETE_PICTURE", &CImCommands::DeletePicture},
        {"GET_PICTURE", &CImCommands::GetPicture},
        {"SET_THEME", &CImCommands::SetTheme},
        {"UPDATE_NICK_NAME", &CImCommands::UpdateNickName},
        {"UPDATE_USER_STATUS", &CImCommands::UpdateUserStatus},
        {"FETCH_LEAVEWORD", &CImCommands::FetchLeaveWord},
        {"FETCH_BULLETIN", &CImCommands::FetchBulletin},
        {"SET_MEMO", &CImCommands::SetMemo},
        {"GET_MEMO", &CImCommands::GetMemo},
        {"MESSAGE", &CImCommands::Relay},
        {"USER_DATA", &CImCommands::Relay},
        {"PUT_AVCALL", &CImCommands::Relay},
        {"ACCEPT_AVCALL", &CImCommands::Relay},
        {"REJECT_AVCALL", &CImCommands::Relay},
        {"HANGUP_AVCALL", &CImCommands::Relay},
        // Kept by the client or by services that are not part of this
        // server (shared-file search): no answer ends the client's pull at
        // once.
        {"STOP_USER", nullptr},
        {"STRANGER_USER", nullptr},
        {"FRIEND_USER", nullptr},
        {"REQUEST_ASK", nullptr},
        {"ADD_P2PFILE", nullptr},
        {"GET_P2PFILE", nullptr},
        {"GET_P2PSOURCE", nullptr},
        {"DEL_P2PFILE", nullptr},
        {"SEARCH_P2PFILE", nullptr},
        {"ADD_P2PUSER", nullptr},
        {"GET_P2PDIR", nullptr},
        {"GET_P2PUSER", nullptr},
    };
    return table;
}

std::vector<std::string> CImCommands::Commands()
{
    return Table().Commands();
}

bool CImCommands::Handle(CSession& session, const CCmdPacket& packet)
{
    return Table().Dispatch(*this, session, packet);
}

// Looks up the receiver's own name for the contact, one store query per call. That suits a single
// item; FetchFriendList reads the names in one go and uses the other overload.
void CImCommands::SendUserItem(CSession& to, const CAccount& account, std::uint32_t groupid)
{
    std::string name;
    const bool named = m_ctx.Store().GetContactName(to.uid, account.userid, name);
    SendUserItem(to, account, groupid, named ? &name : nullptr);
}

void CImCommands::SendUserItem(CSession& to, const CAccount& account, std::uint32_t groupid, const std::string* name)
{
    CCmdPacket item("VUD_IM", "USER_ITEM", to.uid, to.uid);
    // The name the receiver gave the contact is the receiver's alone.
    CAccount shown = account;
    // Null is what keeps the account's own nickname. A pointer to an empty string would replace it
    // with an empty one. The change is made on a copy, so the caller's account stays as it was.
    if (name)
        shown.nickname = *name;
    m_ctx.PutUser(item, shown);
    item.PutAttribUL("groupid", groupid);
    item.PutAttribUL("invitatorid", 0);
    item.PutAttribUC("acceptflag", 1);
    m_ctx.Send(to, item);
}

void CImCommands::FetchFriendList(CSession& s, const CCmdPacket&)
{
    // Fetched once, before the loop, so that a long friend list does not cost one name query per
    // friend.
    const std::map<std::uint32_t, std::string> names = m_ctx.Store().ContactNames(s.uid);
    for (const CFriend& f : m_ctx.Store().Friends(s.uid))
        if (auto account = m_ctx.Account(f.userid)) {
            // A friend whose account cannot be found is left out of the list. One without an entry
            // in names is sent under the account's own nickname.
            const auto named = names.find(f.userid);
            SendUserItem(s, *account, f.groupid, named == names.end() ? nullptr : &named->second);
        }
    // Sent for an empty list too, so the client can tell a finished list from one still arriving.
    m_ctx.Send(s, CCmdPacket("VUD_IM", "FETCH_FRIEND_END", s.uid, s.uid));
}

// The same packet serves the group list, a new group and a renamed one, so a client must treat a
// known groupid as an update.
void CImCommands::SendFriendGroup(CSession& to, std::uint32_t groupid, const std::string& name)
{
    CCmdPacket item("VUD_IM", "GROUP_ITEM", to.uid, to.uid);
    item.PutAttribUL("groupid", groupid);
    item.PutAttrib("groupname", name);
    m_ctx.Send(to, item);
}

// Unlike the friend list this has no end packet: a user without groups gets no answer.
void CImCommands::FetchGroupList(CSession& s, const CCmdPacket&)
{
    for (const CFriendGroup& g : m_ctx.Store().FriendGroups(s.uid))
        SendFriendGroup(s, g.groupid, g.name);
}

void CImCommands::AddGroup(CSession& s, const CCmdPacket& p)
{
    std::string name = p.GetAttrib("groupname");
    if (name.empty())
        return m_ctx.Refuse(s, "VUD_IM", "ADD_GROUP", "empty name");
    if (!m_ctx.Fits(s, "VUD_IM", "ADD_GROUP", name, fields::kFriendGroupName))
        return;
    // The store reports failure as id 0, which fits with 0 standing for no group elsewhere.
    std::uint32_t id = m_ctx.Store().AddFriendGroup(s.uid, name);
    if (id == 0)
        return m_ctx.Refuse(s, "VUD_IM", "ADD_GROUP", "database");
    SendFriendGroup(s, id, name);
}

// The client hears of the members first and of the group last, so it need not hold a friend in a
// group it has already dropped. Deleting group 7 with friends 21 and 22 sends two
// "UPDATE_FRIEND_GROUP" packets with groupid 0, then "DELETE_GROUP" for 7.
void CImCommands::DeleteGroup(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    if (!m_ctx.Store().OwnsFriendGroup(s.uid, groupid))
        return m_ctx.Refuse(s, "VUD_IM", "DELETE_GROUP", "not the owner's group");
    // Collected before the deletion, while the friend records still carry this groupid.
    std::vector<CFriend> moved;
    for (const CFriend& f : m_ctx.Store().Friends(s.uid))
        if (f.groupid == groupid)
            moved.push_back(f);
    m_ctx.Store().DeleteFriendGroup(s.uid, groupid);
    for (const CFriend& f : moved) {
        CCmdPacket move("VUD_IM", "UPDATE_FRIEND_GROUP", s.uid, s.uid);
        move.PutAttribUL("userid", f.userid);
        move.PutAttribUL("groupid", 0);
        m_ctx.Send(s, move);
    }
    CCmdPacket answer("VUD_IM", "DELETE_GROUP", s.uid, s.uid);
    answer.PutAttribUL("groupid", groupid);
    m_ctx.Send(s, answer);
}

void CImCommands::UpdateGroup(CSession& s, const CCmdPacket& p)
{
    std::uint32_t groupid = p.GetAttribUL("groupid");
    std::string name = p.GetAttrib("groupname");
    if (!m_ctx.Fits(s, "VUD_IM", "UPDATE_GROUP", name, fields::kFriendGroupName))
        return;
    // An empty name stops at the || and never reaches the store. Ownership is not asked separately
    // here: the rename is given s.uid and its false result is the refusal.
    if (name.empty() || !m_ctx.Store().RenameFriendGroup(s.uid, groupid, name))
        return m_ctx.Refuse(s, "VUD_IM", "UPDATE_GROUP", "not the owner's group");
    SendFriendGroup(s, groupid, name);
}

void CImCommands::UpdateFriendGroup(CSession& s, const CCmdPacket& p)
{
    std::uint32_t userid = p.GetAttribUL("userid");
    std::uint32_t groupid = p.GetAttribUL("groupid");
    // Moving a friend to 0 takes the friend out of any group and needs no owner. Other ids must
    // belong to the sender, or friends could be filed under somebody else's group.
    if (groupid != 0 && !m_ctx.Store().OwnsFriendGroup(s.uid, groupid))
        return m_ctx.Refuse(s, "VUD_IM", "UPDATE_FRIEND_GROUP", "not the owner's group");
    if (!m_ctx.Store().MoveFriend(s.uid, userid, groupid))
        return m_ctx.Refuse(s, "VUD_IM", "UPDATE_FRIEND_GROUP", "not a friend");
    CCmdPacket answer("VUD_IM", "UPDATE_FRIEND_GROUP", s.uid, s.uid);
    answer.PutAttribUL("userid", userid);
    answer.PutAttribUL("groupid", groupid);
    m_ctx.Send(s, answer);
}

// Creates a request, not a friendship: both friend records are written in AcceptFriend. The
// bulletin types used here are 1 for a request, 2 for its acceptance and 3 for its rejection.
void CImCommands::AddFriend(CSession& s, const CCmdPacket& p)
{
    std::uint32_t target = p.GetToUID();
    std::uint32_t groupid = p.GetAttribUL("groupid");
    auto self = m_ctx.Account(s.uid);
    if (target == s.uid || !self || !m_ctx.Account(target))
        return m_ctx.Refuse(s, "VUD_IM", "ADD_FRIEND", "no such user");
    if (m_ctx.Store().IsFriend(s.uid, target))
        return m_ctx.Refuse(s, "VUD_IM", "ADD_FRIEND", "already a friend");
    // A group that is not the sender's does not stop the request; the friend simply goes into no
    // group.
    if (groupid != 0 && !m_ctx.Store().OwnsFriendGroup(s.uid, groupid))
        groupid = 0;
    // Checked before the earlier request is taken below, so a message that does not fit leaves
    // that request standing.
    if (!m_ctx.Fits(s, "VUD_IM", "ADD_FRIEND", p.GetAttrib("message"), fields::kRequestMessage))
        return;
    CBulletin old;
    m_ctx.Store().TakeRequest(target, s.uid, 1, 0, old);  // a repeated request replaces the earlier one
    CBulletin b = m_ctx.MakeBulletin(target, s.uid, 1, p.GetAttrib("message"));
    // The requester's choice of group travels with the request, because it is needed only when the
    // other side accepts.
    b.requestGroup = groupid;
    m_ctx.PostBulletin(b);
}

void CImCommands::AcceptFriend(CSession& s, const CCmdPacket& p)
{
    std::uint32_t requester = p.GetToUID();
    if (!m_ctx.Fits(s, "VUD_IM", "ACCEPT_FRIEND", p.GetAttrib("message"), fields::kRequestMessage))
        return;
    CBulletin request;
    // Taking the request is what authorises the friendship, and it uses the request up: accepting
    // twice gets a refusal the second time. The message length is checked above so that a refused
    // message does not cost the request.
    if (!m_ctx.Store().TakeRequest(s.uid, requester, 1, 0, request))
        return m_ctx.Refuse(s, "VUD_IM", "ACCEPT_FRIEND", "no such request");
    auto self = m_ctx.Account(s.uid);
    auto other = m_ctx.Account(requester);
    if (!self || !other)
        return;
    std::uint32_t groupid = p.GetAttribUL("groupid");
    if (groupid != 0 && !m_ctx.Store().OwnsFriendGroup(s.uid, groupid))
        groupid = 0;
    // Each side files the other under a group of its own. If user 5 asked with group 3 and user 9
    // accepts with group 8, then 9 holds 5 in group 8 and 5 holds 9 in group 3.
    m_ctx.Store().AddFriend(s.uid, requester, groupid);
    m_ctx.Store().AddFriend(requester, s.uid, request.requestGroup);
    SendUserItem(s, *other, groupid);
    // A requester who is not signed in gets no item now and sees the new friend in the next list
    // fetch. The bulletin below is posted in either case.
    if (CSession* peer = m_ctx.Sessions().FindUser(requester))
        SendUserItem(*peer, *self, request.requestGroup);
    m_ctx.PostBulletin(m_ctx.MakeBulletin(requester, s.uid, 2, p.GetAttrib("message")));
}

// Uses up the request as AcceptFriend does, but writes no friend record; the requester learns of
// it from a bulletin of type 3.
void CImCommands::RejectFriend(CSession& s, const CCmdPacket& p)
{
    std::uint32_t requester = p.GetToUID();
    if (!m_ctx.Fits(s, "VUD_IM", "REJECT_FRIEND", p.GetAttrib("message"), fields::kRequestMessage))
        return;
    CBulletin request;
    if (!m_ctx.Store().TakeRequest(s.uid, requester, 1, 0, request))
        return m_ctx.Refuse(s, "VUD_IM", "REJECT_FRIEND", "no such request");
    m_ctx.PostBulletin(m_ctx.MakeBulletin(requester, s.uid, 3, p.GetAttrib("message")));
}

void CImCommands::DeleteFriend(CSession& s, const CCmdPacket& p)
{
    std::uint32_t other = p.GetToUID();
    // Only the sender's own record decides whether the command is refused. The reverse record is
    // removed after it with the result ignored, since it may already be gone.
    if (!m_ctx.Store().RemoveFriend(s.uid, other))
        return m_ctx.Refuse(s, "VUD_IM", "DELETE_FRIEND", "not a friend");
    m_ctx.Store().RemoveFriend(other, s.uid);
    CCmdPacket mine("VUD_IM", "DELETE_FRIEND", s.uid, s.uid);
    mine.PutAttribUL("userid", other);
    m_ctx.Send(s, mine);
    CCmdPacket theirs("VUD_IM", "DELETE_FRIEND", other, other);
    // The userid names the friend to drop from the receiver's view, so the two packets carry
    // opposite ids.
    theirs.PutAttribUL("userid", s.uid);
    m_ctx.SendToUser(other, theirs);
}

void CImCommands::AddTempFriend(CSession& s, const CCmdPacket& p)
{
    std::uint32_t friendid = p.GetAttribUL("friendid");
    CCmdPacket answer("VUD_IM", "ADD_TEMP_FRIEND", s.uid, s.uid);
    answer.PutAttribUL("friendid", friendid);
    // One's own id is treated like an unknown user and gets the same "err_user" answer.
    auto account = friendid == s.uid ? std::nullopt : m_ctx.Account(friendid);
    if (!account) {
        answer.PutAttrib("ret", "err_user");
        m_ctx.Send(s, answer);
        return;
    }
    // Kept in the session and not written to the store here. The user's item is sent before
    // "err_no", so the client has the data by the time it is told of success.
    s.tempFriends.insert(friendid);
    SendUserItem(s, *account, 0);
    answer.PutAttrib("ret", "err_no");
    m_ctx.Send(s, answer);
}

void CImCommands::SearchFriend(CSession& s, const CCmdPacket& p)
{
    const std::uint32_t rows = std::min(p.GetAttribUL("rowcount"), kMaxSearchRows);
    const std::uint32_t start = p.GetAttribUL("startrow");
    std::vector<CAccount> found;
    // Matched exactly as spelled here; with another spelling the request would fall through to the
    // account search.
    if (p.GetAttrib("type") == "radom") {
        // "Who is online": the signed-in users others can see, in id order,
        // a page of them; an invisible user is not given away.
        std::vector<std::uint32_t> online;
        for (const CSession* other : m_ctx.Sessions().SignedIn())
            if (VisibleStatus(other->status) != 0)
                online.push_back(other->uid);
        // unique removes only neighbouring duplicates, so the sort must come first: 9, 4, 9
        // becomes 4, 9, 9 and then 4, 9. A user with several sessions is thus listed once, and the
        // fixed order gives startrow a meaning.
        std::sort(online.begin(), online.end());
        online.erase(std::unique(online.begin(), online.end()), online.end());
        // startrow is a position in the sorted list: with 4, 9, 12, 15, a start of 2 and 2 rows
        // give 12 and 15. A start past the end gives no items.
        for (std::size_t i = start; i < online.size() && found.size() < rows; ++i)
            if (auto account = m_ctx.Account(online[i]))
                found.push_back(*account);
    } else {
        // An empty keyword is how the store is asked for a search of another type, so an exact
        // search without a name ends here instead of turning into that one.
        const std::string keyword = p.GetAttrib("type") == "exact" ? p.GetAttrib("username") : std::string();
        if (p.GetAttrib("type") == "exact" && keyword.empty())
            return;
        found = m_ctx.Store().SearchAccounts(keyword, start, rows);
    }
    for (const CAccount& a : found) {
        CCmdPacket item("VUD_IM", "SEARCH_FRIEND", s.uid, s.uid);
        m_ctx.PutUser(item, a);
        m_ctx.Send(s, item);
    }
}

void CImCommands::TotalCount(CSession& s, const CCmdPacket&)
{
    CCmdPacket answer("VUD_IM", "TOTAL_COUNT", s.uid, s.uid);
    answer.PutAttribUL("total", m_ctx.Store().CountAccounts());
    answer.PutAttribUL("online", static_cast<std::uint32_t>(m_ctx.Sessions().SignedInCount()));
    m_ctx.Send(s, answer);
}

void CImCommands::UploadPicture(CSession& s, const CCmdPacket& p)
{
    std::uint32_t len = 0;
    const char* block = p.GetAttribDT(len);
    if (!block || len == 0)
        return m_ctx.Refuse(s, "VUD_IM", "UPLOAD_PICTURE", "no picture block");
    // The limit applies twice: here to the block as sent, before it is copied, and in
    // CheckPictureBlock to the length it states for the expanded data. A small packed block can
    // pass the first and fail the second.
    if (len > m_ctx.Settings().maxPictureBytes)
        return m_ctx.Refuse(s, "VUD_IM", "UPLOAD_PICTURE", "picture too large");
    std::string why;
    std::string kept(block, len);
    // Every client that asks for the picture reads this block: one that
    // names a strange file or an allocation it does not fill is not kept.
    if (!CheckPictureBlock(kept, m_ctx.Settings().maxPictureBytes, why))
        return m_ctx.Refuse(s, "VUD_IM", "UPLOAD_PICTURE", why.c_str());
    // Success is silent; of the outcomes here, only the refusals send something.
    m_ctx.Store().SetPicture(s.uid, kept);
}

void CImCommands::DeletePicture(CSession& s, const CCmdPacket&)
{
    // Removal is the storing of an empty block, and it sends no answer.
    m_ctx.Store().SetPicture(s.uid, std::string());
}

void CImCommands::GetPicture(CSession& s, const CCmdPacket& p)
{
    std::uint32_t userid = p.GetAttribUL("userid");
    std::string block;
    if (!m_ctx.Store().GetPicture(userid, block))
        return;
    // The client asks with the fingerprint of what it has cached: an
    // unchanged picture is not sent again.
    if (PictureFingerprint(block) == p.GetAttrib("imgmd5"))
        return;
    CCmdPacket answer("VUD_IM", "GET_PICTURE", s.uid, s.uid);
    answer.PutAttribUL("userid", userid);
    answer.PutAttribDT(block.data(), static_cast<std::uint32_t>(block.size()));
    m_ctx.Send(s, answer);
}

void CImCommands::SetTheme(CSession& s, const CCmdPacket& p)
{
    std::string theme = p.GetAttrib("theme");
    if (!m_ctx.Fits(s, "VUD_IM", "SET_THEME", theme, fields::kTheme))
        return;
    m_ctx.Store().SetTheme(s.uid, theme);
    CCmdPacket note("VUD_IM", "SET_THEME", s.uid, s.uid);
    note.PutAttrib("theme", theme);
    m_ctx.Send(s, note);
    // Friends get the same packet as the sender; its fromuid tells them whose theme it is.
    m_ctx.SendToUsers(m_ctx.Store().Friends(s.uid), note, 0);
}

void CImCommands::UpdateNickName(CSession& s, const CCmdPacket& p)
{
    const std::uint32_t contact = p.GetToUID();
    const std::string name = p.GetAttrib("nickname");
    if (!m_ctx.Fits(s, "VUD_IM", "UPDATE_NICK_NAME", name, fields::kNickname))
        return;
    // Optional, because 0 is a valid group for a friend: an empty value means not a friend, and 0
    // means a friend in no group.
    std::optional<std::uint32_t> groupid;
    for (const CFriend& f : m_ctx.Store().Friends(s.uid))
        if (f.userid == contact)
            groupid = f.groupid;
    auto account = m_ctx.Account(contact);
    if (!groupid || !account)
        return m_ctx.Refuse(s, "VUD_IM", "UPDATE_NICK_NAME", "not a friend");
    // The name is the requester's for that contact: nobody else's list and
    // not the contact's own record changes.
    if (!m_ctx.Store().SetContactName(s.uid, contact, name))
        return m_ctx.Refuse(s, "VUD_IM", "UPDATE_NICK_NAME", "database");
    // Must follow SetContactName: this overload reads the name back from the store, so the item
    // carries the new one.
    SendUserItem(s, *account, *groupid);
}

void CImCommands::UpdateUserStatus(CSession& s, const CCmdPacket& p)
{
    std::uint8_t status = p.GetAttribUC("status");
    if (status > 4)
        return m_ctx.Refuse(s, "VUD_IM", "UPDATE_USER_STATUS", "unknown presence code");
    // Taken before s.status is overwritten. Others are told only when the status they can see
    // changes; a change between two codes that look the same to them is answered to the sender
    // alone.
    std::uint8_t before = VisibleStatus(s.status);
    s.status = status;
    CCmdPacket own("VUD_IM", "UPDATE_USER_STATUS", s.uid, s.uid);
    own.PutAttribUC("status", status);
    m_ctx.Send(s, own);
    if (VisibleStatus(status) != before)
        m_ctx.AnnouncePresence(s.uid, VisibleStatus(status), s.departid, s.domain);
}

void CImCommands::FetchLeaveWord(CSession& s, const CCmdPacket&)
{
    CLeaveWord word;
    if (!m_ctx.Store().TakeLeaveWord(s.uid, word))
        return;
    CCmdPacket answer;
    // The stored text is loaded first and the routing fields are set after it, so the values
    // written here are the last ones.
    answer.SetString(word.packetText);
    answer.SetVud("VUD_IM");
    answer.SetCmd("FETCH_LEAVEWORD");
    answer.SetFromUID(word.fromuid);
    answer.SetToUID(s.uid);
    answer.PutAttribUL("time", word.time);
    m_ctx.Send(s, answer);
}

void CImCommands::FetchBulletin(CSession& s, const CCmdPacket&)
{
    m_ctx.SendNextBulletin(s, false, "VUD_IM", "FETCH_BULLETIN");
}

// A memo needs an existing account but not a friendship, and is kept per pair of writer and
// subject. The text comes from the packet's payload, not from an attribute.
void CImCommands::SetMemo(CSession& s, const CCmdPacket& p)
{
    std::uint32_t about = p.GetToUID();
    if (about == 0 || !m_ctx.Account(about))
        return m_ctx.Refuse(s, "VUD_IM", "SET_MEMO", "no such user");
    const std::string memo = PayloadText(p);
    if (!m_ctx.Fits(s, "VUD_IM", "SET_MEMO", memo, fields::kMemo))
        return;
    m_ctx.Store().SetMemo(s.uid, about, memo);
}

void CImCommands::GetMemo(CSession& s, const CCmdPacket& p)
{
    std::uint32_t about = p.GetToUID();
    CCmdPacket answer;
    std::string text;
    // Without a memo the answer still goes out, with muserid and no text, so the client is not
    // left waiting.
    if (m_ctx.Store().GetMemo(s.uid, about, text))
        answer.SetString(text);
    answer.SetVud("VUD_IM");
    answer.SetCmd("GET_MEMO");
    answer.SetFromUID(s.uid);
    answer.SetToUID(s.uid);
    answer.PutAttribUL("muserid", about);
    m_ctx.Send(s, answer);
}

namespace {

// "USER_DATA" of this sub-command carries the peer-to-peer link set-up.
constexpr std::uint32_t kPeerLinkSubcmd = 13;

}  // namespace

// Tries live delivery first and decides by command what happens when the receiver is not reached:
// a "MESSAGE" is stored within two limits, a "PUT_AVCALL" is answered with a rejection, and the
// other relayed commands are dropped without a word to the sender.
void CImCommands::Relay(CSession& s, const CCmdPacket& p)
{
    const std::string cmd = p.GetCmd();
    std::uint32_t target = p.GetToUID();
    // A message to oneself goes back to the sender's session, as a real
    // server relays it; a call or user data to oneself has no receiver.
    const bool toSelf = target != 0 && target == s.uid && cmd == "MESSAGE";
    if (target == 0 || (target == s.uid && !toSelf) || !m_ctx.Account(target))
        return m_ctx.Refuse(s, "VUD_IM", cmd, "no receiver");
    if (cmd == "USER_DATA" && p.GetAttribUL("subcmd") == kPeerLinkSubcmd &&
        m_ctx.Script().WithholdsPeerLink(s.uid, target))
        return m_ctx.Log().Once("withheld", "peer link", "peer-to-peer signalling withheld by the test");
    CCmdPacket out(p);
    // The receiver learns who sent it from us, never from the packet.
    out.SetFromUID(s.uid);
    out.SetToUID(target);
    if (toSelf)
        return m_ctx.Send(s, out);
    // True means the packet went to a live session, so nothing below runs and nothing is stored.
    if (m_ctx.SendToUser(target, out))
        return;
    if (cmd == "MESSAGE") {
        // The count is refused once it reaches the limit: with a limit of 100, the 100th message
        // is stored and the 101st refused.
        if (m_ctx.Store().CountLeaveWords(target) >= m_ctx.Settings().maxLeaveWords)
            return m_ctx.Refuse(s, "VUD_IM", cmd, "receiver's stored messages at their limit");
        // Taken from out rather than p, so the stored text comes from the packet whose sender and
        // receiver were set above.
        const std::string text = PayloadText(out);
        // A message that fills the quota exactly is still stored: with a quota of 1000 bytes and
        // 900 in use, 100 more fit and 101 do not.
        if (m_ctx.Store().LeaveWordBytes(target) + text.size() > m_ctx.Settings().leaveWordQuotaBytes)
            return m_ctx.Refuse(s, "VUD_IM", cmd, "the receiver's offline messages are over their quota");
        m_ctx.Store().AddLeaveWord(target, s.uid, m_ctx.Now(), text);
    } else if (cmd == "PUT_AVCALL") {
        // An off-line callee cannot answer: refuse in its name, so that the
        // caller's window does not wait.
        m_ctx.Send(s, CCmdPacket("VUD_IM", "REJECT_AVCALL", target, s.uid));
    }
}
