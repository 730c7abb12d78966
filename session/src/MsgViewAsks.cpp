/*
 * Writes invitations, file offers and notices into the conversation as text with clickable words,
 * and turns a click on such a word into an action. LinksOf ties an ask type to its words; Open
 * writes them as links and Close goes over the same words to end them, so both depend on one list
 * in one order. The Show methods write through m_entries, while OnLinkClick calls m_actions. An
 * ask is found again by its type and a parameter: the channel id for file offers, 0 when calls and
 * invitations are closed.
 */
#include "MsgViewAsks.h"

#include <ctime>

#include "SessionText.h"
#include "uibase/RichEditLinks.h"

namespace {

const std::vector<std::wstring> kNoLinks;
// The position of a word in these lists is its meaning: the first becomes link index 1, the second
// 2, and OnLinkClick acts on those numbers. In kFileReceived, for example, 1 accepts, 2 rejects
// and 3 saves elsewhere, so reordering the words would change what a click does.
const std::vector<std::wstring> kCancel = {L"取消"};
const std::vector<std::wstring> kAnswer = {L"接受", L"拒绝"};
const std::vector<std::wstring> kFileSent = {L"取消", L"办公文件柜"};
const std::vector<std::wstring> kFileReceived = {L"接受", L"拒绝", L"另存为"};

// Fills each %s with the next argument, so "%s(%s)" with "a" and "b" gives "a(b)". Inserted text
// is not scanned again, so a file name or note that contains "%s" appears unchanged. A %s without
// an argument left stays in the text, and surplus arguments are dropped.
std::wstring Format(const wchar_t* pattern, std::initializer_list<std::wstring> args)
{
    std::wstring out;
    auto arg = args.begin();
    for (const wchar_t* p = pattern; *p; ++p) {
        // Reading p[1] stays within the string, since p[0] is not the terminator here and p[1] is
        // at worst the terminator itself.
        if (p[0] == L'%' && p[1] == L's' && arg != args.end()) {
            out += *arg++;
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

std::wstring NoticeTime(std::uint32_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    wchar_t buf[40];
    // Unlike the header's time text, this one stands inside a sentence and brings its own
    // brackets: 21 characters for a four-digit year.
    std::wcsftime(buf, sizeof buf / sizeof buf[0], L"(%Y-%m-%d %H:%M:%S)", &local);
    return buf;
}

}  // namespace

const std::vector<std::wstring>& CMsgViewAsks::LinksOf(UINT askType)
{
    switch (askType) {
    case ASK_VIDEO_SENT:
    case ASK_AUDIO_SENT:
    case ASK_DESKTOP_SENT:
    case ASK_WB_SENT:
        return kCancel;
    case ASK_VIDEO_RECEIVED:
    case ASK_AUDIO_RECEIVED:
    case ASK_DESKTOP_RECEIVED:
    case ASK_WB_RECEIVED:
        return kAnswer;
    case ASK_FILE_SENT:
        return kFileSent;
    case ASK_FILE_RECEIVED:
        return kFileReceived;
    default:
        // A list with static lifetime, as the others are, so the returned reference stays valid;
        // the loops in Open and Close then have nothing to go through.
        return kNoLinks;
    }
}

void CMsgViewAsks::Open(UINT askType, const std::wstring& text, UINT param, bool onlyOne)
{
    // With onlyOne set, an ask of this type that is already found is left alone and nothing is
    // written. File offers pass false, so several can stand side by side, told apart by their
    // channel ids.
    if (onlyOne && m_entries.FindAsk(askType, 0))
        return;
    m_entries.CaretToEnd();
    const std::vector<std::wstring>& links = LinksOf(askType);
    // Indexes start at 1, the numbering that OnLinkClick expects: three words get 1, 2 and 3.
    for (std::size_t i = 0; i < links.size(); ++i)
        m_entries.ReplaceToLink(CFM_COLOR, 0, kAskColour, text, links[i], askType, static_cast<UINT>(i + 1), param);
}

void CMsgViewAsks::Close(UINT askType, UINT param)
{
    // Must use the same words, indexes and param as Open did, or the links would not be matched.
    // Each word is passed as both texts, so its wording does not change.
    const std::vector<std::wstring>& links = LinksOf(askType);
    for (std::size_t i = 0; i < links.size(); ++i)
        m_entries.ReplaceToNoLink(0, 0, kAskColour, links[i], links[i], askType, static_cast<UINT>(i + 1), param);
    m_entries.ReplaceToNoLink(0, 0, 0, L"", L"", askType, 1, param);
}

void CMsgViewAsks::CloseIfOpen(UINT askType, UINT param)
{
    // A Show method may run after a click has already closed the ask, or when none was opened, so
    // the ask is looked up before Close works on it.
    if (m_entries.FindAsk(askType, param))
        Close(askType, param);
}

void CMsgViewAsks::ShowVideoCallAccepted()
{
    // The invitation has been answered, so its cancel link goes before the outcome is reported.
    CloseIfOpen(ASK_VIDEO_SENT, 0);
    m_entries.SystemLine(L"对方接受了您的视频电话请求,正在建立连接中...\n—\n");
}

void CMsgViewAsks::ShowAudioCallAccepted()
{
    CloseIfOpen(ASK_AUDIO_SENT, 0);
    m_entries.SystemLine(L"对方接受了您的网络电话请求,正在建立连接中...\n—\n");
}

void CMsgViewAsks::ShowVideoCallRejected()
{
    CloseIfOpen(ASK_VIDEO_SENT, 0);
    m_entries.SystemLine(L"对方拒绝了您的视频电话请求\n—\n");
}

void CMsgViewAsks::ShowAudioCallRejected()
{
    CloseIfOpen(ASK_AUDIO_SENT, 0);
    m_entries.SystemLine(L"对方拒绝了您的网络电话请求\n—\n");
}

void CMsgViewAsks::ShowVideoCallCancelled()
{
    // Closes no ask itself: when the user clicks the cancel link, OnLinkClick calls Close right
    // after the cancel action.
    m_entries.SystemLine(L"停止视频电话\n—\n");
}

void CMsgViewAsks::ShowAudioCallCancelled()
{
    m_entries.SystemLine(L"停止网络电话\n—\n");
}

void CMsgViewAsks::ShowVideoCallEnded()
{
    // The call may have been offered from either side, so both types are tried; the one that is
    // not open is passed over.
    CloseIfOpen(ASK_VIDEO_SENT, 0);
    CloseIfOpen(ASK_VIDEO_RECEIVED, 0);
    m_entries.SystemLine(L"停止视频电话\n—\n");
}

void CMsgViewAsks::ShowAudioCallEnded()
{
    CloseIfOpen(ASK_AUDIO_SENT, 0);
    CloseIfOpen(ASK_AUDIO_RECEIVED, 0);
    m_entries.SystemLine(L"停止网络电话\n—\n");
}

void CMsgViewAsks::ShowFileOfferSent(const std::wstring& name, std::uint32_t size, std::uint32_t channelId)
{
    // The channel id is stored with the links and comes back as param in OnLinkClick, which tells
    // the actions which transfer is meant.
    Open(ASK_FILE_SENT,
         Format(L"等待对方接收文件\"%s(%s)"
                L"\"。\n请等待回应或取消文件传输。\n如果对方长时间没有接受，请直接发送到对方办公文件柜。\n—\n",
                {name, SizeToText(size)}),
         channelId, false);
}

void CMsgViewAsks::ShowFileOfferReceived(const std::wstring& name, std::uint32_t size, std::uint32_t channelId)
{
    Open(ASK_FILE_RECEIVED,
         Format(L"对方向您发送文件\"%s(%s)\"。\n您是要接受还是拒绝，或者另存为。\n—\n", {name, SizeToText(size)}),
         channelId, false);
}

void CMsgViewAsks::ShowFileCancelled()
{
    m_entries.SystemLine(L"您已经取消了文件传送\n—\n");
}

void CMsgViewAsks::ShowFileAccepted(const std::wstring&, std::uint32_t channelId)
{
    // The offer is found by channel id and the file name is ignored, so two offers of the same
    // file name do not get mixed up.
    CloseIfOpen(ASK_FILE_SENT, channelId);
    m_entries.SystemLine(L"对方接受了您的文件传送请求,开始文件传送...\n—\n");
}

void CMsgViewAsks::ShowFileRejected(const std::wstring&, std::uint32_t channelId)
{
    CloseIfOpen(ASK_FILE_SENT, channelId);
    m_entries.SystemLine(L"对方拒绝了您的文件传送请求\n—\n");
}

void CMsgViewAsks::ShowFileStopped(const std::wstring&, std::uint32_t channelId)
{
    // A transfer can stop in either direction, and the channel id alone does not say which, so
    // both types are tried.
    CloseIfOpen(ASK_FILE_SENT, channelId);
    CloseIfOpen(ASK_FILE_RECEIVED, channelId);
    m_entries.SystemLine(L"文件传送已经停止\n—\n");
}

void CMsgViewAsks::ShowFileSent(const std::wstring& name)
{
    m_entries.SystemLine(Format(L"文件\"%s\"已经传送完毕\n—\n", {name}));
}

void CMsgViewAsks::ShowFileReceived(const std::wstring& path)
{
    m_entries.CaretToEnd();
    // The link text is the path itself. OnLinkClick gets that text back and opens it, so no param
    // has to be stored.
    m_entries.AddLinkText(CFM_COLOR, 0, kAskColour, Format(L"文件已经成功接收到以下目录：\n\"%s\"\n—\n", {path}), path,
                          ASK_FILE_DONE, 1);
}

void CMsgViewAsks::ShowDesktopInviteSent(bool remoteControl)
{
    // Remote control and screen sharing differ only in wording. They share one ask type, so an
    // invitation of either kind is closed by the same call and answered by the same actions.
    Open(ASK_DESKTOP_SENT, remoteControl ? L"您邀请对方进行远程控制。\n请等待回应或取消远程控制的邀请。\n—\n"
                                         : L"您邀请对方进行屏幕共享。\n请等待回应或取消屏幕共享的邀请。\n—\n");
}

void CMsgViewAsks::ShowDesktopInviteReceived(bool remoteControl)
{
    Open(ASK_DESKTOP_RECEIVED, remoteControl ? L"对方邀请您远程控制。\n您是要接受还是拒绝该邀请。\n—\n"
                                             : L"对方邀请您屏幕共享。\n您是要接受还是拒绝该邀请。\n—\n");
}

void CMsgViewAsks::ShowDesktopAccepted(bool remoteControl)
{
    CloseIfOpen(ASK_DESKTOP_SENT, 0);
    m_entries.SystemLine(remoteControl ? L"对方接受了您的远程控制请求,正在建立连接中...\n—\n"
                                       : L"对方接受了您的屏幕共享请求,正在建立连接中...\n—\n");
}

void CMsgViewAsks::ShowDesktopStopped(bool remoteControl)
{
    // Closes whichever side's invitation is still open before the closing line is written.
    CloseIfOpen(ASK_DESKTOP_SENT, 0);
    CloseIfOpen(ASK_DESKTOP_RECEIVED, 0);
    m_entries.SystemLine(remoteControl ? L"远程控制已停止\n—\n" : L"屏幕共享已停止\n—\n");
}

void CMsgViewAsks::ShowWhiteboardInviteSent()
{
    Open(ASK_WB_SENT, L"您邀请对方进行电子白板共享。\n请等待回应或取消电子白板的邀请。\n—\n");
}

void CMsgViewAsks::ShowWhiteboardInviteReceived()
{
    Open(ASK_WB_RECEIVED, L"对方邀请您电子白板共享。\n您是要接受还是拒绝该邀请。\n—\n");
}

void CMsgViewAsks::ShowWhiteboardAccepted()
{
    CloseIfOpen(ASK_WB_SENT, 0);
    m_entries.SystemLine(L"对方接受了您的电子白板共享请求,正在建立连接中...\n—\n");
}

void CMsgViewAsks::ShowWhiteboardStopped()
{
    CloseIfOpen(ASK_WB_SENT, 0);
    CloseIfOpen(ASK_WB_RECEIVED, 0);
    m_entries.SystemLine(L"电子白板共享已停止\n—\n");
}

void CMsgViewAsks::ShowOfflineFileNotice(const std::wstring& department, const std::wstring& sender, std::uint32_t time,
                                         const std::wstring& name, std::uint32_t size, const std::wstring& note)
{
    m_entries.CaretToEnd();
    // The arguments must follow the order of the six %s in the sentence: department, sender, time,
    // file name, size, note. This is a notice and not a question; clicking its link opens the file
    // manager and leaves the link in place.
    m_entries.AddLinkText(CFM_COLOR, 0, kAskColour,
                          Format(L"%s部门的%s给您于%s发送文件\"%s(%s)\"，附言：%s。\n请到办公文件柜中查收。\n—\n",
                                 {department, sender, NoticeTime(time), name, SizeToText(size), note}),
                          L"办公文件柜", ASK_OFFLINE_FILE, 1);
}

void CMsgViewAsks::ShowSendFileLink(const std::wstring& text)
{
    m_entries.CaretToEnd();
    m_entries.AddLinkText(CFM_COLOR, 0, kAskColour, text, L"发送文件", ASK_SEND_FILE, 1);
}

void CMsgViewAsks::ShowSendVoiceMailLink(const std::wstring& text)
{
    m_entries.CaretToEnd();
    m_entries.AddLinkText(CFM_COLOR, 0, kAskColour, text, L"发送语音邮件", ASK_SEND_VOICEMAIL, 1);
}

bool CMsgViewAsks::OnLinkClick(int code, std::uint32_t param, const std::wstring& linkText)
{
    // A code is the ask type times ten plus the link index: 312 splits into group 3, type 31 and
    // index 2. One digit for the index limits an ask to nine links. Only codes from 100 to 799 are
    // handled here; for others the false result tells the caller so.
    const int group = code / 100;
    if (group < 1 || group > 7)
        return false;
    const UINT type = static_cast<UINT>(code / 10);
    const int index = code % 10;
    switch (type) {
    case ASK_VIDEO_SENT:
        m_actions.CancelVideoCall();
        Close(type, 0);
        break;
    case ASK_AUDIO_SENT:
        m_actions.CancelAudioCall();
        Close(type, 0);
        break;
    case ASK_VIDEO_RECEIVED:
    case ASK_AUDIO_RECEIVED:
    case ASK_DESKTOP_RECEIVED:
    case ASK_WB_RECEIVED: {
        // Closed whatever the index: the answer is given once.
        Close(type, 0);
        // With none of the three flags set the type can only be ASK_WB_RECEIVED, the remaining
        // label of this case. Another type added to the labels would need a flag of its own, or it
        // would be answered as a whiteboard invitation.
        const bool video = type == ASK_VIDEO_RECEIVED;
        const bool audio = type == ASK_AUDIO_RECEIVED;
        const bool desktop = type == ASK_DESKTOP_RECEIVED;
        if (index == 1) {
            if (video)
                m_actions.AcceptVideoCall();
            else if (audio)
                m_actions.AcceptAudioCall();
            else if (desktop)
                m_actions.AcceptDesktop();
            else
                m_actions.AcceptWhiteboard();
        } else if (index == 2) {
            if (video)
                m_actions.RejectVideoCall();
            else if (audio)
                m_actions.RejectAudioCall();
            else if (desktop)
                m_actions.HangupDesktop(true);
            else
                m_actions.HangupWhiteboard(true);
        }
        break;
    }
    case ASK_FILE_SENT:
        // Each branch closes only the offer with this channel id, and an index without a meaning
        // leaves the offer open.
        if (index == 1) {
            m_actions.CancelFileOffer(param);
            Close(type, param);
        } else if (index == 2) {
            m_actions.SendFileToCabinet(param);
            Close(type, param);
        }
        break;
    case ASK_FILE_RECEIVED:
        if (index == 1) {
            m_actions.AcceptFile(param);
            Close(type, param);
        } else if (index == 2) {
            m_actions.RejectFile(param);
            Close(type, param);
        } else if (index == 3) {
            // A false result keeps the offer and its three links, so the user can still accept,
            // reject or try again.
            if (m_actions.AcceptFileAs(param))
                Close(type, param);
        }
        break;
    // This link and the three kinds after it are not closed, so they can be clicked repeatedly.
    case ASK_FILE_DONE:
        m_actions.OpenReceivedPath(linkText);
        break;
    case ASK_OFFLINE_FILE:
        m_actions.ShowUserFileMgr();
        break;
    case ASK_SEND_FILE:
        m_actions.SendOrgFile();
        break;
    case ASK_SEND_VOICEMAIL:
        m_actions.RecordVoiceMail();
        break;
    case ASK_DESKTOP_SENT:
        // Closed before the hangup, so that a ShowDesktopStopped reached during it finds no open
        // ask and only writes its line.
        Close(type, 0);
        m_actions.HangupDesktop(true);
        break;
    case ASK_WB_SENT:
        Close(type, 0);
        m_actions.HangupWhiteboard(true);
        break;
    default:
        break;
    }
    // Also true for a type in the handled range that no case matched: the code belongs here even
    // if nothing was done.
    return true;
}
