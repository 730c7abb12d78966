/*
 * Runs the file, data and office-file transfers between one user and one peer, with a session or
 * upload object for each. A local send or an incoming offer creates a session and stores it; later
 * packets and user answers find it again by channel id or name, act on it and remove it. Uploads
 * follow another path: server replies, matched by ANSI file name, hand over blocks or set flags,
 * and Refresh later announces and deletes what is done. Each collection has its own lock, and
 * several methods call others that take the same lock again, so the locks must admit a thread that
 * already holds them.
 */
#include "TransferControl.h"

#include <algorithm>

#include "PeerPacketRecords.h"
#include "PeerPacketWriter.h"
#include "SessionText.h"
#include "TransferNames.h"
#include "base/TextConv.h"

namespace {

// Replaces only the first %s, as plain text, so a percent sign in the argument is never read as a
// format. A pattern without the marker comes back unchanged.
std::wstring Format(const wchar_t* pattern, const std::wstring& a)
{
    std::wstring out(pattern);
    const auto at = out.find(L"%s");
    if (at != std::wstring::npos)
        out.replace(at, 2, a);
    return out;
}

std::wstring Format(const wchar_t* pattern, const std::wstring& a, const std::wstring& b)
{
    std::wstring out = Format(pattern, a);
    const auto at = out.find(L"%s");
    if (at != std::wstring::npos)
        out.replace(at, 2, b);
    return out;
}

// Closes and frees every session under the lock and clears the list last. Nothing is sent to the
// peer from here and no row is removed, which is why this serves the destructor and not a stop
// during normal running.
template <typename List>
void CloseAll(CCritSec& lock, List& list)
{
    CAutoLock hold(&lock);
    for (auto* session : list) {
        session->Close();
        delete session;
    }
    list.clear();
}

// The same for the data sessions, which sit in maps keyed by channel id, so the pointer is the
// entry's second part.
template <typename Map>
void CloseAllMapped(CCritSec& lock, Map& map)
{
    CAutoLock hold(&lock);
    for (auto& entry : map) {
        entry.second->Close();
        delete entry.second;
    }
    map.clear();
}

}  // namespace

// Host, view, loop and factory are kept as references and the destructor still works through them,
// so they must outlive the control. The peer's status is kept as a function because it changes
// while the window is open and is asked for at each send.
CTransferControl::CTransferControl(IDlgMsgNotify& host, ITransferView& view, IThreadLoop& loop, std::uint32_t selfId,
                                   std::uint32_t peerId, std::function<std::uint8_t()> peerStatus,
                                   IFileTransportFactory& factory)
    : m_host(host),
      m_view(view),
      m_loop(loop),
      m_factory(factory),
      m_selfId(selfId),
      m_peerId(peerId),
      m_peerStatus(std::move(peerStatus))
{
}

CTransferControl::~CTransferControl()
{
    // Uploads are stopped while all members are still alive, since stopping one can call back into
    // SendFileServerCommand and DropUploadRow.
    StopAllUploads();
    CloseAll(m_fileSendLock, m_fileSendSessions);
    CloseAll(m_fileRecvLock, m_fileRecvSessions);
    CloseAllMapped(m_dataSendLock, m_dataSendSessions);
    CloseAllMapped(m_dataRecvLock, m_dataRecvSessions);
}

// --- lookups ---

CFileSendSession* CTransferControl::FindSend(std::uint32_t channelId)
{
    // The lock covers only the search and is free again when the pointer is returned. The pointer
    // therefore holds only until the next Remove call; a caller that needs the name or path after
    // that has to take it first.
    CAutoLock lock(&m_fileSendLock);
    for (CFileSendSession* s : m_fileSendSessions)
        if (s->GetChannelID() == channelId)
            return s;
    return nullptr;
}

CFileRecvSession* CTransferControl::FindRecv(std::uint32_t channelId)
{
    CAutoLock lock(&m_fileRecvLock);
    for (CFileRecvSession* s : m_fileRecvSessions)
        if (s->GetChannelID() == channelId)
            return s;
    return nullptr;
}

CFileSendSession* CTransferControl::FindSendByName(const std::wstring& name)
{
    // Names identify one send at most, because SendFileDirect refuses a second session with a name
    // already listed.
    CAutoLock lock(&m_fileSendLock);
    for (CFileSendSession* s : m_fileSendSessions)
        if (s->GetName() == name)
            return s;
    return nullptr;
}

CFileRecvSession* CTransferControl::FindRecvByName(const std::wstring& name)
{
    // The name compared is the session's own, cleaned one; ReceiveFileOffer cleans an offered name
    // before it removes by it.
    CAutoLock lock(&m_fileRecvLock);
    for (CFileRecvSession* s : m_fileRecvSessions)
        if (s->GetFileName() == name)
            return s;
    return nullptr;
}

bool CTransferControl::HasTransfers()
{
    // Data transfers are left out: a rich message under way does not count as a transfer here.
    // This is the one place that holds three locks together, in the order send, receive, uploads.
    CAutoLock send(&m_fileSendLock);
    CAutoLock recv(&m_fileRecvLock);
    CAutoLock uploads(&m_uploadLock);
    return !m_fileSendSessions.empty() || !m_fileRecvSessions.empty() || !m_offlineUploads.empty();
}

std::size_t CTransferControl::UploadCount()
{
    // A finished or refused upload still counts until Refresh has taken it out.
    CAutoLock lock(&m_uploadLock);
    return m_offlineUploads.size();
}

// --- files to the peer ---

void CTransferControl::SendFileTo(const std::wstring& given)
{
    std::wstring path = given;
    if (path.empty() && !m_view.PickFileToSend(path))
        return;
    // The dialog can report success and still leave the path empty.
    if (path.empty())
        return;
    // Only status 0 is off line here: a peer who shows as off line (4) may
    // well be there and gets the file directly.
    if (!m_view.IsReceiversShown() && m_peerStatus() != 0)
        SendFileDirect(path);
    else
        m_view.SendOrgFile(path);
}

bool CTransferControl::SendFileDirect(const std::wstring& path)
{
    // The duplicate check goes by file name without the folder, so two files called a.txt from
    // different folders cannot be sent at the same time. The checks come before the session is
    // made, so a refusal leaves nothing to undo.
    const std::wstring name = FileNameOfPath(path);
    if (FindSendByName(name))
        return false;
    if (IsTooLargeToSend(path)) {
        m_view.ShowSystemText(TooLargeToSendText(name));
        return false;
    }
    auto* session = new CFileSendSession(*this, m_loop, m_factory);
    if (!session->Create(m_peerId, path)) {
        session->Close();
        delete session;
        return false;
    }
    {
        // Only a session whose Create succeeded gets into the list, so whatever FindSend returns
        // has been set up.
        CAutoLock lock(&m_fileSendLock);
        m_fileSendSessions.push_back(session);
    }
    m_view.Asks().ShowFileOfferSent(session->GetName(), session->GetSize(), session->GetChannelID());
    return true;
}

void CTransferControl::OfferFile(std::uint32_t channelId, const std::string& name, std::uint32_t length)
{
    CCmdPacket packet;
    WriteFileOffer(packet, channelId, name, length);
    m_host.SendFileOffer(m_peerId, packet);
}

void CTransferControl::OnFileOffer(CCmdPacket& packet)
{
    const tagFileOffer offer = ReadFileOffer(packet);
    // An offer without its channel or a name has nothing to answer.
    if (offer.filechannelid == 0 || offer.filename.empty())
        return;
    ReceiveFileOffer(offer.filechannelid, offer.filename, offer.filelength);
}

void CTransferControl::ReceiveFileOffer(std::uint32_t channelId, const std::string& name, std::uint32_t length)
{
    // A second offer of the same name replaces the first without a word to
    // the peer.
    RemoveFileRecvByName(SanitizeOfferedName(PA2W(name)));
    // Nothing is sent back at this point: the session waits in the list until AcceptFile,
    // AcceptFileAs or RejectFile answers by channel id. If Create fails, the offer is dropped and
    // neither the user nor the peer hears of it.
    auto* session = new CFileRecvSession(*this, m_loop, channelId, m_factory);
    if (!session->Create(m_peerId, name, length)) {
        session->Close();
        delete session;
        return;
    }
    {
        CAutoLock lock(&m_fileRecvLock);
        m_fileRecvSessions.push_back(session);
    }
    m_view.Asks().ShowFileOfferReceived(session->GetFileName(), length, channelId);
    m_view.PlaySystemSound();
}

void CTransferControl::AcceptFile(std::uint32_t channelId)
{
    CFileRecvSession* session = FindRecv(channelId);
    if (!session)
        return;
    std::wstring folder = m_host.GetReceiveFileFolder();
    // The file name is appended directly, so a separator is added where it is missing: "D:/in"
    // becomes "D:/in/", while "D:/in/" and "D:\in\" stay as they are. An empty folder stays empty,
    // because a lone slash would point to the root.
    if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\')
        folder += L'/';
    const std::wstring name = MakeUniqueFileName(folder, session->GetFileName());
    // The path has to be set before the accept goes out, since the peer may begin as soon as it
    // reads the accept.
    session->SetSavePath(folder + name);
    CCmdPacket packet;
    WriteFileAccept(packet, channelId);
    m_host.SendFileAccept(m_peerId, packet);
}

bool CTransferControl::AcceptFileAs(std::uint32_t channelId)
{
    // Each false return leaves things as they were: no packet is sent, and an offer that still
    // exists stays listed, so the user can answer it later.
    CFileRecvSession* session = FindRecv(channelId);
    if (!session)
        return false;
    std::wstring path;
    bool replace = false;
    if (!m_view.PickSavePath(session->GetFileName(), path, replace) || path.empty())
        return false;
    // The dialog may have run a while: the offer may be gone meanwhile.
    session = FindRecv(channelId);
    if (!session)
        return false;
    session->SetSavePath(path, replace);
    CCmdPacket packet;
    WriteFileAccept(packet, channelId);
    m_host.SendFileAccept(m_peerId, packet);
    return true;
}

void CTransferControl::RejectFile(std::uint32_t channelId)
{
    // An offer that is already gone gets no answer, so a late click sends no second packet for the
    // same channel.
    if (!FindRecv(channelId))
        return;
    CCmdPacket packet;
    WriteFileReject(packet, channelId);
    m_host.SendFileReject(m_peerId, packet);
    RemoveFileRecvById(channelId);
}

void CTransferControl::OnFileAccept(CCmdPacket& packet)
{
    // Only the view is told. The session is left alone here, and its row appears later, with
    // OnFileStart.
    const std::uint32_t id = ReadFileChannelId(packet);
    if (CFileSendSession* session = FindSend(id))
        m_view.Asks().ShowFileAccepted(session->GetName(), id);
}

void CTransferControl::OnFileReject(CCmdPacket& packet)
{
    const std::uint32_t id = ReadFileChannelId(packet);
    CFileSendSession* session = FindSend(id);
    if (!session)
        return;
    // The name is read from the session, so the message has to come before the removal that
    // deletes it.
    m_view.Asks().ShowFileRejected(session->GetName(), id);
    RemoveFileSendById(id);
}

void CTransferControl::SendStop(std::uint32_t channelId)
{
    // Serves both directions: the packet carries only the channel id, and the other side's
    // OnFileStop works out whether that was its send or its receive.
    CCmdPacket packet;
    WriteFileStop(packet, channelId);
    m_host.SendFileStop(m_peerId, packet);
}

void CTransferControl::CancelFileOffer(std::uint32_t channelId)
{
    // Only a send that is still listed is cancelled; after a reject, a stop or a finished transfer
    // this does nothing.
    if (!FindSend(channelId))
        return;
    SendStop(channelId);
    m_view.Asks().ShowFileCancelled();
    RemoveFileSendById(channelId);
}

void CTransferControl::SendFileToCabinet(std::uint32_t channelId)
{
    CFileSendSession* session = FindSend(channelId);
    if (!session)
        return;
    SendStop(channelId);
    // The path is copied because RemoveFileSendById deletes the session that holds it. The stop
    // goes out first, so the peer is told that the direct offer has ended before the office-file
    // send starts.
    const std::wstring path = session->GetPath();
    RemoveFileSendById(channelId);
    m_view.SendOrgFile(path);
}

void CTransferControl::CancelFileSendByName(const std::wstring& name)
{
    if (CFileSendSession* session = FindSendByName(name)) {
        SendStop(session->GetChannelID());
        RemoveFileSendByName(name);
    }
    // A row shows only a file name, so the same name may also belong to an upload. That one is
    // merely flagged; Refresh removes and deletes it on its next run.
    CAutoLock lock(&m_uploadLock);
    auto it = m_offlineUploads.find(PW2A(name));
    if (it != m_offlineUploads.end())
        it->second->SetStopped();
}

void CTransferControl::CancelFileRecvByName(const std::wstring& name)
{
    if (CFileRecvSession* session = FindRecvByName(name)) {
        SendStop(session->GetChannelID());
        RemoveFileRecvByName(name);
    }
}

void CTransferControl::OnFileStop(CCmdPacket& packet)
{
    const std::uint32_t id = ReadFileChannelId(packet);
    // Sends are searched before receives, and at most one session is removed per packet. An
    // unknown id, for instance from a stop that crossed ours, is ignored.
    if (CFileSendSession* session = FindSend(id)) {
        m_view.Asks().ShowFileStopped(session->GetName(), id);
        RemoveFileSendById(id);
    } else if (CFileRecvSession* recv = FindRecv(id)) {
        m_view.Asks().ShowFileStopped(recv->GetFileName(), id);
        RemoveFileRecvById(id);
    }
}

void CTransferControl::StopAllFileTransfers()
{
    {
        // The lock is kept for the whole loop while the cancel and remove calls take it again. The
        // front element is read afresh on each pass because the one before it has been deleted.
        CAutoLock lock(&m_fileSendLock);
        while (!m_fileSendSessions.empty()) {
            // The size tells whether the cancel by name worked: with two sessions, before is 2 and
            // a normal cancel leaves 1. If it is still 2, the front session is removed by its
            // channel id, so each pass shortens the list.
            const std::size_t before = m_fileSendSessions.size();
            CancelFileSendByName(m_fileSendSessions.front()->GetName());
            if (m_fileSendSessions.size() == before)  // never spin on a session that stays
                RemoveFileSendById(m_fileSendSessions.front()->GetChannelID());
        }
    }
    CAutoLock lock(&m_fileRecvLock);
    while (!m_fileRecvSessions.empty()) {
        const std::size_t before = m_fileRecvSessions.size();
        CancelFileRecvByName(m_fileRecvSessions.front()->GetFileName());
        if (m_fileRecvSessions.size() == before)
            RemoveFileRecvById(m_fileRecvSessions.front()->GetChannelID());
    }
}

void CTransferControl::OnFileStarted(std::uint32_t channelId)
{
    CFileRecvSession* session = FindRecv(channelId);
    if (!session)
        return;
    // The receiving side adds its row when the data starts, not when the offer is shown. The
    // file_start packet then makes the sender add its own row in OnFileStart.
    m_view.AddRow(false, channelId, session->GetFileName(), session->GetLength());
    CCmdPacket packet;
    WriteFileStart(packet, channelId);
    m_host.SendPeerPacket(m_peerId, packet);
}

void CTransferControl::OnFileReceived(std::uint32_t channelId, int result)
{
    // Result 0 means success. On either outcome the session is deleted before this returns, so a
    // session that calls it must not touch its own members afterwards.
    CFileRecvSession* session = FindRecv(channelId);
    if (!session)
        return;
    if (result != 0) {
        // Stopped on both sides; the session said why.
        CancelFileRecvByName(session->GetFileName());
        return;
    }
    CCmdPacket packet;
    WriteFileOk(packet, channelId);
    m_host.SendPeerPacket(m_peerId, packet);
    // The save path comes from the session, so it is shown before the removal.
    m_view.Asks().ShowFileReceived(session->GetSavePath());
    RemoveFileRecvById(channelId);
}

void CTransferControl::OnFileAck(std::uint32_t channelId)
{
    // Acks belong to the sending side and relay answers to the receiving side, so this looks only
    // among sends and OnFileSdp only among receives. A late ack for a removed session does
    // nothing.
    if (CFileSendSession* session = FindSend(channelId))
        session->OnAck();
}

void CTransferControl::OnFileSdp(const tagChannelSdp& sdp)
{
    // The session follows only a relay the host handed out.
    if (CFileRecvSession* session = FindRecv(sdp.channelid))
        session->OnSdp(sdp.mcu);
}

void CTransferControl::OnFileOk(std::uint32_t channelId)
{
    CFileSendSession* session = FindSend(channelId);
    if (!session)
        return;
    // file_ok is the receiver's word that the file arrived. Only then does the sender report
    // success and let go of the session.
    m_view.Asks().ShowFileSent(session->GetName());
    RemoveFileSendById(channelId);
}

void CTransferControl::OnFileStart(std::uint32_t channelId)
{
    if (CFileSendSession* session = FindSend(channelId))
        m_view.AddRow(true, channelId, session->GetName(), session->GetSize());
}

void CTransferControl::RemoveFileSendById(std::uint32_t channelId)
{
    CAutoLock lock(&m_fileSendLock);
    auto it = std::find_if(m_fileSendSessions.begin(), m_fileSendSessions.end(),
                           [&](CFileSendSession* s) { return s->GetChannelID() == channelId; });
    if (it == m_fileSendSessions.end())
        return;
    CFileSendSession* session = *it;
    // The session leaves the list before Close, so a lookup made while it shuts down can no longer
    // find it.
    m_fileSendSessions.erase(it);
    session->Close();
    delete session;
    // An offer that was refused or cancelled before it started never had a row, so the view must
    // accept a key it does not know.
    m_view.RemoveRow(channelId);
}

void CTransferControl::RemoveFileSendByName(const std::wstring& name)
{
    CAutoLock lock(&m_fileSendLock);
    auto it = std::find_if(m_fileSendSessions.begin(), m_fileSendSessions.end(),
                           [&](CFileSendSession* s) { return s->GetName() == name; });
    if (it == m_fileSendSessions.end())
        return;
    CFileSendSession* session = *it;
    m_fileSendSessions.erase(it);
    // The row goes first here because its key is read from the session, which is deleted two steps
    // later.
    m_view.RemoveRow(session->GetChannelID());
    session->Close();
    delete session;
}

void CTransferControl::RemoveFileRecvById(std::uint32_t channelId)
{
    CAutoLock lock(&m_fileRecvLock);
    auto it = std::find_if(m_fileRecvSessions.begin(), m_fileRecvSessions.end(),
                           [&](CFileRecvSession* s) { return s->GetChannelID() == channelId; });
    if (it == m_fileRecvSessions.end())
        return;
    CFileRecvSession* session = *it;
    m_fileRecvSessions.erase(it);
    session->Close();
    delete session;
    m_view.RemoveRow(channelId);
}

void CTransferControl::RemoveFileRecvByName(const std::wstring& name)
{
    CAutoLock lock(&m_fileRecvLock);
    auto it = std::find_if(m_fileRecvSessions.begin(), m_fileRecvSessions.end(),
                           [&](CFileRecvSession* s) { return s->GetFileName() == name; });
    if (it == m_fileRecvSessions.end())
        return;
    CFileRecvSession* session = *it;
    m_fileRecvSessions.erase(it);
    m_view.RemoveRow(session->GetChannelID());
    session->Close();
    delete session;
}

// --- data transfers ---

void CTransferControl::SendRichMessage(const std::vector<std::uint8_t>& blob)
{
    if (blob.empty())
        return;
    // Data sessions have no name and no row; the channel id, read after Create has succeeded, is
    // their only key.
    auto* session = new CDataSendSession(*this, m_loop, m_factory);
    if (!session->Create(m_peerId, blob.data(), static_cast<std::uint32_t>(blob.size()))) {
        session->Close();
        delete session;
        return;
    }
    CAutoLock lock(&m_dataSendLock);
    m_dataSendSessions[session->GetChannelID()] = session;
}

void CTransferControl::OfferData(std::uint32_t channelId, std::uint32_t length)
{
    CCmdPacket packet;
    WriteDataOffer(packet, channelId, length);
    m_host.SendDataOffer(m_peerId, packet);
}

void CTransferControl::OnDataOffer(CCmdPacket& packet)
{
    const tagDataOffer offer = ReadDataOffer(packet);
    // Channel 0 is not a usable key and is ignored without an answer. A length of 0 is passed on,
    // so that ReceiveData can refuse it and tell the sender.
    if (offer.datachannelid == 0)
        return;
    ReceiveData(offer.datachannelid, offer.datalength);
}

void CTransferControl::ReceiveData(std::uint32_t channelId, std::uint32_t length)
{
    {
        // A repeated offer for a channel already in use is ignored and the running session stays,
        // unlike a file offer, where the newer one replaces the older.
        CAutoLock lock(&m_dataRecvLock);
        if (m_dataRecvSessions.count(channelId))
            return;
    }
    auto* session = new CDataRecvSession(*this, m_loop, channelId, m_factory);
    if (!session->Create(m_peerId, length)) {
        session->Close();
        delete session;
        // An empty or oversized offer is refused, so the sender lets go.
        CCmdPacket packet;
        WriteDataStop(packet, channelId);
        m_host.SendDataStop(m_peerId, packet);
        return;
    }
    {
        CAutoLock lock(&m_dataRecvLock);
        m_dataRecvSessions[channelId] = session;
    }
    // Data is fetched without asking the user. The session is started only after it is in the map,
    // since OnDataReceived looks it up there and would drop a result it could not match.
    session->Start();
}

void CTransferControl::OnDataReceived(std::uint32_t channelId, int result)
{
    CDataRecvSession* session = nullptr;
    {
        // The lock is held for the lookup only, so it is not kept while the packet goes out and
        // the view shows the message.
        CAutoLock lock(&m_dataRecvLock);
        auto it = m_dataRecvSessions.find(channelId);
        if (it == m_dataRecvSessions.end())
            return;
        session = it->second;
    }
    CCmdPacket packet;
    if (result != 0) {
        WriteDataStop(packet, channelId);
        m_host.SendDataStop(m_peerId, packet);
    } else {
        WriteDataOk(packet, channelId);
        m_host.SendPeerPacket(m_peerId, packet);
        m_view.ShowRichMessage(reinterpret_cast<const std::uint8_t*>(session->GetBuffer()), session->GetLength());
    }
    // The buffer given to ShowRichMessage belongs to the session, so removal has to come last. It
    // follows both outcomes, success and failure.
    RemoveDataRecv(channelId);
}

void CTransferControl::OnDataStop(CCmdPacket& packet)
{
    const std::uint32_t id = ReadDataChannelId(packet);
    bool sending = false;
    {
        CAutoLock lock(&m_dataSendLock);
        // Only the answer is taken under the lock; the Remove methods lock for themselves and do
        // nothing when the id is unknown.
        sending = m_dataSendSessions.count(id) != 0;
    }
    if (sending)
        RemoveDataSend(id);
    else
        RemoveDataRecv(id);
}

void CTransferControl::OnDataAck(std::uint32_t channelId)
{
    // The session is called with the lock held, so it cannot be removed from the map and deleted
    // during the call.
    CAutoLock lock(&m_dataSendLock);
    auto it = m_dataSendSessions.find(channelId);
    if (it != m_dataSendSessions.end())
        it->second->OnAck();
}

void CTransferControl::OnDataSdp(const tagChannelSdp& sdp)
{
    // As for files, the session checks the relay.
    CAutoLock lock(&m_dataRecvLock);
    auto it = m_dataRecvSessions.find(sdp.channelid);
    if (it != m_dataRecvSessions.end())
        it->second->OnSdp(sdp.mcu);
}

void CTransferControl::OnDataOk(std::uint32_t channelId)
{
    RemoveDataSend(channelId);
}

void CTransferControl::StopAllDataTransfers()
{
    // Generic because the two maps hold different session types. Each pass takes one entry out
    // before anything else happens, so the loop ends even if a send or a Close fails.
    auto stopAll = [this](CCritSec& lock, auto& map) {
        CAutoLock hold(&lock);
        while (!map.empty()) {
            auto it = map.begin();
            const std::uint32_t id = it->first;
            auto* session = it->second;
            map.erase(it);
            CCmdPacket packet;
            WriteDataStop(packet, id);
            m_host.SendDataStop(m_peerId, packet);
            session->Close();
            delete session;
        }
    };
    stopAll(m_dataSendLock, m_dataSendSessions);
    stopAll(m_dataRecvLock, m_dataRecvSessions);
}

void CTransferControl::RemoveDataSend(std::uint32_t channelId)
{
    CAutoLock lock(&m_dataSendLock);
    auto it = m_dataSendSessions.find(channelId);
    if (it == m_dataSendSessions.end())
        return;
    CDataSendSession* session = it->second;
    m_dataSendSessions.erase(it);
    session->Close();
    delete session;
}

void CTransferControl::RemoveDataRecv(std::uint32_t channelId)
{
    CAutoLock lock(&m_dataRecvLock);
    auto it = m_dataRecvSessions.find(channelId);
    if (it == m_dataRecvSessions.end())
        return;
    CDataRecvSession* session = it->second;
    m_dataRecvSessions.erase(it);
    session->Close();
    delete session;
}

// --- offline files ---

void CTransferControl::SendOfficeFile(const std::wstring& path, const std::string& note, bool voiceMail,
                                      std::uint8_t importance)
{
    // Whether this is a group send is decided now, by the open receivers pane, and kept in the
    // upload. The receivers themselves are read only in Announce, when the upload has finished.
    SendOfficeFileTo(m_view.IsReceiversShown(), path, note, voiceMail, importance);
}

void CTransferControl::SendOfficeFileTo(bool group, const std::wstring& path, const std::string& note, bool voiceMail,
                                        std::uint8_t importance)
{
    const std::wstring wideName = FileNameOfPath(path);
    const std::string name = PW2A(wideName);
    {
        CAutoLock lock(&m_uploadLock);
        // One upload per file name: the server's replies carry only the name, so two uploads
        // called a.txt could not be told apart. The second is dropped without a message.
        if (m_offlineUploads.count(name))
            return;
    }
    if (IsTooLargeToSend(path)) {
        m_view.ShowSystemText(TooLargeToSendText(wideName));
        return;
    }
    auto* upload = new COfflineFileUpload(*this, group ? 1 : 0, note, voiceMail, importance);
    if (!upload->Open(path)) {
        // The upload is not in the map yet. EndUpload copes with that, as erasing an absent key
        // changes nothing.
        EndUpload(upload);
        return;
    }
    std::uint32_t key = 0;
    {
        CAutoLock lock(&m_uploadLock);
        // Listed before the request is sent, because the reply may arrive on another thread at
        // once and OnFileServerReply ignores names it cannot find.
        m_offlineUploads[name] = upload;
        key = UploadKey(*upload);
    }
    CCmdPacket request;
    request.SetCmd("UPLOAD_REQ");
    request.PutAttrib("filename", name);
    request.PutAttribUL("filelength", upload->GetSize());
    request.PutAttribUL("userid", m_selfId);
    request.PutAttribUL("dstid", m_peerId);
    SendFileServerCommand(request);
    m_view.AddRow(true, key, upload->GetName(), upload->GetSize());
    const wchar_t* text = group ? L"群送办公文件\"%s(%s)\"。\n—\n"
                                : L"对方不在位，办公文件将发送到对方办公文件柜，发送办公文件\"%s(%s)\"。\n—\n";
    m_view.ShowSystemText(Format(text, path, SizeToText(upload->GetSize())));
}

std::uint32_t CTransferControl::UploadKey(const COfflineFileUpload& upload)
{
    CAutoLock lock(&m_uploadLock);
    // The first call for an upload gives it the next number and later calls return the same one:
    // the first upload gets 0xF0000000, the second 0xF0000001. That leaves 268,435,456 keys before
    // the counter wraps.
    auto it = m_uploadKeys.find(&upload);
    if (it != m_uploadKeys.end())
        return it->second;
    return m_uploadKeys[&upload] = m_nextUploadKey++;
}

void CTransferControl::EndUpload(COfflineFileUpload* upload)
{
    // The caller must have taken the upload out of m_offlineUploads already, or a server reply
    // could reach a deleted object.
    upload->Stop();
    CAutoLock lock(&m_uploadLock);
    // Erased after Stop, because DropUploadRow asks for the key during it and a missing key would
    // be numbered anew, leaving the old row in place. It must still be erased before the delete:
    // the map goes by address, and a later upload may be given the same one.
    m_uploadKeys.erase(upload);
    delete upload;
}

void CTransferControl::SendFileServerCommand(CCmdPacket& packet)
{
    // Sets the addressing for every file server command, so callers fill in only the command and
    // its attributes. Sender and receiver are both the user's own id.
    packet.SetVud("VUD_FS_IM");
    packet.SetFromUID(m_selfId);
    packet.SetToUID(m_selfId);
    m_host.SendServerCommand(packet);
}

void CTransferControl::DropUploadRow(COfflineFileUpload& upload)
{
    m_view.RemoveRow(UploadKey(upload));
}

void CTransferControl::OnFileServerReply(CCmdPacket& packet)
{
    const std::string cmd = packet.GetCmd();
    // Held from the lookup until the flag is set or the block handed over,
    // so that the refresh timer cannot drop the upload in between.
    CAutoLock lock(&m_uploadLock);
    auto it = m_offlineUploads.find(packet.GetAttrib("filename"));
    if (it == m_offlineUploads.end())
        return;
    COfflineFileUpload* upload = it->second;
    // An UPLOAD_REQ coming back from the server means it refused the request. The upload is only
    // flagged here, and Refresh drops it without announcing it.
    if (cmd == "UPLOAD_REQ") {
        upload->SetStopped();
    } else if (cmd == "UPLOAD_DATA") {
        std::uint32_t len = 0;
        const char* data = packet.GetAttribDT(len);
        if (data && len > 0)
            upload->OnServerRequest(data, static_cast<int>(len));
    } else if (cmd == "UPLOAD_OVER") {
        // This may not be the user-interface thread, so the view is not touched and nothing is
        // deleted. The flag is set first, then Refresh is requested on the loop, where the
        // announcement is made.
        upload->SetFinished();
        m_announce.Request();
    }
}

void CTransferControl::OnOfflineFileNotice(CCmdPacket& packet, const std::wstring& peerName)
{
    const std::uint32_t time = packet.GetAttribUL("time");
    const std::wstring name = PA2W(packet.GetAttrib("filename"));
    const std::uint32_t size = packet.GetAttribUL("filesize");
    const std::wstring depart = PA2W(packet.GetAttrib("depart"));
    const std::wstring note = PA2W(packet.GetAttrib("msg"));
    m_view.Asks().ShowOfflineFileNotice(depart, peerName, time, name, size, note);
}

void CTransferControl::Announce(COfflineFileUpload& upload)
{
    const bool group = upload.GetKind() != 0;
    // A group announcement is addressed to user 0 and names its receivers in the attributes; a
    // single one goes straight to the peer.
    CCmdPacket packet("VUD_IM", group ? "ADD_GROUP_FILE" : "ADD_OFFLINE_FILE", m_selfId, group ? 0 : m_peerId);
    packet.PutAttrib("filename", upload.GetFileNameAnsi());
    packet.PutAttribUL("filesize", upload.GetSize());
    packet.PutAttrib("msg", upload.GetDisplayName());
    packet.PutAttribUC("flag", upload.GetFlag2());
    if (group) {
        // The peer is added last. With extra receivers 7 and 9 and peer 5, membercount is 3 and
        // memberid0 to memberid2 are 7, 9 and 5.
        std::vector<std::uint32_t> receivers = m_view.ReceiverIds();
        receivers.push_back(m_peerId);
        packet.PutAttribUL("membercount", static_cast<std::uint32_t>(receivers.size()));
        for (std::size_t i = 0; i < receivers.size(); ++i)
            packet.PutAttribUL("memberid" + std::to_string(i), receivers[i]);
    }
    m_host.SendServerCommand(packet);
    const bool voiceMail = upload.GetFlag1();
    const wchar_t* text = nullptr;
    if (group)
        text = voiceMail ? L"语音邮件\"%s\"已经传送到对方办公文件柜，当前接收列表里所有用户上线后会提示接收该邮件，"
                           L"并在办公文件柜中保存。\n是否继续给该用户发送语音邮件？\n—\n"
                         : L"文件\"%s\"已经传送到对方办公文件柜，当前接收列表里所有用户上线后会提示接收该文件，"
                           L"并在办公文件柜中保存。\n是否继续给该用户发送文件？\n—\n";
    else
        text = voiceMail ? L"语音邮件\"%s\"已经传送到对方办公文件柜，对方用户上线后会提示接收该邮件，"
                           L"并在办公文件柜中保存。\n是否继续给该用户发送语音邮件？\n—\n"
                         : L"文件\"%s\"已经传送到对方办公文件柜，对方用户上线后会提示接收该文件，"
                           L"并在办公文件柜中保存。\n是否继续给该用户发送文件？\n—\n";
    const std::wstring shown = Format(text, upload.GetName());
    if (voiceMail)
        m_view.Asks().ShowSendVoiceMailLink(shown);
    else
        m_view.Asks().ShowSendFileLink(shown);
}

void CTransferControl::StopAllUploads()
{
    CAutoLock lock(&m_uploadLock);
    while (!m_offlineUploads.empty()) {
        COfflineFileUpload* upload = m_offlineUploads.begin()->second;
        // Taken out of the map before EndUpload deletes it, as EndUpload requires; the pointer was
        // saved for that reason.
        m_offlineUploads.erase(m_offlineUploads.begin());
        EndUpload(upload);
    }
}

// --- the timer and the peer's leaving ---

void CTransferControl::Refresh()
{
    {
        // Each list is locked in its own block, so the send and receive locks are free again
        // before the uploads are handled. Offers still waiting for an answer are reported too,
        // although they have no row yet.
        CAutoLock lock(&m_fileRecvLock);
        for (CFileRecvSession* s : m_fileRecvSessions)
            m_view.UpdateRow(s->GetChannelID(), s->GetReceived(), s->GetRate());
    }
    {
        CAutoLock lock(&m_fileSendLock);
        for (CFileSendSession* s : m_fileSendSessions)
            m_view.UpdateRow(s->GetChannelID(), s->GetSent(), s->GetRate());
    }
    CAutoLock lock(&m_uploadLock);
    for (auto it = m_offlineUploads.begin(); it != m_offlineUploads.end();) {
        COfflineFileUpload* upload = it->second;
        // Read once, so that the test and the announcement below cannot disagree. Finished
        // outweighs stopped: an upload with both flags is still announced.
        const bool finished = upload->IsFinished();
        if (!finished && !upload->IsStopped()) {
            m_view.UpdateRow(UploadKey(*upload), upload->GetSent(), upload->GetRate());
            ++it;
            continue;
        }
        // A refused or stopped upload goes without a word.
        if (finished)
            Announce(*upload);
        // Announce needs the living upload and so comes before this. erase returns the next entry,
        // which keeps the loop valid while entries are dropped.
        it = m_offlineUploads.erase(it);
        EndUpload(upload);
    }
}

void CTransferControl::OnPeerOffline()
{
    // StopAllUploads is not called, because office files go to the file server and do not need the
    // peer to be there.
    StopAllFileTransfers();
    StopAllDataTransfers();
}
