/*
 * Keeps the members, roles and running state of one room and turns requests and received commands
 * into packets and view calls. Most sending operations check a guard, build a packet through
 * CVodozadCommand and leave the state alone; it changes when the matching command arrives in
 * OnCommand. A board or desktop channel is created by the member whose open command comes back to
 * it, which then calls the others with PUT_CALL, and they create their end from that. m_memberLock
 * guards the member map and is released before anything is done with a member.
 */
#include "vodozad/VodozadImpl.h"

#include <arpa/inet.h>

#include "base/TextConv.h"
#include "interfaces/VideoTypes.h"
#include "layout/TMTypes.h"

namespace {

// The toggles' answers: done, then the codes of a refusal.
constexpr std::uint16_t kLockDone = 12;
// The success code differs by command: 15 means done for the chat mode but is a refusal for either
// lock.
constexpr std::uint16_t kChatModeDone = 15;
constexpr std::uint16_t kDataLockDone = 18;
// A chair claim the server refused for its password.
constexpr std::uint16_t kChairPasswordWrong = 1;
// Both places that hand a template to the view skip this value.
constexpr std::uint8_t kNoTemplate = 250;

// Replaces the first %s alone, and what is inserted is not scanned again, so a member name that
// contains %s is shown as it is. A pattern without %s comes back unchanged.
std::wstring Format(const wchar_t* pattern, const std::wstring& name)
{
    std::wstring out = pattern;
    auto at = out.find(L"%s");
    if (at != std::wstring::npos)
        out.replace(at, 2, name);
    return out;
}

bool IsTemplate(std::uint8_t tmtype)
{
    return tmtype <= TM_TYPE_LAST;
}

// Capture settings a peer may ask for: the indexes the settings dialogs
// offer, the capture card's codec included.
bool IsValidVideoSetting(const tagVideoSetting& s)
{
    // One index past its last choice refuses the whole setting; nothing is clamped or applied in
    // part.
    return s.videocodec <= VIDEO_CODEC_CARD && s.videosize <= VIDEO_SIZE_4CIF && s.videoframerate <= FRAME_RATE_30 &&
           s.videoquality <= VIDEO_QUALITY_5;
}

}  // namespace

CVodozadImpl::CVodozadImpl(IVodozadRoomView& view, IThreadLoop& uiLoop, IVodozadChannelFactory& channels)
    : m_view(view), m_channels(channels), m_token(uiLoop)
{
}

CVodozadImpl::~CVodozadImpl()
{
    // Posted lambdas hold a bare this, so the token is cancelled while all the other members still
    // exist.
    m_token.Cancel();
}

bool CVodozadImpl::Init(std::uint32_t ownuid, std::uint32_t vodozadid)
{
    // Both ids go into the packets built below and the own id decides what counts as "own", so
    // this has to run before any command is sent or received.
    m_ownuid = ownuid;
    m_vodozadid = vodozadid;
    return true;
}

void CVodozadImpl::LeaveRoom()
{
    // The farewell goes out first, while the room is still intact.
    CCmdPacket leave = RoomWide("LEAVE_VODOZAD");
    Send(leave);
    std::map<std::uint32_t, std::shared_ptr<KVVodozadUser>> gone;
    {
        std::lock_guard<std::mutex> guard(m_memberLock);
        // The map is emptied in one step under the lock and the calls are ended after it is
        // released. A callback that looks up a member meanwhile can take the lock and finds
        // nobody, and CloseRoomWB and CloseRoomDesktop below have no members left to visit.
        gone.swap(m_members);
    }
    for (auto& [uid, member] : gone)
        member->ReleaseCalls();
    gone.clear();
    CloseRoomWB();
    CloseRoomDesktop();
}

// --- helpers ---------------------------------------------------------------

void CVodozadImpl::Send(CCmdPacket& packet)
{
    m_view.SendCmdPacket(packet);
}

CCmdPacket CVodozadImpl::RoomWide(const std::string& cmd) const
{
    return CVodozadCommand::RoomWide(cmd, m_ownuid, m_vodozadid);
}

bool CVodozadImpl::HasMember(std::uint32_t uid) const
{
    std::lock_guard<std::mutex> guard(m_memberLock);
    return m_members.count(uid) != 0;
}

std::shared_ptr<KVVodozadUser> CVodozadImpl::FindMember(std::uint32_t uid) const
{
    std::lock_guard<std::mutex> guard(m_memberLock);
    auto it = m_members.find(uid);
    // The shared pointer is copied under the lock, which is what keeps the record alive for a
    // caller on another thread after OnLeave has erased it.
    return it == m_members.end() ? nullptr : it->second;
}

// Gives a snapshot, so that callers can release calls or look up members without holding
// m_memberLock. The lock is not recursive: calling HasMember or FindMember while holding it would
// hang the thread.
std::vector<std::shared_ptr<KVVodozadUser>> CVodozadImpl::Members() const
{
    std::lock_guard<std::mutex> guard(m_memberLock);
    std::vector<std::shared_ptr<KVVodozadUser>> out;
    out.reserve(m_members.size());
    for (const auto& [uid, member] : m_members)
        out.push_back(member);
    return out;
}

// Lists the others in ascending id order. The own id is not among them, since OnJoin, the one
// place that adds members, turns it away.
std::list<std::uint32_t> CVodozadImpl::GetMemberList() const
{
    std::lock_guard<std::mutex> guard(m_memberLock);
    std::list<std::uint32_t> out;
    for (const auto& [uid, member] : m_members)
        out.push_back(uid);
    return out;
}

std::optional<tagMemberRunItem> CVodozadImpl::GetMemberChannel(std::uint32_t uid, std::uint32_t channelindex) const
{
    auto member = FindMember(uid);
    // An unknown member and an unknown channel give the same empty answer.
    return member ? member->FindChannel(channelindex) : std::nullopt;
}

std::wstring CVodozadImpl::NameOf(std::uint32_t uid)
{
    return m_view.GetMemberName(uid);
}

// --- roles -----------------------------------------------------------------

bool CVodozadImpl::IsCreator() const
{
    return IsCreatorUID(m_ownuid);
}

bool CVodozadImpl::IsCreatorUID(std::uint32_t uid) const
{
    // Until the room state arrived nobody is creator.
    return m_room.creatorid != 0 && uid == m_room.creatorid;
}

bool CVodozadImpl::IsManager() const
{
    return IsCreator() || m_hostMan;
}

bool CVodozadImpl::IsManagerUID(std::uint32_t uid) const
{
    return IsCreatorUID(uid) || IsHostMan(uid);
}

// The own id has no record in the member map, so the own role is kept in the engine itself. The
// queries below follow the same split, and an id that is neither own nor a member has no role.
bool CVodozadImpl::IsHostMan(std::uint32_t uid) const
{
    if (IsOwnUID(uid))
        return m_hostMan;
    auto member = FindMember(uid);
    return member && member->IsHostMan();
}

bool CVodozadImpl::IsSpokenMan(std::uint32_t uid) const
{
    if (IsOwnUID(uid))
        return m_spokenMan;
    auto member = FindMember(uid);
    return member && member->IsSpokenMan();
}

int CVodozadImpl::GetBroadcastState(std::uint32_t uid) const
{
    if (IsOwnUID(uid))
        return m_broadcast;
    auto member = FindMember(uid);
    // A stranger counts as not broadcasting, so IsBroadcasting and its variants need no membership
    // check before them.
    return member ? member->GetBroadcastState() : kBroadcastNone;
}

// Tells whether control was granted explicitly. A creator or chair without a grant gets false
// here, which is why the sending guards test IsManager() as well.
bool CVodozadImpl::HasWBControl(std::uint32_t uid) const
{
    if (IsOwnUID(uid))
        return m_wbControl;
    auto member = FindMember(uid);
    return member && member->m_wbControl;
}

bool CVodozadImpl::HasIEControl(std::uint32_t uid) const
{
    if (IsOwnUID(uid))
        return m_ieControl;
    auto member = FindMember(uid);
    return member && member->m_ieControl;
}

// --- sending ---------------------------------------------------------------

void CVodozadImpl::InviteMember(std::uint32_t uid)
{
    // Someone already in the room is not invited again.
    if (HasMember(uid))
        return;
    CCmdPacket p = CVodozadCommand::Make("INVITE_MEMBER", m_ownuid, uid, m_vodozadid);
    Send(p);
}

// Asks only; the board is created in OnOpenWB when the command comes back with the own id as
// sender. m_wb is also set after joining another member's board through OnPutCall, so a second
// board is not requested while one is in use.
void CVodozadImpl::OpenWB()
{
    if (m_wb || !(IsManager() || m_wbControl))
        return;
    CCmdPacket p = RoomWide("OPEN_WB");
    Send(p);
}

void CVodozadImpl::CloseWB()
{
    // The reverse guard of OpenWB: without a channel there is nothing to close. The board stays up
    // until CLOSE_WB is received and CloseRoomWB runs.
    if (!m_wb || !(IsManager() || m_wbControl))
        return;
    CCmdPacket p = RoomWide("CLOSE_WB");
    Send(p);
}

void CVodozadImpl::OpenDesktop()
{
    // Unlike the whiteboard and co-browsing, the desktop has no control that can be granted, so
    // being a manager is the one way through.
    if (m_desktop || !IsManager())
        return;
    CCmdPacket p = RoomWide("OPEN_DESKTOP");
    Send(p);
}

void CVodozadImpl::CloseDesktop()
{
    if (!m_desktop || !IsManager())
        return;
    CCmdPacket p = RoomWide("CLOSE_DESKTOP");
    Send(p);
}

void CVodozadImpl::OpenIESync()
{
    // There is no channel object for co-browsing, hence no check for one already open; the state
    // lives in m_room.iesyncopen and is set on receipt.
    if (!(IsManager() || m_ieControl))
        return;
    CCmdPacket p = RoomWide("OPEN_IESYNC");
    Send(p);
}

void CVodozadImpl::CloseIESync()
{
    if (!(IsManager() || m_ieControl))
        return;
    CCmdPacket p = RoomWide("CLOSE_IESYNC");
    Send(p);
}

void CVodozadImpl::SendIESyncData(CCmdPacket& packet)
{
    if (!(IsManager() || m_ieControl))
        return;
    // The subcommand is what brings the packet to OnCoBrowsePacket at the receiver; SendUserData
    // then fills in the envelope.
    packet.PutAttrib("subcmd", "COMMAND_IESYNC_DATA");
    SendUserData(0, packet);
}

// Sets the envelope on the caller's own packet, replacing the command, sender and recipient it
// had, while the attributes already put in it travel along as the message body.
void CVodozadImpl::SendVodozadMessage(std::uint32_t touid, CCmdPacket& packet)
{
    packet.SetVud(kVodozadVud);
    packet.SetCmd("VODOZAD_MESSAGE");
    packet.SetFromUID(m_ownuid);
    packet.SetToUID(touid);
    packet.PutAttribUL("vodozadid", m_vodozadid);
    Send(packet);
}

void CVodozadImpl::SendUserData(std::uint32_t touid, CCmdPacket& packet)
{
    packet.SetVud(kVodozadVud);
    packet.SetCmd("USER_DATA");
    packet.SetFromUID(m_ownuid);
    packet.SetToUID(touid);
    packet.PutAttribUL("vodozadid", m_vodozadid);
    Send(packet);
}

void CVodozadImpl::SetHostMan(std::uint32_t uid, const std::string& hostpass)
{
    // The target may be oneself, for a claim, or a member, for a handover. m_hostMan and the
    // records stay as they are until OnSetHostMan sees an answer without an error code.
    if (!IsMemberOrOwn(uid))
        return;
    CCmdPacket p = CVodozadCommand::Member("SET_HOST_MAN", m_ownuid, m_ownuid, m_vodozadid, uid);
    // Only a claim for oneself carries the password; the server alone
    // compares it, since only owners are told the room's chair password.
    if (IsOwnUID(uid) && !hostpass.empty())
        p.PutAttrib("hostpass", hostpass);
    Send(p);
}

void CVodozadImpl::StopHostMan(std::uint32_t uid)
{
    if (!IsMemberOrOwn(uid))
        return;
    CCmdPacket p = CVodozadCommand::Member("STOP_HOST_MAN", m_ownuid, m_ownuid, m_vodozadid, uid);
    Send(p);
}

void CVodozadImpl::ApplySpokenMan()
{
    // Someone who has the floor or runs the room has nothing to apply for. OnApplySpokenMan is the
    // other end of this request.
    if (m_spokenMan || IsManager())
        return;
    CCmdPacket p = RoomWide("APPLY_SPOKEN_MAN");
    Send(p);
}

void CVodozadImpl::SetSpokenMan(std::uint32_t uid)
{
    // HasMember is false for the own id, so the floor is given to others here, while StopSpokenMan
    // also accepts the own id to give it back.
    if (!HasMember(uid))
        return;
    CCmdPacket p = CVodozadCommand::Member("SET_SPOKEN_MAN", m_ownuid, m_ownuid, m_vodozadid, uid);
    Send(p);
}

void CVodozadImpl::StopSpokenMan(std::uint32_t uid)
{
    if (!IsMemberOrOwn(uid))
        return;
    CCmdPacket p = CVodozadCommand::Member("STOP_SPOKEN_MAN", m_ownuid, m_ownuid, m_vodozadid, uid);
    Send(p);
}

void CVodozadImpl::AcceptSpokenMan(std::uint32_t uid)
{
    if (!HasMember(uid) || !IsManager())
        return;
    // The applicant is both recipient and "memberid": the receiving OnCommand takes the speaker
    // from "memberid" and passes it to OnSpoken.
    CCmdPacket p = CVodozadCommand::Member("ACCEPT_SPOKEN_MAN", m_ownuid, uid, m_vodozadid, uid);
    Send(p);
}

void CVodozadImpl::RejectSpokenMan(std::uint32_t uid)
{
    if (!HasMember(uid) || !IsManager())
        return;
    // No "memberid" is needed, because the receiver simply clears its own m_spokenMan.
    CCmdPacket p = CVodozadCommand::Make("REJECT_SPOKEN_MAN", m_ownuid, uid, m_vodozadid);
    Send(p);
}

// Membership is not tested here, since the person who asks to enter gets a record only when
// JOIN_VODOZAD arrives.
void CVodozadImpl::AcceptJoinVodozad(std::uint32_t uid)
{
    if (!IsManager())
        return;
    CCmdPacket p = CVodozadCommand::Make("ACCEPT_JOIN_VODOZAD", m_ownuid, uid, m_vodozadid);
    Send(p);
}

void CVodozadImpl::RejectJoinVodozad(std::uint32_t uid, const std::string& reason)
{
    if (!IsManager())
        return;
    CCmdPacket p = CVodozadCommand::Make("REJECT_JOIN_VODOZAD", m_ownuid, uid, m_vodozadid);
    // Travels as text under the attribute name that other commands use for a numeric code.
    p.PutAttrib("errcode", reason);
    Send(p);
}

// True means that the request was sent, not that the broadcast runs. The state changes in
// OnBroadcast when the command arrives, and this holds for the other three broadcast operations as
// well.
bool CVodozadImpl::BroadcastAudioVideo(std::uint32_t uid)
{
    if (!IsMemberOrOwn(uid))
        return false;
    CCmdPacket p = CVodozadCommand::Member("BROCAST_AUDIOVIDEO", m_ownuid, m_ownuid, m_vodozadid, uid);
    Send(p);
    return true;
}

bool CVodozadImpl::BroadcastAudio(std::uint32_t uid)
{
    if (!IsMemberOrOwn(uid))
        return false;
    CCmdPacket p = CVodozadCommand::Member("BROCAST_AUDIO", m_ownuid, m_ownuid, m_vodozadid, uid);
    Send(p);
    return true;
}

bool CVodozadImpl::BroadcastVideo(std::uint32_t uid)
{
    if (!IsMemberOrOwn(uid))
        return false;
    CCmdPacket p = CVodozadCommand::Member("BROCAST_VIDEO", m_ownuid, m_ownuid, m_vodozadid, uid);
    Send(p);
    return true;
}

bool CVodozadImpl::StopBroadcast(std::uint32_t uid)
{
    if (!IsMemberOrOwn(uid))
        return false;
    CCmdPacket p = CVodozadCommand::Member("STOP_BROCAST", m_ownuid, m_ownuid, m_vodozadid, uid);
    Send(p);
    return true;
}

void CVodozadImpl::ToggleRoomLock()
{
    if (!IsManager())
        return;
    // Asks for the opposite of the last confirmed state. m_room.lock changes in OnToggleReply, so
    // two calls before the reply both send the same value: with the room unlocked each sends 1.
    CCmdPacket p = CVodozadCommand::Toggle("LOCK_VODOZAD", m_ownuid, m_vodozadid, m_room.lock ? 0 : 1);
    Send(p);
}

void CVodozadImpl::ToggleChatMode()
{
    if (!IsManager())
        return;
    // Mode 1 is free discussion and every other value counts as not free: 1 sends 0, while 0 sends
    // 1.
    CCmdPacket p = CVodozadCommand::Toggle("SET_CHAT_MODE", m_ownuid, m_vodozadid, m_room.chatmode == 1 ? 0 : 1);
    Send(p);
}

void CVodozadImpl::ToggleDataLock()
{
    if (!IsManager())
        return;
    CCmdPacket p = CVodozadCommand::Toggle("LOCK_DATA_VODOZAD", m_ownuid, m_vodozadid, m_room.datalock ? 0 : 1);
    Send(p);
}

void CVodozadImpl::SetVodozadTMType(std::uint8_t tmtype)
{
    if (!IsManager())
        return;
    CCmdPacket p = RoomWide("SET_VODOZAD_TMTYPE");
    // The range is checked on receipt in OnSetTMType, which also leaves the sender's own view
    // alone, so the caller applies the layout to its own window itself.
    p.PutAttribUC("tmtype", tmtype);
    Send(p);
}

void CVodozadImpl::SyncTabIndex(std::uint32_t wndindex, std::uint8_t tabindex)
{
    if (!IsManager())
        return;
    // Recipient 0 is no member's id, since OnJoin refuses it. The receiving side ignores this
    // subcommand when the sender is itself.
    CCmdPacket p = CVodozadCommand::UserData("COMMAND_SYNC_TAB_INDEX", m_ownuid, 0, m_vodozadid);
    p.PutAttribUL("wndindex", wndindex);
    p.PutAttribUC("tabindex", tabindex);
    Send(p);
}

void CVodozadImpl::SetFullTM(std::uint32_t wndindex, bool on)
{
    if (!IsManager())
        return;
    // OnUserData has no branch for this subcommand or for the full screen one below; the
    // receiver's view gets both through its last branch.
    CCmdPacket p = CVodozadCommand::UserData("COMMAND_SET_FULL_TM", m_ownuid, 0, m_vodozadid);
    p.PutAttribUL("wndindex", wndindex);
    p.PutAttribBL("fulltm", on);
    Send(p);
}

void CVodozadImpl::SetFullScrn(std::uint32_t wndindex, std::uint8_t wndtype, bool on)
{
    if (!IsManager())
        return;
    CCmdPacket p = CVodozadCommand::UserData("COMMAND_SET_FULL_SCRN", m_ownuid, 0, m_vodozadid);
    p.PutAttribUL("wndindex", wndindex);
    p.PutAttribUC("wndtype", wndtype);
    p.PutAttribBL("fullscrn", on);
    Send(p);
}

// No guard is needed, as a member reports for itself: receivers file the count under the sender's
// id. The same holds for SendVideoCount.
void CVodozadImpl::SendAudioCount(std::uint8_t count)
{
    CCmdPacket p = RoomWide("VODOZAD_AUDIO_COUNT");
    p.PutAttribUC("audiocount", count);
    Send(p);
}

void CVodozadImpl::SendVideoCount(std::uint8_t count)
{
    CCmdPacket p = RoomWide("VODOZAD_VIDEO_COUNT");
    p.PutAttribUC("videocount", count);
    Send(p);
}

void CVodozadImpl::SendMemberRunItem(const tagMemberRunItem* item)
{
    if (!item)
        return;
    CCmdPacket p = RoomWide("MEMBER_RUN_ITEM");
    WriteMemberRunItem(*item, p);
    // The record's own room id would be 0; the envelope's is the room's.
    p.PutAttribUL("vodozadid", m_vodozadid);
    Send(p);
}

void CVodozadImpl::DeleteMemberRunItem(std::uint32_t channelindex)
{
    // Carries no member id. Receivers remove the channel from the sender's record, so a member can
    // withdraw its own channels and nobody else's.
    CCmdPacket p = RoomWide("DELETE_MEMBER_RUN_ITEM");
    p.PutAttribUL("channelindex", channelindex);
    Send(p);
}

void CVodozadImpl::SetAVChannelPosition(std::uint32_t memberid, std::uint32_t channelindex, std::uint8_t scrnindex,
                                        std::uint8_t wndindex)
{
    // The channel's owner travels as "memberid", apart from the sender, because one member may
    // place another's picture.
    CCmdPacket p = CVodozadCommand::Member("SET_AVCHANNEL_POSITION", m_ownuid, m_ownuid, m_vodozadid, memberid);
    p.PutAttribUL("channelindex", channelindex);
    p.PutAttribUC("scrnindex", scrnindex);
    p.PutAttribUC("wndindex", wndindex);
    Send(p);
}

void CVodozadImpl::SendAudioAddressChange(std::uint32_t channelindex, const tagVodozadRelay& relay)
{
    CCmdPacket p = CVodozadCommand::AddressChange("AUDIO_ADDRESS_CHANGE", m_ownuid, m_vodozadid, channelindex, relay);
    Send(p);
}

void CVodozadImpl::SendVideoAddressChange(std::uint32_t channelindex, const tagVodozadRelay& relay)
{
    CCmdPacket p = CVodozadCommand::AddressChange("VIDEO_ADDRESS_CHANGE", m_ownuid, m_vodozadid, channelindex, relay);
    Send(p);
}

void CVodozadImpl::SendVideoSetting(std::uint32_t uid, const tagVideoSetting& setting)
{
    if (!HasMember(uid))
        return;
    // The receiver stores it only if this side is creator or chair in its own view and each value
    // is in range; see OnVideoSetting.
    CCmdPacket p = CVodozadCommand::UserData("COMMAND_VIDEO_SETTING", m_ownuid, uid, m_vodozadid);
    WriteVideoSetting(setting, p);
    Send(p);
}

void CVodozadImpl::ToggleWBControl(std::uint32_t uid)
{
    if (!IsManager())
        return;
    // Read once before the change, so that the command and the new flag agree: a member that holds
    // control gets "NO_CTL_WB" and its record becomes false. The record changes at once, unlike
    // the room toggles, which wait for a reply. For the own id there is no record, and m_wbControl
    // changes when OnControl handles the command.
    const bool holds = HasWBControl(uid);
    CCmdPacket p = CVodozadCommand::Control(holds ? "NO_CTL_WB" : "CTL_WB", m_ownuid, m_vodozadid, uid);
    if (auto member = FindMember(uid))
        member->m_wbControl = !holds;
    Send(p);
}

void CVodozadImpl::ToggleIEControl(std::uint32_t uid)
{
    if (!IsManager())
        return;
    // Follows ToggleWBControl, with the co-browsing flag and commands.
    const bool holds = HasIEControl(uid);
    CCmdPacket p = CVodozadCommand::Control(holds ? "NO_CTL_IE" : "CTL_IE", m_ownuid, m_vodozadid, uid);
    if (auto member = FindMember(uid))
        member->m_ieControl = !holds;
    Send(p);
}

// Invites one member to the open board or desktop. The packet is dropped without being sent if the
// channel for the call type does not exist or the type is neither 1 nor 2. The channel id sent
// here is what the receiver's OnPutCall uses to create its end.
void CVodozadImpl::PutCall(std::uint32_t uid, std::uint16_t calltype, const char* data, std::uint32_t length)
{
    if (!HasMember(uid))
        return;
    CCmdPacket p = CVodozadCommand::UserData("PUT_CALL", m_ownuid, uid, m_vodozadid);
    p.PutAttribUS("calltype", calltype);
    if (calltype == 1) {
        if (!m_wb)
            return;
        p.PutAttribUL("wbchannelid", m_wb->GetChannelID());
    } else if (calltype == 2) {
        if (!m_desktop)
            return;
        p.PutAttribUL("desktopchannelid", m_desktop->GetChannelID());
        p.PutAttribDT(data, length);
    } else {
        return;
    }
    Send(p);
}

void CVodozadImpl::SendAddress(std::uint32_t uid, bool desktop)
{
    IVodozadRoomChannel* channel = desktop ? m_desktop.get() : m_wb.get();
    // Covers uid 0 too, which is no member's id: the meaning "everyone" is resolved by the two
    // callers below before this is reached.
    if (!channel || !HasMember(uid))
        return;
    CCmdPacket p =
        CVodozadCommand::UserData(desktop ? "COMMAND_DESKTOP_SDP" : "COMMAND_WB_SDP", m_ownuid, uid, m_vodozadid);
    CVodozadCommand::WriteRelay(channel->GetSessionRelay(), p);
    Send(p);
}

void CVodozadImpl::SendAddressToAll(bool desktop)
{
    // Walks over a copied list, because SendAddress takes m_memberLock again through HasMember.
    for (std::uint32_t uid : GetMemberList())
        SendAddress(uid, desktop);
}

void CVodozadImpl::SendWBAddress(std::uint32_t uid)
{
    if (uid != 0)
        return SendAddress(uid, false);
    // The session's connect notice comes on a media thread.
    m_token.Post([this] { SendAddressToAll(false); });
}

void CVodozadImpl::SendDesktopAddress(std::uint32_t uid)
{
    // A given member is answered at once on the calling thread, while uid 0 walks through the
    // member list later on the user-interface thread.
    if (uid != 0)
        return SendAddress(uid, true);
    m_token.Post([this] { SendAddressToAll(true); });
}

// --- services --------------------------------------------------------------

void CVodozadImpl::SendCmdPacket(const CCmdPacket& packet)
{
    // The host's sender is the user-interface thread's alone.
    m_token.Post([this, copy = packet]() mutable { Send(copy); });
}

// This and the relay and proxy services below pass straight through to the view on the caller's
// thread and keep nothing, so each call gives the host's present settings.
std::uint8_t CVodozadImpl::GetProxyType()
{
    return m_view.GetProxyType();
}

void CVodozadImpl::GetProxyInfo(std::string& server, std::uint16_t& port, std::string& account, std::string& password)
{
    m_view.GetProxyInfo(server, port, account, password);
}

std::uint8_t CVodozadImpl::GetDataMTType()
{
    return m_view.GetDataMTType();
}

int CVodozadImpl::GetMCUAddress(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    return m_view.GetMCUAddress(ip0, ip1, ip2, port);
}

int CVodozadImpl::GetNextMCUAddress(std::uint32_t index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                    std::uint16_t& port)
{
    return m_view.GetNextMCUAddress(index, ip0, ip1, ip2, port);
}

int CVodozadImpl::GetMCUAddress2(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    return m_view.GetMCUAddress2(ip0, ip1, ip2, port);
}

int CVodozadImpl::GetNextMCUAddress2(std::uint32_t index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                     std::uint16_t& port)
{
    return m_view.GetNextMCUAddress2(index, ip0, ip1, ip2, port);
}

std::uint32_t CVodozadImpl::GetNATIP()
{
    // The host gives the address as the server reported it, dotted; host
    // order as the relay addresses travel. Anything else is no address.
    in_addr addr{};
    // inet_pton returns 1 only for a well-formed dotted IPv4 text; an empty or broken one gives 0.
    // The result is in network byte order, and ntohl makes the first number the highest byte, so a
    // leading 10 gives 0x0A at the top.
    if (inet_pton(AF_INET, m_view.GetNATIPText().c_str(), &addr) != 1)
        return 0;
    return ntohl(addr.s_addr);
}

void CVodozadImpl::WriteLog(const std::string& text)
{
    m_view.WriteLog(PA2W(text));
}

void CVodozadImpl::OnWBCommand(const char* data, std::uint32_t length)
{
    m_view.OnWhiteboardData(data, length);
}

void CVodozadImpl::SendWBData(const char* data, std::uint32_t length)
{
    // Data that arrives after the board was closed finds no channel and is dropped; the desktop
    // variant below does the same.
    if (m_wb)
        m_wb->SendData(data, length);
}

void CVodozadImpl::SendDesktopData(const char* data, std::uint32_t length)
{
    if (m_desktop)
        m_desktop->SendData(data, length);
}

void CVodozadImpl::OnRemoteDesktopData(const char* data, std::uint32_t length)
{
    m_view.OnDesktopClientData(data, length);
}

void CVodozadImpl::PostDesktopClosed()
{
    m_token.Post([this] { m_view.OnDesktopClosed(); });
}

// --- dispatch --------------------------------------------------------------

void CVodozadImpl::OnCommand(CCmdPacket& p)
{
    // Commands about the one who acts use the sender, those about somebody else use "memberid".
    // The latter is read up front for all of them and is ignored by the branches that do not need
    // it. A command that matches no branch has no effect.
    const std::string cmd = p.GetCmd();
    const std::uint32_t sender = p.GetFromUID();
    const std::uint32_t member = p.GetAttribUL("memberid");
    if (cmd == "LEAVE_VODOZAD") {
        OnLeave(sender);
    } else if (cmd == "OPEN_WB") {
        OnOpenWB(sender);
    } else if (cmd == "OPEN_DESKTOP") {
        OnOpenDesktop(sender);
    } else if (cmd == "CLOSE_WB") {
        CloseRoomWB();
    } else if (cmd == "CLOSE_DESKTOP") {
        CloseRoomDesktop();
    } else if (cmd == "VODOZAD_MESSAGE") {
        m_view.OnChatPacket(p, sender);
    } else if (cmd == "OPEN_IESYNC") {
        m_room.iesyncopen = true;
        m_view.OpenCoBrowse();
    } else if (cmd == "CLOSE_IESYNC") {
        m_room.iesyncopen = false;
        m_view.CloseCoBrowse();
    } else if (cmd == "USER_DATA") {
        OnUserData(sender, p);
    } else if (cmd == "MEMBER_RUN_ITEM") {
        OnMemberRunItem(sender, p);
    } else if (cmd == "AUDIO_ADDRESS_CHANGE") {
        OnAddressChange(sender, p, false);
    } else if (cmd == "VIDEO_ADDRESS_CHANGE") {
        OnAddressChange(sender, p, true);
    } else if (cmd == "BROCAST_AUDIOVIDEO") {
        // The numbers follow GetBroadcastState: 0 audio and video, 1 video, 2 audio.
        OnBroadcast(member, 0);
    } else if (cmd == "BROCAST_AUDIO") {
        OnBroadcast(member, 2);
    } else if (cmd == "BROCAST_VIDEO") {
        OnBroadcast(member, 1);
    } else if (cmd == "STOP_BROCAST") {
        OnStopBroadcast(member);
    } else if (cmd == "SET_HOST_MAN") {
        OnSetHostMan(p, true);
    } else if (cmd == "STOP_HOST_MAN") {
        OnSetHostMan(p, false);
    } else if (cmd == "LOCK_VODOZAD" || cmd == "SET_CHAT_MODE" || cmd == "LOCK_DATA_VODOZAD") {
        OnToggleReply(p);
    } else if (cmd == "DELETE_MEMBER_RUN_ITEM") {
        if (auto record = FindMember(sender)) {
            // Read once, so that the record and the view drop the same channel. A sender without a
            // record changes neither.
            const std::uint32_t channel = p.GetAttribUL("channelindex");
            record->RemoveChannel(channel);
            m_view.CloseMemberAV(sender, channel);
        }
    } else if (cmd == "SET_AVCHANNEL_POSITION") {
        // The own channels have no record here, so a position for the own id has nothing to
        // update.
        if (!IsOwnUID(member))
            if (auto record = FindMember(member))
                record->SetChannelPosition(p.GetAttribUL("channelindex"), p.GetAttribUC("scrnindex"),
                                           p.GetAttribUC("wndindex"));
    } else if (cmd == "SET_VODOZAD_TMTYPE") {
        OnSetTMType(sender, p);
    } else if (cmd == "VODOZAD_AUDIO_COUNT") {
        m_view.SetMemberAudioCount(sender, p.GetAttribUC("audiocount"));
    } else if (cmd == "VODOZAD_VIDEO_COUNT") {
        m_view.SetMemberVideoCount(sender, p.GetAttribUC("videocount"));
    } else if (cmd == "JOIN_VODOZAD") {
        OnJoin(p);
    } else if (cmd == "ROOM_RUN_ITEM") {
        OnRoomRunItem(p);
    } else if (cmd == "ACCEPT_INVITATION") {
        // An acceptance is announced only for someone already inside; a refusal comes from someone
        // who stays outside, so it is shown without that test.
        if (HasMember(sender))
            m_view.ShowNotice(Format(L"%s已经接受了您的会议邀请", NameOf(sender)));
    } else if (cmd == "REJECT_INVITATION") {
        m_view.ShowNotice(Format(L"%s拒绝了您的会议邀请", NameOf(sender)));
    } else if (cmd == "AFFICHE") {
        // Kept in the room state as well as shown, in the same fields that OnRoomRunItem reads on
        // entry.
        m_room.text = p.GetAttrib("text");
        m_room.color = p.GetAttribUL("color");
        m_view.ShowAnnouncement(PA2W(m_room.text), m_room.color, false);
    } else if (cmd == "SET_SPOKEN_MAN") {
        OnSpoken(member, true);
    } else if (cmd == "STOP_SPOKEN_MAN") {
        OnSpoken(member, false);
    } else if (cmd == "APPLY_SPOKEN_MAN") {
        OnApplySpokenMan(sender);
    } else if (cmd == "REJECT_SPOKEN_MAN") {
        m_spokenMan = false;
        m_view.ShowNotice(Format(L"%s拒绝了您的会议发言请求", NameOf(sender)));
    } else if (cmd == "ACCEPT_SPOKEN_MAN") {
        OnSpoken(member, true);
    }
}

void CVodozadImpl::OnUserData(std::uint32_t sender, CCmdPacket& p)
{
    const std::string sub = p.GetAttrib("subcmd");
    if (sub == "PUT_CALL") {
        OnPutCall(sender, p);
    } else if (sub == "COMMAND_WB_ACK" || sub == "COMMAND_DESKTOP_ACK") {
        const bool desktop = sub == "COMMAND_DESKTOP_ACK";
        IVodozadRoomChannel* channel = desktop ? m_desktop.get() : m_wb.get();
        if (!channel)
            return;
        // With the session up its relay address is known and goes to the asker alone. Otherwise
        // the session is started first, and the address follows to every member when the connect
        // notice calls SendWBAddress or SendDesktopAddress with 0.
        if (channel->IsSessionUp())
            SendAddress(sender, desktop);
        else
            channel->StartSession();
    } else if (sub == "COMMAND_WB_SDP") {
        // The address reaches the call this member has with us; without a record or a call it is
        // ignored.
        if (auto record = FindMember(sender))
            record->SetWBAddress(CVodozadCommand::ReadRelay(p));
    } else if (sub == "COMMAND_DESKTOP_SDP") {
        if (auto record = FindMember(sender))
            record->SetDesktopAddress(CVodozadCommand::ReadRelay(p));
    } else if (sub == "COMMAND_GET_VIDEO_SETTING") {
        const tagVideoSetting own = m_view.ReadVideoSetting();
        // The settings are sent to people in the room and to nobody else.
        if (!HasMember(sender))
            return;
        CCmdPacket answer = CVodozadCommand::UserData("COMMAND_SEND_VIDEO_SETTING", m_ownuid, sender, m_vodozadid);
        WriteVideoSetting(own, answer);
        Send(answer);
    } else if (sub == "COMMAND_SEND_VIDEO_SETTING") {
        tagVideoSetting setting;
        ReadVideoSetting(p, setting);
        m_view.ShowMemberVideoSetting(sender, setting);
    } else if (sub == "COMMAND_VIDEO_SETTING") {
        OnVideoSetting(sender, p);
    } else if (sub == "COMMAND_IESYNC_DATA") {
        m_view.OnCoBrowsePacket(p);
    } else if (sub == "COMMAND_SYNC_TAB_INDEX") {
        // The own tab change coming back is skipped, since it could pull the window back to a tab
        // the user has left in the meantime.
        if (!IsOwnUID(sender))
            m_view.SetTabIndex(p.GetAttribUL("wndindex"), p.GetAttribUC("tabindex"));
    } else if (sub == "CTL_WB") {
        OnControl(p, true, true);
    } else if (sub == "NO_CTL_WB") {
        OnControl(p, true, false);
    } else if (sub == "CTL_IE") {
        OnControl(p, false, true);
    } else if (sub == "NO_CTL_IE") {
        OnControl(p, false, false);
    } else {
        m_view.OnUserData(sender, p);
    }
}

void CVodozadImpl::OnJoin(CCmdPacket& p)
{
    const std::uint32_t uid = p.GetAttribUL("memberid");
    // The own entry's answer belongs to the host; a failed join is no
    // member.
    if (uid == 0 || IsOwnUID(uid) || p.GetAttribUS("errcode") != 0)
        return;
    {
        std::lock_guard<std::mutex> guard(m_memberLock);
        // A repeated join keeps the existing record with its channels and calls, and does not call
        // the member a second time.
        if (m_members.count(uid))
            return;
        m_members.emplace(uid, std::make_shared<KVVodozadUser>(*this, uid));
    }
    // The owner of the board calls the newcomer, and no other member does, so one invitation
    // arrives. This must come after the insertion, as PutCall sends nothing to a non-member, and
    // outside the lock, as PutCall takes it again.
    if (m_wb && IsOwnUID(m_wbOwner))
        PutCall(uid, 1);
    if (m_desktop && IsOwnUID(m_desktopOwner)) {
        // Fetched anew for each newcomer instead of reusing the block sent when the desktop was
        // opened. An empty block means that there is nothing to connect with, and no call is sent.
        std::vector<char> block = m_view.GetDesktopConnectBlock();
        if (!block.empty())
            PutCall(uid, 2, block.data(), static_cast<std::uint32_t>(block.size()));
    }
    if (IsCreator())
        m_view.SendLiveTo(uid);
    m_view.SetChatMembers(GetMemberList());
}

void CVodozadImpl::OnLeave(std::uint32_t uid)
{
    std::shared_ptr<KVVodozadUser> record;
    {
        std::lock_guard<std::mutex> guard(m_memberLock);
        auto it = m_members.find(uid);
        if (it != m_members.end()) {
            // The record is carried out of the locked section so that its calls end without the
            // lock. Another thread may still hold the record afterwards, but its calls are already
            // gone.
            record = it->second;
            m_members.erase(it);
        }
    }
    if (record)
        record->ReleaseCalls();
    record.reset();
    m_view.CloseMemberAVs(uid);
    // A board or desktop cannot outlive its owner. The owner id is set together with the channel,
    // and testing the channel first keeps an unset owner of 0 from matching.
    if (m_wb && m_wbOwner == uid)
        CloseRoomWB();
    if (m_desktop && m_desktopOwner == uid)
        CloseRoomDesktop();
    m_view.SetChatMembers(GetMemberList());
}

void CVodozadImpl::OnRoomRunItem(CCmdPacket& p)
{
    // Must come first: it fills in the creator id, on which IsCreator() below depends, and the
    // open flags and the announcement that are shown next.
    ReadRoomRunItem(p, m_room);
    if (m_room.scrn1tmtype != kNoTemplate && IsTemplate(m_room.scrn1tmtype))
        m_view.SetTMType(m_room.scrn1tmtype);
    if (m_room.wbopen)
        m_view.OpenWhiteboard();
    if (m_room.iesyncopen)
        m_view.OpenCoBrowse();
    if (!m_room.text.empty())
        m_view.ShowAnnouncement(PA2W(m_room.text), m_room.color, false);
    m_view.ShowVodozadTitle();
    // The creator's entry locks the data area once; a room it left locked
    // stays locked instead of being flipped open.
    if (IsCreator() && !m_room.datalock) {
        // Sends a fixed 1 instead of calling ToggleDataLock. The local flag follows when
        // OnToggleReply gets the confirmation.
        CCmdPacket lock = CVodozadCommand::Toggle("LOCK_DATA_VODOZAD", m_ownuid, m_vodozadid, 1);
        Send(lock);
    }
    // A second room state (a reconnect) must not close the discussion.
    m_view.OpenChatPane();
    if (IsCreator())
        BroadcastAudioVideo(m_ownuid);
}

void CVodozadImpl::OnOpenWB(std::uint32_t sender)
{
    m_room.wbopen = true;
    if (m_view.IsWhiteboardOpen())
        return;
    m_view.OpenWhiteboard();
    // Only the member whose command this was creates the channel, with channel id 0. The others
    // just show the board here and create their end when the owner's PUT_CALL brings the id.
    if (!IsOwnUID(sender) || m_wb)
        return;
    m_wb = m_channels.CreateRoomWB(*this, m_ownuid, 0);
    if (!m_wb)
        return;
    m_wbOwner = m_ownuid;
    m_wb->Connect();
    // m_wb has to be set before this loop: PutCall reads the channel id from it and sends nothing
    // while it is null. Members who enter later are called from OnJoin.
    for (std::uint32_t uid : GetMemberList())
        PutCall(uid, 1);
}

void CVodozadImpl::OnOpenDesktop(std::uint32_t sender)
{
    // A repeated command does nothing until CloseRoomDesktop clears the flag, so the desktop
    // server is not started twice.
    if (m_room.desktopopen)
        return;
    m_room.desktopopen = true;
    if (!IsOwnUID(sender) || m_desktop)
        return;
    if (!m_view.StartDesktopServer())
        return;
    // The block exists only once the server runs, hence this order. It is fetched before the
    // channel is created, so an empty one leaves no channel behind.
    std::vector<char> block = m_view.GetDesktopConnectBlock();
    if (block.empty())
        return;
    m_desktop = m_channels.CreateRoomDesktop(*this, m_ownuid, 0);
    if (!m_desktop)
        return;
    m_desktopOwner = m_ownuid;
    m_desktop->Connect();
    // Everyone gets the same block as the first data of the desktop call.
    for (std::uint32_t uid : GetMemberList())
        PutCall(uid, 2, block.data(), static_cast<std::uint32_t>(block.size()));
}

// Also runs when no channel exists, as in LeaveRoom: the steps for calls and channel then find
// nothing to do. The members' calls end before the room channel they belong to.
void CVodozadImpl::CloseRoomWB()
{
    m_room.wbopen = false;
    m_view.CloseWhiteboard();
    for (auto& member : Members())
        member->ReleaseWBCall();
    // The move clears m_wb before the connections are released, so a callback during the shutdown
    // finds no board and SendWBData sends nothing. The channel itself is destroyed when this
    // statement ends.
    if (std::unique_ptr<IVodozadRoomChannel> wb = std::move(m_wb))
        wb->ReleaseConnections();
    m_wbOwner = 0;
}

void CVodozadImpl::CloseRoomDesktop()
{
    m_room.desktopopen = false;
    // The two sources of desktop data stop before the channel goes.
    m_view.StopDesktopServer();
    for (auto& member : Members())
        member->ReleaseDesktopCall();
    if (std::unique_ptr<IVodozadRoomChannel> desktop = std::move(m_desktop))
        desktop->ReleaseConnections();
    // Back to 0, which no member has, so a later departure cannot be taken for that of the owner.
    m_desktopOwner = 0;
}

// Own media means starting to send, another member's means starting to receive. Audio and video
// together use one combined request for a member, but two separate switches for the own side.
void CVodozadImpl::MediaOn(std::uint32_t member, bool audio, bool video)
{
    if (IsOwnUID(member)) {
        if (audio)
            m_view.SetLocalAudioSending(true);
        if (video)
            m_view.SetLocalVideoSending(true);
    } else if (audio && video) {
        m_view.ReceiveMemberAudioVideo(member, true, true);
    } else if (audio) {
        m_view.ReceiveMemberAudio(member, true, true);
    } else if (video) {
        m_view.ReceiveMemberVideo(member, true, true);
    }
    m_view.SortMembers();
}

void CVodozadImpl::OnBroadcast(std::uint32_t member, int state)
{
    if (IsOwnUID(member)) {
        m_broadcast = state;
    } else if (auto record = FindMember(member)) {
        record->SetBroadcastState(state);
    }
    // State 0 turns on both, 1 gives audio false and video true, 2 gives audio true and video
    // false. The state is stored first, since MediaOn ends by having the view sort the members.
    MediaOn(member, state != 1, state != 2);
}

void CVodozadImpl::OnStopBroadcast(std::uint32_t member)
{
    if (IsOwnUID(member)) {
        m_broadcast = kBroadcastNone;
    } else if (auto record = FindMember(member)) {
        // kBroadcastNone is the same value that GetBroadcastState gives for an unknown id, so both
        // read as not broadcasting.
        record->SetBroadcastState(kBroadcastNone);
        m_view.CloseMemberAV(member, 0);
    }
    m_view.SortMembers();
}

void CVodozadImpl::OnSetHostMan(CCmdPacket& p, bool on)
{
    const std::uint32_t member = p.GetAttribUL("memberid");
    // Any code other than 0 means that the chair did not change, so it returns before a role is
    // touched.
    if (const std::uint16_t errcode = p.GetAttribUS("errcode")) {
        // A refused claim comes back to the claimant alone.
        if (on && errcode == kChairPasswordWrong && IsOwnUID(member))
            m_view.ShowNotice(L"主持人密码错误。");
        return;
    }
    if (IsOwnUID(member)) {
        // Set before the view is told, so that a view asking IsManager() in reply gets the new
        // role.
        m_hostMan = on;
        m_view.OnOwnChairChanged(on);
    } else if (auto record = FindMember(member)) {
        record->SetHostMan(on);
    }
    m_view.SortMembers();
}

void CVodozadImpl::OnSpoken(std::uint32_t member, bool on)
{
    if (IsOwnUID(member))
        m_spokenMan = on;
    else if (auto record = FindMember(member))
        record->SetSpokenMan(on);
    if (on) {
        // Having the floor always brings both sound and picture, whatever the broadcast state
        // says; losing it closes all channels of that member.
        MediaOn(member, true, true);
        return;
    }
    m_view.CloseMemberAVs(member);
    m_view.SortMembers();
}

void CVodozadImpl::OnApplySpokenMan(std::uint32_t applicant)
{
    // Only a manager may grant the floor, so only a manager is asked.
    if (!IsManager() || IsOwnUID(applicant) || !HasMember(applicant))
        return;
    // Just one request can be on show. While another is waiting the applicant is refused at once,
    // so that it gets an answer instead of silence.
    if (m_view.IsRequestFree())
        m_view.ShowRequest(0, 0, applicant, std::wstring());
    else
        RejectSpokenMan(applicant);
}

void CVodozadImpl::OnToggleReply(CCmdPacket& p)
{
    const std::string cmd = p.GetCmd();
    const std::uint16_t errcode = p.GetAttribUS("errcode");
    const bool lock = p.GetAttribBL("lock");
    // A refusal is shown only to the one who asked; everybody else ignores it, and the room state
    // stays as it was.
    const bool fromOwn = IsOwnUID(p.GetFromUID());
    if (cmd == "LOCK_VODOZAD") {
        // Compared with this command's own code: 12 is success here, while a 12 answering
        // "SET_CHAT_MODE" would be a refusal.
        if (errcode != kLockDone) {
            if (fromOwn)
                m_view.ShowSetFailure(errcode);
            return;
        }
        // The one place that changes the flag after entry, so ToggleRoomLock works from what the
        // server confirmed.
        m_room.lock = lock;
        m_view.ShowNotice(Format(L"当前会议室已经被%s", lock ? L"锁定" : L"解锁"));
    } else if (cmd == "SET_CHAT_MODE") {
        if (errcode != kChatModeDone) {
            if (fromOwn)
                m_view.ShowSetFailure(errcode);
            return;
        }
        m_room.chatmode = p.GetAttribUC("chatmode");
        m_view.ShowNotice(m_room.chatmode == 1 ? L"会议讨论进入自由讨论模式" : L"会议讨论退出自由讨论模式");
    } else {
        if (errcode != kDataLockDone) {
            if (fromOwn)
                m_view.ShowSetFailure(errcode);
            return;
        }
        m_room.datalock = lock;
        // The lock binds ordinary members. Managers keep access, and of the others those with
        // granted control do too, tested separately: a member with whiteboard control alone still
        // has co-browsing locked.
        if (IsManager())
            return;
        if (!m_wbControl)
            m_view.LockWhiteboard(lock);
        if (!m_ieControl)
            m_view.LockCoBrowse(lock);
    }
}

void CVodozadImpl::OnMemberRunItem(std::uint32_t sender, CCmdPacket& p)
{
    auto record = FindMember(sender);
    if (!record)
        return;
    tagMemberRunItem item;
    ReadMemberRunItem(p, item);
    // False means that the member's channel table is full, so no media is opened for a channel
    // that was not recorded.
    if (!record->UpdateChannel(item))
        return;
    if (item.channeltype == 1)
        m_view.OpenMemberMedia(sender);
}

void CVodozadImpl::OnAddressChange(std::uint32_t sender, CCmdPacket& p, bool video)
{
    const std::uint32_t channel = p.GetAttribUL("channelindex");
    const tagVodozadRelay relay = CVodozadCommand::ReadRelay(p);
    if (video)
        m_view.SetMemberVideoAddress(sender, channel, relay.ip0, relay.ip1, relay.ip2, relay.port);
    else
        m_view.SetMemberAudioAddress(sender, channel, relay.ip0, relay.ip1, relay.ip2, relay.port);
    // The stored channel is changed as well, so that a later GetMemberChannel gives the new relay
    // and not the one first announced. A channel index not in the record is left alone.
    if (auto record = FindMember(sender)) {
        if (video)
            record->SetVideoAddress(channel, relay);
        else
            record->SetAudioAddress(channel, relay);
    }
}

void CVodozadImpl::OnSetTMType(std::uint32_t sender, CCmdPacket& p)
{
    const std::uint8_t tmtype = p.GetAttribUC("tmtype");
    // The room state keeps the value as received; the test below guards only what the view is
    // asked to show.
    m_room.scrn1tmtype = tmtype;
    if (tmtype != kNoTemplate && IsTemplate(tmtype) && !IsOwnUID(sender))
        m_view.SetTMType(tmtype);
}

// The receiving end of PutCall. The caller becomes the owner of the board or desktop, and the
// channel is created with the id it sent. An invitation that arrives while a channel of that kind
// exists is ignored.
void CVodozadImpl::OnPutCall(std::uint32_t sender, CCmdPacket& p)
{
    const std::uint16_t calltype = p.GetAttribUS("calltype");
    auto record = FindMember(sender);
    if (!record)
        return;
    if (calltype == 1) {
        if (m_wb)
            return;
        m_wb = m_channels.CreateRoomWB(*this, sender, p.GetAttribUL("wbchannelid"));
        if (!m_wb)
            return;
        // Set before connecting, so that OnLeave closes the board when this member goes.
        m_wbOwner = sender;
        m_wb->Connect();
        // A null result means that the member already had a call or that none was created; nothing
        // is started then.
        if (IVodozadCall* call = record->CreateWBCall(m_channels))
            call->Start();
    } else if (calltype == 2) {
        if (m_desktop)
            return;
        std::uint32_t length = 0;
        const char* data = p.GetAttribDT(length);
        m_desktop = m_channels.CreateRoomDesktop(*this, sender, p.GetAttribUL("desktopchannelid"));
        if (!m_desktop)
            return;
        m_desktopOwner = sender;
        m_desktop->Connect();
        // The owner's connect block is handed over as the first data, before the call starts.
        if (IVodozadCall* call = record->CreateDesktopCall(m_channels, data, length))
            call->Start();
    }
}

void CVodozadImpl::OnControl(CCmdPacket& p, bool wb, bool granted)
{
    // Has to go through this reader, because Control writes the id with a different accessor than
    // the other commands use.
    const std::uint32_t member = CVodozadCommand::ReadControlMember(p);
    if (IsOwnUID(member)) {
        if (wb) {
            // The flag is set before the view is told, so the view sees the new right if it asks
            // HasWBControl.
            m_wbControl = granted;
            m_view.OnWhiteboardControl(granted);
            m_view.ShowNotice(granted ? L"您已经被授于会议白板控制权限。" : L"您已经被取消会议白板控制权限。");
        } else {
            m_ieControl = granted;
            m_view.OnCoBrowseControl(granted);
            m_view.ShowNotice(granted ? L"您已经被授于协同浏览控制权限。" : L"您已经被取消协同浏览控制权限。");
        }
        return;
    }
    // Every participant notes who has control, so any manager's next toggle starts from the right
    // state, even if another manager made the grant.
    if (auto record = FindMember(member)) {
        if (wb)
            record->m_wbControl = granted;
        else
            record->m_ieControl = granted;
    }
}

void CVodozadImpl::OnVideoSetting(std::uint32_t sender, CCmdPacket& p)
{
    // Only those who run the room set another member's capture, and only to
    // what the capture offers.
    if (IsOwnUID(sender) || !IsManagerUID(sender))
        return;
    // Filled from the packet and checked as a whole before it replaces the stored setting, so a
    // refused request leaves the present capture unchanged.
    tagVideoSetting setting;
    ReadVideoSetting(p, setting);
    if (!IsValidVideoSetting(setting))
        return;
    m_view.StoreVideoSetting(setting);
}
