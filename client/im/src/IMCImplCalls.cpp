// CIMCImpl: the session sub-commands and calls, and the operations that open
// a session window to start something in it (through the target-user
// chooser where the user picks the receivers).
#include <charconv>

#include "base/TextConv.h"
#include "im/IMCImpl.h"
#include "interfaces/IKVMTC2S.h"

namespace {

// Peer packets that open a closed window (minimised): the others need a
// conversation already on screen.
bool OpensWindow(const std::string& msgtype)
{
    // Exact, case-sensitive names; any other msgtype, the empty one included, gives false, and
    // HandleUserData then looks only for a window that already exists.
    return msgtype == "shake" || msgtype == "wb_putcall" || msgtype == "desktop_call";
}

// "subcmd" as the peer wrote it: a decimal u16, 0 when missing or not a
// number (0 is never a sub-command).
std::uint16_t ReadSubcmd(const CCmdPacket& packet)
{
    const std::string text = packet.GetAttrib("subcmd");
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign and no leading blank here, the end test turns away trailing text,
    // and the range test keeps the cast below lossless: "12" gives 12, while "12x", "-1" and
    // "70000" all give 0.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
        return 0;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

// --- receiving ---

void CIMCImpl::OnPutAVCall(std::uint32_t fromuid)
{
    RunOrHold([this, fromuid] {
        if (IDlgMsg* window = OpenedWindow(fromuid))
            window->OnVideoCallInvite();
        else
            LogOnce("avcall-no-window",
                    L"a video call of user " + std::to_wstring(fromuid) + L" is dropped: no session window");
    });
}

// Unlike the invitation, the three answers below act at once and only look a window up: if it has
// been closed meanwhile, the answer is dropped without a log line.
void CIMCImpl::OnAcceptAVCall(std::uint32_t fromuid)
{
    if (IDlgMsg* window = FindSessionWindow(fromuid))
        window->OnVideoCallAccept();
}

void CIMCImpl::OnRejectAVCall(std::uint32_t fromuid)
{
    if (IDlgMsg* window = FindSessionWindow(fromuid))
        window->OnVideoCallReject();
}

void CIMCImpl::OnHangupAVCall(std::uint32_t fromuid)
{
    if (IDlgMsg* window = FindSessionWindow(fromuid))
        window->OnVideoCallHangup();
}

// While m_holding is set, packets are queued in m_held in order of arrival instead of being
// handled.
void CIMCImpl::OnUserData(std::uint32_t fromuid, CCmdPacket& packet)
{
    if (!m_holding) {
        HandleUserData(fromuid, packet);
        return;
    }
    // The closure owns a copy, since the caller's packet may be gone when the queue is run; it is
    // mutable because HandleUserData takes the packet by non-const reference.
    m_held.push_back([this, fromuid, copy = packet]() mutable { HandleUserData(fromuid, copy); });
}

// Sorts by sub-command in three steps: the file-sharing range goes to the library, invitations and
// offers may open a session window, and whatever is left needs a window that is already there.
void CIMCImpl::HandleUserData(std::uint32_t fromuid, CCmdPacket& packet)
{
    const std::uint16_t subcmd = ReadSubcmd(packet);
    // ReadSubcmd gives 0 for a missing or malformed number, so this one test covers both. With the
    // upper bound checked here, the file-sharing test below needs only the lower one.
    if (fromuid == 0 || subcmd == 0 || subcmd > DLGMSG_SUBCMD_FILESHARE_LAST) {
        LogOnce("userdata-subcmd", L"user data without a sender or with sub-command \"" +
                                       PA2W(packet.GetAttrib("subcmd")) + L"\" is ignored");
        return;
    }
    // File-sharing packets are passed on whole, sub-command included, and involve no session
    // window.
    if (subcmd >= DLGMSG_SUBCMD_FILESHARE_FIRST) {
        if (m_fileShare)
            m_fileShare->OnP2PCommand(packet);
        else
            LogOnce("userdata-no-fileshare", L"file-sharing user data is dropped: no file-sharing library");
        return;
    }
    switch (subcmd) {
    case DLGMSG_SUBCMD_PEER_PACKET: {
        const std::string msgtype = packet.GetAttrib("msgtype");
        if (msgtype.empty()) {
            LogOnce("userdata-no-msgtype", L"a peer packet without \"msgtype\" is dropped");
            return;
        }
        // With no window open, a "shake" may open one, while a packet of another msgtype finds
        // null here and is dropped silently.
        IDlgMsg* window = OpensWindow(msgtype) ? SessionWindowFor(fromuid) : FindSessionWindow(fromuid);
        if (window)
            window->OnPeerPacket(packet);
        return;
    }
    // Offers and the audio invitation have to reach the user, so they go through SessionWindowFor
    // and return here; the switch further down never sees them.
    case DLGMSG_SUBCMD_FILE_OFFER:
        if (IDlgMsg* window = SessionWindowFor(fromuid))
            window->OnFileOffer(packet);
        return;
    case DLGMSG_SUBCMD_DATA_OFFER:
        if (IDlgMsg* window = SessionWindowFor(fromuid))
            window->OnDataOffer(packet);
        return;
    case DLGMSG_SUBCMD_AUDIO_INVITE:
        if (IDlgMsg* window = SessionWindowFor(fromuid))
            window->OnAudioCallInvite();
        return;
    default:
        break;
    }
    // Answers and hang-ups reach an open window only.
    IDlgMsg* window = FindSessionWindow(fromuid);
    // This comes before the second switch, so an unknown sub-command is logged only if its sender
    // has a window open.
    if (!window)
        return;
    switch (subcmd) {
    case DLGMSG_SUBCMD_FILE_ACCEPT:
        window->OnFileAccept(packet);
        break;
    case DLGMSG_SUBCMD_FILE_REJECT:
        window->OnFileReject(packet);
        break;
    case DLGMSG_SUBCMD_FILE_STOP:
        window->OnFileStop(packet);
        break;
    case DLGMSG_SUBCMD_DATA_STOP:
        window->OnDataStop(packet);
        break;
    case DLGMSG_SUBCMD_AUDIO_ACCEPT:
        window->OnAudioCallAccept();
        break;
    case DLGMSG_SUBCMD_AUDIO_REJECT:
        window->OnAudioCallReject();
        break;
    case DLGMSG_SUBCMD_AUDIO_HANGUP:
        window->OnAudioCallHangup();
        break;
    default:
        // 12 to 99, and 13, which the main window keeps for its
        // peer-to-peer manager.
        LogOnce("userdata-unknown", L"user data of sub-command " + std::to_wstring(subcmd) + L" is ignored");
        break;
    }
}

// The result tells whether a session window with friendid is there, not whether the server agreed:
// an ignored or refused answer still gives true if a window was already open.
bool CIMCImpl::OnAddTempFriend(const std::string& ret, std::uint32_t friendid)
{
    // Only the answer to a request of this program opens a window: a
    // stranger is never shown because the server says so.
    if (m_tempFriendAsks.erase(friendid) == 0) {
        LogOnce("tempfriend-unasked",
                L"a temporary-friend answer for user " + std::to_wstring(friendid) + L", never asked for, is ignored");
        return FindSessionWindow(friendid) != nullptr;
    }
    // The pending entry has been erased by now, so after a refusal OpenSessionById can ask for the
    // same user again.
    if (ret != "err_no") {
        LogOnce("tempfriend-refused", L"the server refused a temporary friend (" + PA2W(ret) + L")");
        return FindSessionWindow(friendid) != nullptr;
    }
    return OpenSessionWindow(friendid, false);
}

void CIMCImpl::OnRequestAsk(std::uint16_t type, std::uint32_t userid)
{
    if (type == 2 && IsFriend(userid)) {
        OpenSessionWindow(userid, false);
        return;
    }
    LogOnce("requestask-ignored", L"a chat request of type " + std::to_wstring(type) + L" from user " +
                                      std::to_wstring(userid) + L" is ignored");
}

// --- sending ---

bool CIMCImpl::SendSubcmd(std::uint32_t peerid, CCmdPacket& packet, std::uint16_t subcmd)
{
    // The sub-command is written into the caller's packet, replacing the need for each sender to
    // set it, and stays there even when nothing is sent.
    packet.PutAttribUS("subcmd", subcmd);
    // Held until the send returns: several senders may share the lock, but nobody can hold it
    // exclusively, to exchange m_sendClient, in the middle of a call.
    std::shared_lock<std::shared_mutex> lock(m_sendLock);
    if (!m_sendClient)
        return false;
    m_sendClient->SendUserData(peerid, packet);
    return true;
}

// False when the window with this peer already has a video call pending or open, or when there is
// no server client. True means only that the request was handed over; the peer's answer arrives
// through OnAcceptAVCall or OnRejectAVCall.
bool CIMCImpl::PutVideoCall(std::uint32_t peerid)
{
    if (IDlgMsg* window = FindSessionWindow(peerid))
        if (window->IsVideoCallPending() || window->IsRemoteAVOpen())
            return false;
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client)
        return false;
    client->PutAVCall(peerid);
    return true;
}

// Video calls use the client's own call methods, whereas audio calls travel as sub-commands of
// user data.
bool CIMCImpl::HangupVideoCall(std::uint32_t peerid)
{
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client)
        return false;
    client->HangupAVCall(peerid);
    return true;
}

void CIMCImpl::AcceptVideoCall(std::uint32_t peerid)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->AcceptAVCall(peerid);
}

void CIMCImpl::RejectVideoCall(std::uint32_t peerid)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->RejectAVCall(peerid);
}

void CIMCImpl::SendPeerPacket(std::uint32_t peerid, CCmdPacket& packet)
{
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_PEER_PACKET);
}

// Without a server client the offers and answers are simply not sent; the
// window goes on as if they were (it learns of the loss from the peer's
// silence).
bool CIMCImpl::SendFileOffer(std::uint32_t peerid, CCmdPacket& packet)
{
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_FILE_OFFER);
    return true;
}

bool CIMCImpl::SendFileAccept(std::uint32_t peerid, CCmdPacket& packet)
{
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_FILE_ACCEPT);
    return true;
}

bool CIMCImpl::SendFileReject(std::uint32_t peerid, CCmdPacket& packet)
{
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_FILE_REJECT);
    return true;
}

bool CIMCImpl::SendFileStop(std::uint32_t peerid, CCmdPacket& packet)
{
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_FILE_STOP);
    return true;
}

bool CIMCImpl::SendDataOffer(std::uint32_t peerid, CCmdPacket& packet)
{
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_DATA_OFFER);
    return true;
}

bool CIMCImpl::SendDataStop(std::uint32_t peerid, CCmdPacket& packet)
{
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_DATA_STOP);
    return true;
}

// The packet holds nothing but the sub-command that SendSubcmd puts in. The result is true even if
// it could not be sent, so callers can't use it to detect a lost connection.
bool CIMCImpl::PutAudioCall(std::uint32_t peerid)
{
    CCmdPacket packet;
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_AUDIO_INVITE);
    return true;
}

bool CIMCImpl::HangupAudioCall(std::uint32_t peerid)
{
    CCmdPacket packet;
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_AUDIO_HANGUP);
    return true;
}

void CIMCImpl::AcceptAudioCall(std::uint32_t peerid)
{
    CCmdPacket packet;
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_AUDIO_ACCEPT);
}

void CIMCImpl::RejectAudioCall(std::uint32_t peerid)
{
    CCmdPacket packet;
    SendSubcmd(peerid, packet, DLGMSG_SUBCMD_AUDIO_REJECT);
}

// --- opening a window to start something ---

bool CIMCImpl::IsFriend(std::uint32_t userid)
{
    // TakeInbox has to run before the lookup, so that the answer comes from the tree as it stands
    // afterwards.
    TakeInbox();
    return m_tree.IsFriend(userid);
}

IDlgMsg* CIMCImpl::OpenedWindow(std::uint32_t userid)
{
    if (IDlgMsg* window = FindSessionWindow(userid))
        return window;
    // OpenSessionWindow reports only success, so the window itself is fetched by a second lookup;
    // callers must expect null.
    return OpenSessionWindow(userid, false) ? FindSessionWindow(userid) : nullptr;
}

void CIMCImpl::OpenSessionById(std::uint32_t userid)
{
    // Scripts follow a hand-over by this line.
    m_host.Log(L"session requested with user " + std::to_wstring(userid));
    if (userid == 0 || userid == m_host.GetLocalUser().userid)
        return;
    // A friend or an already open session needs no consent of the server. For anyone else the
    // window opens later, in OnAddTempFriend, once the request is answered.
    if (IsFriend(userid) || FindSessionWindow(userid)) {
        OpenSessionWindow(userid, false);
        return;
    }
    IKVMTC2S* client = m_host.GetServerClient();
    // Tested before the user is entered in m_tempFriendAsks: an entry without a request sent would
    // never be answered and would block later attempts.
    if (!client) {
        m_host.Log(L"no session window with user " + std::to_wstring(userid));
        return;
    }
    // One request per user until it is answered.
    if (m_tempFriendAsks.insert(userid).second)
        client->AddTempFriend(userid);
}

void CIMCImpl::SendFile(std::uint32_t userid)
{
    if (IDlgMsg* window = OpenedWindow(userid))
        window->SendFile();
}

bool CIMCImpl::StartVideoCall(std::uint32_t userid)
{
    IDlgMsg* window = OpenedWindow(userid);
    return window && window->StartVideoCall();
}

bool CIMCImpl::StartAudioCall(std::uint32_t userid)
{
    IDlgMsg* window = OpenedWindow(userid);
    return window && window->StartAudioCall();
}

// The first user becomes the session's partner and is taken off the list; the rest become
// additional receivers. With users 5, 7 and 9 the session is opened with 5, and AddReceivers gets
// 7 and 9.
IDlgMsg* CIMCImpl::OpenWithReceivers(std::list<tagUserInfo>& users)
{
    if (users.empty())
        return nullptr;
    // A copy, because pop_front destroys the element.
    const tagUserInfo first = users.front();
    users.pop_front();
    // The window is opened below without waiting for the answer. The request is not entered in
    // m_tempFriendAsks, so OnAddTempFriend opens nothing for it unless OpenSessionById has asked
    // for the same user too.
    if (!IsFriend(first.userid) && first.userid != m_host.GetLocalUser().userid)
        if (IKVMTC2S* client = m_host.GetServerClient())
            client->AddTempFriend(first.userid);
    if (!OpenSession(first, 0))
        return nullptr;
    IDlgMsg* window = FindSessionWindow(first.userid);
    if (window)
        window->AddReceivers(users);
    return window;
}

void CIMCImpl::SendToUserWithReceivers(const tagUserInfo* user, std::list<tagUserInfo>& receivers)
{
    if (!user)
        return;
    // Works on a copy, as OpenWithReceivers removes the front element; the caller's receivers stay
    // as they were.
    std::list<tagUserInfo> users = receivers;
    users.push_front(*user);
    OpenWithReceivers(users);
}

// The list is both the preselection and the result. True comes only with at least one user in it;
// on every false return it has been emptied.
bool CIMCImpl::RunChooser(std::list<tagUserInfo>& users)
{
    // m_chooser is set for as long as Run lasts, so a second request arriving meanwhile is turned
    // away.
    if (m_chooser || !m_chooserFactory) {
        users.clear();
        return false;
    }
    std::unique_ptr<IUserChooser> chooser = m_chooserFactory();
    if (!chooser) {
        users.clear();
        return false;
    }
    // Remembered to be compared after Run: 3 before and 4 after means a stop came in between, and
    // the choice is discarded even if the user confirmed it.
    const std::uint32_t stops = m_stops;
    // A borrowed pointer through which OnChooserDepartItem and OnChooserDepartMember feed the
    // running chooser; the unique_ptr keeps the ownership.
    m_chooser = chooser.get();
    const bool ok = chooser->Run(users);
    // Cleared before the chooser is destroyed, so that a late department answer finds null and not
    // a dead object.
    m_chooser = nullptr;
    chooser.reset();
    // A logout while the chooser was up ends its flow: nothing is sent.
    if (!ok || stops != m_stops || users.empty()) {
        users.clear();
        return false;
    }
    return true;
}

bool CIMCImpl::SelectUsers(std::list<tagUserInfo>& users)
{
    return RunChooser(users);
}

void CIMCImpl::SendMessageToSelectedUsers(std::list<tagUserInfo> preselected)
{
    if (RunChooser(preselected))
        OpenWithReceivers(preselected);
}

void CIMCImpl::SendVoiceMailToSelectedUsers(std::list<tagUserInfo> preselected)
{
    if (!RunChooser(preselected))
        return;
    if (IDlgMsg* window = OpenWithReceivers(preselected))
        window->RecordVoiceMail();
}

void CIMCImpl::SendFileToUsers(std::list<tagUserInfo>& users, bool choose, const std::wstring& path)
{
    // The chooser and OpenWithReceivers both change the list they get, so the caller's users are
    // copied first. Without choose, the copy is used as it is.
    std::list<tagUserInfo> chosen = users;
    if (choose && !RunChooser(chosen))
        return;
    if (IDlgMsg* window = OpenWithReceivers(chosen))
        window->SendOrgFile(path);
}

void CIMCImpl::AddTempGroupMembers(const tagGROUP_ITEM& group, std::list<tagUserInfo> members)
{
    if (!RunChooser(members))
        return;
    // The creator's record as the group record carries it: its id and
    // account name.
    tagUserInfo creator;
    creator.userid = group.groupcreator;
    creator.username = group.groupusername;
    // The creator goes in front of the chosen members, with only id and account name filled in; no
    // check is made whether the chooser returned the same user.
    members.push_front(creator);
    if (!m_groupMemberSender || !m_groupMemberSender(group.groupid, members))
        LogOnce("group-members-no-manager", L"the work group's members are not sent: no work-group manager");
}

void CIMCImpl::OnChooserDepartItem(const tagDEPART_ITEM& item)
{
    if (m_chooser)
        m_chooser->AddDepartItem(item);
    else
        LogOnce("chooser-closed", L"department answers for a chooser already closed are dropped");
}

void CIMCImpl::OnChooserDepartMember(const tagDEPART_MEMBER_ITEM& item)
{
    if (m_chooser)
        m_chooser->AddDepartMember(item);
    else
        LogOnce("chooser-closed", L"department answers for a chooser already closed are dropped");
}
