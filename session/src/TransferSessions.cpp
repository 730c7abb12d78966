/*
 * Runs both ends of a peer transfer, for files and for memory blocks, and the sending of an
 * offline file to the server. A receiver's Start opens its transport or asks the sender for a
 * relay with an ack; the sender's OnAck connects or repeats its sdp, and OnSdp hands that relay to
 * the receiver. Once connected, the receiver requests blocks and the sender answers them.
 * Transport callbacks reach the owner through lambdas posted on m_token. Each Close cancels that
 * token first, then stops the transport, and releases the file or buffer last.
 */
#include "TransferSessions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "PeerPacketWriter.h"
#include "SessionFiles.h"
#include "TransferNames.h"
#include "base/TextConv.h"
#include "trace/TraceStream.h"

namespace {

constexpr std::uint32_t kTimerMs = 1000;

std::wstring WithSlash(std::wstring folder)
{
    // An empty folder stays empty, so a name appended to it remains relative instead of landing in
    // the root.
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    return folder;
}

std::wstring SystemError(int error)
{
    return PA2W(std::generic_category().message(error));
}

// The cache file to the save path: a rename, else (another file system) a
// copy and the removal of the cache file. 0, or the errno that stopped it.
int MoveFile(const std::wstring& from, const std::wstring& to)
{
    const std::string a = WCS2FSPath(from), b = WCS2FSPath(to);
    if (std::rename(a.c_str(), b.c_str()) == 0)
        return 0;
    // EXDEV means that the two paths are on different file systems, which rename cannot cross.
    // With any other error a copy is not tried.
    if (errno != EXDEV)
        return errno;
    std::error_code ec;
    std::filesystem::copy_file(a, b, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        std::filesystem::remove(b, ec);
        return ec.value() ? ec.value() : EIO;
    }
    // The result of this removal is ignored: the target is already complete, and a leftover cache
    // file must not turn success into failure.
    std::filesystem::remove(a, ec);
    return 0;
}

}  // namespace

std::wstring FileRecvConnectedText(bool direct, bool tcp, std::uint32_t ip)
{
    // An address of 0 counts as a direct connection whatever the other two arguments say, so no
    // relay is named.
    if (ip == 0 || direct)
        return L"连接上对方的文件通道";
    return std::wstring(tcp ? L"TCP中转" : L"UDP中转") + L"连接上对方的文件通道";
}

std::wstring FileSendConnectedText(bool tcp)
{
    return std::wstring(L"通过") + (tcp ? L"TCP-MCU" : L"UDP-MCU") + L"方式连接上对方的文件通道";
}

std::wstring FileRecvFailedText(const std::wstring& name, const std::wstring& reason)
{
    return L"接收文件\"" + name + L"\"失败：" + reason + L"\n—\n";
}

// --- CFileSendSession ---

CFileSendSession::CFileSendSession(ITransferOwner& owner, IThreadLoop& loop, IFileTransportFactory& factory)
    : CFileChannel(0), CHostFileChannelSender(owner.GetHost(), factory), m_owner(owner), m_token(loop)
{
}

CFileSendSession::~CFileSendSession()
{
    Close();
}

bool CFileSendSession::Create(std::uint32_t peerUid, const std::wstring& path)
{
    // The file is opened first, so a path that cannot be read never registers a channel.
    if (!CSendFileReader::Open(path) || !CFileChannel::Connect())
        return false;
    m_path = path;
    // Stored before the offer goes out, because the ack that answers the offer leads to SendSdp,
    // which addresses this peer.
    m_peerUid = peerUid;
    m_owner.OfferFile(GetFileChannelID(), PW2A(GetName()), GetSize());
    m_timerId = m_token.SetTimer(kTimerMs, [this] { OnTimer(); });
    return true;
}

void CFileSendSession::OnTimer()
{
    CFileChannelSender::CheckReconnect();
}

void CFileSendSession::OnAck()
{
    // The first ack only starts the connection; the sdp follows from OnFileSenderConnected. A
    // later ack finds the connection up and gets the relay again, unless there is none to name.
    if (!CFileChannelSender::IsConnected()) {
        CFileChannelSender::Connect();
        return;
    }
    if (!IsEmptyMCU(GetMCU()))
        SendSdp();
}

void CFileSendSession::SendSdp()
{
    CCmdPacket packet;
    WriteFileSdp(packet, GetFileChannelID(), GetMCU());
    m_owner.GetHost().SendPeerPacket(m_peerUid, packet);
}

void CFileSendSession::OnFileSenderConnected(std::uint32_t ip)
{
    CFileChannelSender::OnFileSenderConnected(ip);
    // This notice comes on a transport thread, while the owner may be called on the window's
    // thread only. IsUseTcp is read when the lambda runs, not when it is posted.
    m_token.Post([this] {
        SendSdp();
        m_owner.ShowSystemText(FileSendConnectedText(IsUseTcp()));
    });
}

void CFileSendSession::OnComplete()
{
    // Puts the counter at the full size, whatever position OnProgress stored last.
    m_sent = GetSize();
}

void CFileSendSession::SendBlock(const void* data, int len)
{
    OnFileChannelData(data, len);
    m_rate.Add(static_cast<std::uint32_t>(len));
}

void CFileSendSession::Close()
{
    // The timer and the posted lambdas capture this, so they are cancelled before anything is torn
    // down. The reader closes last because transport threads read from it while answering
    // requests. The destructor calls Close again, so a second call has to be harmless.
    m_token.Cancel();
    m_timerId = 0;
    CFileChannelSender::Disconnect();
    CFileChannel::ReleaseConnections();
    CSendFileReader::Close();
}

// --- CFileRecvSession ---

CFileRecvSession::CFileRecvSession(ITransferOwner& owner, IThreadLoop& loop, std::uint32_t channelId,
                                   IFileTransportFactory& factory)
    : CFileChannel(channelId), CHostFileChannelTransfer(owner.GetHost(), factory), m_owner(owner), m_token(loop)
{
}

CFileRecvSession::~CFileRecvSession()
{
    Close();
}

bool CFileRecvSession::Create(std::uint32_t peerUid, const std::string& offeredName, std::uint32_t length)
{
    if (!CFileChannel::Connect())
        return false;
    m_peerUid = peerUid;
    m_length = length;
    // The peer chooses this name and OnConnected appends it to the cache folder, so it is
    // sanitised before it is kept.
    m_fileName = SanitizeOfferedName(PA2W(offeredName));
    m_timerId = m_token.SetTimer(kTimerMs, [this] { OnTimer(); });
    return true;
}

void CFileRecvSession::SetSavePath(const std::wstring& path, bool replaceConfirmed)
{
    {
        // The lock is needed because Move replaces the path from its own thread.
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_savePath = path;
    }
    m_replaceConfirmed = replaceConfirmed;
    Start();
}

std::wstring CFileRecvSession::GetSavePath()
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return m_savePath;
}

void CFileRecvSession::Start()
{
    // When Open returns false, the sender is asked for its relay, and the transfer goes on from
    // OnSdp.
    if (!CFileChannelTransfer::Open(GetFileChannelID(), m_peerUid))
        RequestSenderMCU();
}

void CFileRecvSession::OnSdp(const tagMCU_ITEM& mcu)
{
    // A relay the server did not announce to this client is not followed.
    if (!IsAnnouncedRelay(m_owner.GetHost(), mcu))
        return;
    // With the file already open, a false from SetSenderMCU leads to a repeated request right
    // here. Before that there is nothing to ask for, and OnConnected makes the first request.
    if (!CFileChannelTransfer::SetSenderMCU(mcu) && CRecvFileWriter::IsOpen())
        RequestNext();
}

void CFileRecvSession::RequestSenderMCU()
{
    CCmdPacket packet;
    WriteFileAck(packet, GetFileChannelID());
    m_owner.GetHost().SendPeerPacket(m_peerUid, packet);
}

void CFileRecvSession::OnTimer()
{
    CFileChannelTransfer::CheckReconnect();
}

void CFileRecvSession::OnFileReceiverConnected(std::uint32_t ip)
{
    CFileChannelTransfer::OnFileReceiverConnected(ip);
    m_token.Post([this, ip] { OnConnected(ip); });
}

void CFileRecvSession::OnConnected(std::uint32_t ip)
{
    // A posted notice can run after the transfer has ended. The joinable check covers the time
    // between Finish and m_finished, when the cache file is being moved and must not be written.
    if (m_failed || m_finished || m_mover.joinable())
        return;
    if (CRecvFileWriter::IsOpen()) {
        // A reconnection: ask again from what is written.
        RequestNext();
        return;
    }
    // The exchange lets one connection announce the transfer and open the files.
    if (m_started.exchange(true))
        return;
    m_owner.ShowSystemText(FileRecvConnectedText(IsP2PActive(), IsUseTcp(), ip));
    m_owner.OnFileStarted(GetFileChannelID());

    const std::wstring folder = WithSlash(m_owner.GetHost().GetFileCacheFolder());
    std::error_code ec;
    std::filesystem::create_directories(WCS2FSPath(folder), ec);
    // Folder "/cache" and name "a.txt" give "/cache/a.txt" for the data and "/cache/a.txt.tmp" for
    // the progress.
    m_cachePath = folder + m_fileName;
    std::uint32_t start = 0;
    // The order matters: the progress file opens first and supplies the resume position in start,
    // from which the writer then continues.
    if (!CTransferFile::Open(m_cachePath + L".tmp", m_length, start) ||
        !CRecvFileWriter::Open(m_length, m_cachePath, start)) {
        Fail(SystemError(errno ? errno : EIO));
        return;
    }
    m_received = Received();
    KV_TRACE(3, "file receive: %s from %u of %u %s\n", WCS2UTF8(m_fileName).c_str(), Received(), m_length,
             ip == 0 || IsP2PActive() ? "directly"
             : IsUseTcp()             ? "through the TCP relay"
                                      : "through the UDP relay");
    CTransferFile::WriteHeader(Received());
    if (Received() >= m_length) {
        // Nothing (more) to fetch: a 0-byte file, or one whose bytes are
        // all in the cache already.
        CRecvFileWriter::Close();
        // No request goes out here, so no block would arrive to report Complete; the end has to be
        // started by hand.
        Finish();
        return;
    }
    RequestNext();
}

void CFileRecvSession::OnFileReceiverData(const char* data, int len)
{
    m_rate.Add(static_cast<std::uint32_t>(len));
    // This runs on a transport thread, so each outcome that ends the transfer is posted. Refused
    // passes an empty reason, which makes Fail end the session without a system text.
    switch (OnBlock(data, len)) {
    case EBlock::Complete:
        m_token.Post([this] { Finish(); });
        break;
    case EBlock::Refused:
        m_token.Post([this] { Fail(std::wstring()); });
        break;
    case EBlock::ShortWrite: {
        // errno belongs to this thread and would be lost by the time the lambda runs, so its value
        // is captured. A short write that left it at 0 is reported as a full disk.
        const int error = errno ? errno : ENOSPC;
        m_token.Post([this, error] { Fail(SystemError(error)); });
        break;
    }
    case EBlock::Written:
    case EBlock::Ignored:
        break;
    }
}

void CFileRecvSession::OnProgress(std::uint32_t received)
{
    m_received = received;
    // The progress file follows every advance, so an interrupted transfer can resume from the last
    // count.
    CTransferFile::WriteHeader(received);
}

void CFileRecvSession::Fail(const std::wstring& reason)
{
    // The first failure wins; later ones neither show a text nor report to the owner again.
    if (m_failed.exchange(true) || m_finished)
        return;
    if (!reason.empty())
        m_owner.ShowSystemText(FileRecvFailedText(m_fileName, reason));
    CRecvFileWriter::Close();
    CTransferFile::Close();
    m_owner.OnFileReceived(GetFileChannelID(), 1);
}

void CFileRecvSession::Finish()
{
    // Refused and repeated calls stop here. Assigning to m_mover while it is joinable would
    // terminate the program.
    if (m_failed || m_finished || m_mover.joinable())
        return;
    m_received = m_length;
    // The move may copy a large file: it runs on a thread of its own.
    m_mover = std::thread([this] { Move(); });
}

void CFileRecvSession::Move()
{
    std::wstring target = GetSavePath();
    // Without the user's consent an existing file keeps its name and the new one gets a free name
    // in the same folder. No separator is added, so FolderOfPath has to return the trailing slash.
    if (!m_replaceConfirmed && FileExists(target)) {
        const std::wstring folder = FolderOfPath(target);
        target = folder + MakeUniqueFileName(folder, FileNameOfPath(target));
    }
    const int error = MoveFile(m_cachePath, target);
    if (error != 0) {
        m_token.Post([this, error] { Fail(SystemError(error)); });
        return;
    }
    {
        // Updated before success is posted, so the owner reads the path really used when it
        // handles the result.
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_savePath = target;
    }
    // Deleted only after the move succeeded; a failed move returns earlier and keeps the progress.
    CTransferFile::Delete();
    m_token.Post([this] {
        // Set just before the report, so IsFinished is already true inside OnFileReceived.
        m_finished = true;
        m_owner.OnFileReceived(GetFileChannelID(), 0);
    });
}

void CFileRecvSession::Close()
{
    m_token.Cancel();
    m_timerId = 0;
    // The transport stops before the files close, since its threads write blocks into them.
    CFileChannelTransfer::Stop();
    CFileChannel::ReleaseConnections();
    // Move uses this object and deletes the progress file, so it must end before that file closes.
    // Close therefore blocks for as long as a large copy takes.
    if (m_mover.joinable())
        m_mover.join();
    CRecvFileWriter::Close();
    CTransferFile::Close();
}

// --- CDataSendSession ---

CDataSendSession::CDataSendSession(ITransferOwner& owner, IThreadLoop& loop, IFileTransportFactory& factory)
    : CFileChannel(0), CHostFileChannelSender(owner.GetHost(), factory), m_owner(owner), m_token(loop)
{
}

CDataSendSession::~CDataSendSession()
{
    Close();
}

bool CDataSendSession::Create(std::uint32_t peerUid, const void* bytes, std::uint32_t length)
{
    // The block is stored before the channel is registered, so an empty one leaves no channel
    // behind.
    if (!SetData(bytes, length) || !CFileChannel::Connect())
        return false;
    m_peerUid = peerUid;
    m_owner.OfferData(GetFileChannelID(), GetLength());
    m_timerId = m_token.SetTimer(kTimerMs, [this] { CFileChannelSender::CheckReconnect(); });
    return true;
}

void CDataSendSession::OnAck()
{
    // As with files, the first ack connects and a later one repeats the relay.
    if (!CFileChannelSender::IsConnected()) {
        CFileChannelSender::Connect();
        return;
    }
    if (!IsEmptyMCU(GetMCU()))
        SendSdp();
}

void CDataSendSession::SendSdp()
{
    CCmdPacket packet;
    WriteDataSdp(packet, GetFileChannelID(), GetMCU());
    m_owner.GetHost().SendPeerPacket(m_peerUid, packet);
}

void CDataSendSession::OnFileSenderConnected(std::uint32_t ip)
{
    CFileChannelSender::OnFileSenderConnected(ip);
    m_token.Post([this] { SendSdp(); });
}

void CDataSendSession::Close()
{
    m_token.Cancel();
    m_timerId = 0;
    CFileChannelSender::Disconnect();
    CFileChannel::ReleaseConnections();
    Free();
}

// --- CDataRecvSession ---

CDataRecvSession::CDataRecvSession(ITransferOwner& owner, IThreadLoop& loop, std::uint32_t channelId,
                                   IFileTransportFactory& factory)
    : CFileChannel(channelId), CHostFileChannelTransfer(owner.GetHost(), factory), m_owner(owner), m_token(loop)
{
}

CDataRecvSession::~CDataRecvSession()
{
    Close();
}

bool CDataRecvSession::Create(std::uint32_t peerUid, std::uint32_t length)
{
    // The peer announces this length and Allocate later reserves it, so it is bounded first:
    // 33,554,432 bytes pass, one more is refused.
    if (length == 0 || length > kMaxDataLength || !CFileChannel::Connect())
        return false;
    m_peerUid = peerUid;
    m_announced = length;
    m_timerId = m_token.SetTimer(kTimerMs, [this] { CFileChannelTransfer::CheckReconnect(); });
    return true;
}

void CDataRecvSession::Start()
{
    if (!CFileChannelTransfer::Open(GetFileChannelID(), m_peerUid))
        RequestSenderMCU();
}

void CDataRecvSession::OnSdp(const tagMCU_ITEM& mcu)
{
    // A relay the server did not announce to this client is not followed.
    if (!IsAnnouncedRelay(m_owner.GetHost(), mcu))
        return;
    if (!CFileChannelTransfer::SetSenderMCU(mcu) && IsActive())
        RequestNext();
}

void CDataRecvSession::RequestSenderMCU()
{
    CCmdPacket packet;
    WriteDataAck(packet, GetFileChannelID());
    m_owner.GetHost().SendPeerPacket(m_peerUid, packet);
}

void CDataRecvSession::OnFileReceiverConnected(std::uint32_t ip)
{
    CFileChannelTransfer::OnFileReceiverConnected(ip);
    m_token.Post([this] { OnConnected(); });
}

void CDataRecvSession::OnConnected()
{
    if (m_reported)
        return;
    // Memory is reserved at the first connection, not at the offer. A reconnection skips this,
    // keeps the bytes received so far and just requests on.
    if (!m_allocated) {
        m_allocated = true;
        if (!Allocate(m_announced)) {
            Report(1);
            return;
        }
    }
    if (IsActive())
        RequestNext();
}

void CDataRecvSession::OnFileReceiverData(const char* data, int len)
{
    // Only a refusal is handled here; the last block is reported through OnComplete.
    if (OnBlock(data, len) == EBlock::Refused)
        m_token.Post([this] { Report(1); });
}

void CDataRecvSession::OnComplete()
{
    m_token.Post([this] { Report(0); });
}

void CDataRecvSession::Report(int result)
{
    // A refusal and a completion can both be waiting on the loop. The one that runs first is
    // reported, the other is dropped.
    if (m_reported.exchange(true))
        return;
    m_owner.OnDataReceived(GetFileChannelID(), result);
}

void CDataRecvSession::Close()
{
    m_token.Cancel();
    m_timerId = 0;
    // The transport stops before Free because its threads store blocks in the buffer.
    CFileChannelTransfer::Stop();
    CFileChannel::ReleaseConnections();
    Free();
}

// --- COfflineFileUpload ---

COfflineFileUpload::COfflineFileUpload(IOfflineUploadOwner& owner, std::uint8_t kind, std::string displayName,
                                       bool flag1, std::uint8_t flag2)
    : m_owner(owner), m_kind(kind), m_displayName(std::move(displayName)), m_flag1(flag1), m_flag2(flag2)
{
}

COfflineFileUpload::~COfflineFileUpload() = default;

std::string COfflineFileUpload::GetFileNameAnsi()
{
    return PW2A(GetName());
}

void COfflineFileUpload::SendBlock(const void* data, int len)
{
    // There is no channel here: each block travels as a server command of its own, which repeats
    // the file name and both user ids.
    CCmdPacket packet;
    packet.SetCmd("UPLOAD_DATA");
    packet.PutAttrib("filename", GetFileNameAnsi());
    packet.PutAttribUL("userid", m_owner.GetOwnUserId());
    packet.PutAttribUL("dstid", m_owner.GetPeerUserId());
    packet.PutAttribDT(static_cast<const char*>(data), static_cast<std::uint32_t>(len));
    m_owner.SendFileServerCommand(packet);
    m_rate.Add(static_cast<std::uint32_t>(len));
}

void COfflineFileUpload::Stop()
{
    // Read before Close, after which the file no longer counts as open. A stop is sent only for an
    // upload that was still open and not finished.
    const bool wasOpen = IsOpen();
    Close();
    if (!m_finished && wasOpen) {
        CCmdPacket packet;
        packet.SetCmd("UPLOAD_STOP");
        packet.PutAttrib("filename", GetFileNameAnsi());
        packet.PutAttribUL("userid", m_owner.GetOwnUserId());
        m_owner.SendFileServerCommand(packet);
    }
    // The row goes last, and no member is used after this call.
    m_owner.DropUploadRow(*this);
}
