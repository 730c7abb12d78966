#pragma once
// The transfer sessions of the one-to-one session: a file (CFileSendSession,
// CFileRecvSession), a block of data such as a rich message
// (CDataSendSession, CDataRecvSession), and the upload of an offline file to
// the file server (COfflineFileUpload). The session window creates one per
// offer, keeps it by channel id and routes the peer packets file_ack,
// file_sdp, data_ack and data_sdp to it; it closes and deletes it after
// file_ok, data_ok, a stop, a refusal or the result the session reports.
//
// Each file and data session is a file channel of the media transport and
// one transport of FileChannelTransports.h; a one-second timer on the
// session window's loop drives the transport's reconnect check.
//
// The receiving file goes into the host's cache folder under the sanitised
// offered name with a progress side file, so that a later transfer of the
// same name and length resumes; at the end it moves to the save path (a
// rename, else a copy across file systems) on a thread of the session's own,
// never on the transport's. It replaces a file there only when the user
// confirmed that in the save dialog, else it takes the next free name. A
// short write or a failed move fails the transfer with a system text and
// keeps the cache and progress files. A 0-byte file completes as soon as the
// receiver connects.
//
// A sender keeps its file or block until the window closes the session, so a
// request repeated after the last block is answered.
//
// Threads: the constructor, Create, Start, SetSavePath, OnAck, OnSdp, Close
// and the getters on the session window's thread, which runs the loop given;
// every call into the owner comes there (posted). Requests, blocks and the
// connection notices arrive on the transport's threads; files lock inside,
// shared counters are atomics.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "FileChannelTransports.h"
#include "TransferBlocks.h"
#include "base/CmdPacket.h"
#include "base/ThreadLoop.h"
#include "interfaces/IDlgMsg.h"
#include "media/FileChannel.h"

// What the transfer sessions need of the session window. Called on the
// window's thread.
class ITransferOwner {
public:
    // The settings, the relay rings, the peer packets (SendPeerPacket), the
    // cache folder.
    virtual IDlgMsgNotify& GetHost() = 0;
    // Sub-command 2: filechannelid, filename (ANSI), filelength.
    virtual void OfferFile(std::uint32_t channelId, const std::string& name, std::uint32_t length) = 0;
    // Sub-command 6: datachannelid, datalength.
    virtual void OfferData(std::uint32_t channelId, std::uint32_t length) = 0;
    // A line of the window's system notice.
    virtual void ShowSystemText(const std::wstring& text) = 0;
    // The receiving side's first connection: the receiving row and file_start.
    virtual void OnFileStarted(std::uint32_t channelId) = 0;
    // The receive session ended: result 0 finished (file_ok follows), 1
    // failed (the window stops it on both sides).
    virtual void OnFileReceived(std::uint32_t channelId, int result) = 0;
    // The data receive session ended: 0 complete (GetBuffer, GetLength,
    // data_ok), 1 failed (the window stops it with sub-command 7).
    virtual void OnDataReceived(std::uint32_t channelId, int result) = 0;

protected:
    ~ITransferOwner() = default;
};

// The connection texts of the file sessions.
std::wstring FileRecvConnectedText(bool direct, bool tcp, std::uint32_t ip);
std::wstring FileSendConnectedText(bool tcp);
// The text of a receive that failed on the disk (reason: the system's).
std::wstring FileRecvFailedText(const std::wstring& name, const std::wstring& reason);

class CFileSendSession : public CSendFileReader, public CFileChannel, public CHostFileChannelSender {
public:
    CFileSendSession(ITransferOwner& owner, IThreadLoop& loop, IFileTransportFactory& factory = FileTransportFactory());
    ~CFileSendSession() override;

    // Opens the file (false for 4 GiB or more: IsTooLargeToSend), registers
    // the channel, offers the file through the owner, starts the timer.
    // On false the creator calls Close and deletes the session.
    bool Create(std::uint32_t peerUid, const std::wstring& path);
    // file_ack.
    void OnAck();
    void Close();

    std::uint32_t GetChannelID() override { return GetFileChannelID(); }
    std::uint32_t GetSent() const { return m_sent.load(); }
    double GetRate() { return m_rate.GetRate(); }
    std::wstring GetPath() const { return m_path; }
    std::uint32_t GetPeerUid() const { return m_peerUid; }

    // --- the transport's threads ---
    void OnFileSinkData(const void* data, int len) override { OnRequest(data, len); }
    void OnFileSenderConnected(std::uint32_t ip) override;

protected:
    void OnComplete() override;
    void SendBlock(const void* data, int len) override;
    void OnProgress(std::uint32_t position) override { m_sent = position; }

private:
    void OnTimer();
    void SendSdp();

    ITransferOwner& m_owner;
    std::uint32_t m_peerUid = 0;
    CTransferRate m_rate;
    std::atomic<std::uint32_t> m_sent{0};
    IThreadLoop::TimerId m_timerId = 0;
    std::wstring m_path;
    CLoopToken m_token;
};

class CFileRecvSession : public CRecvFileWriter,
                         public CFileChannel,
                         public CHostFileChannelTransfer,
                         public CTransferFile {
public:
    CFileRecvSession(ITransferOwner& owner, IThreadLoop& loop, std::uint32_t channelId,
                     IFileTransportFactory& factory = FileTransportFactory());
    ~CFileRecvSession() override;

    // Registers the channel, keeps the peer, the length and the sanitised
    // name, starts the timer.
    bool Create(std::uint32_t peerUid, const std::string& offeredName, std::uint32_t length);
    // Where the finished file goes; starts receiving. replaceConfirmed: the
    // user agreed in the save dialog to replace a file there.
    void SetSavePath(const std::wstring& path, bool replaceConfirmed = false);
    void Start();
    // file_sdp; a relay none of the host's rings holds is ignored.
    void OnSdp(const tagMCU_ITEM& mcu);
    void Close();

    std::uint32_t GetChannelID() { return GetFileChannelID(); }
    std::uint32_t GetReceived() const { return m_received.load(); }
    double GetRate() { return m_rate.GetRate(); }
    std::uint32_t GetLength() const { return m_length; }
    // The sanitised offered name.
    std::wstring GetFileName() const { return m_fileName; }
    // The save path given, or the free name the move took instead.
    std::wstring GetSavePath();
    std::wstring GetCachePath() const { return m_cachePath; }
    bool IsFinished() const { return m_finished.load(); }

    // --- the transport's threads ---
    void OnFileReceiverData(const char* data, int len) override;
    void OnFileReceiverConnected(std::uint32_t ip) override;
    void OnFileSinkData(const void*, int) override {}

protected:
    void SendRequest(const void* data, int len) override { OnFileChannelData(data, len); }
    void OnProgress(std::uint32_t received) override;
    void RequestSenderMCU() override;

private:
    // Window thread.
    void OnConnected(std::uint32_t ip);
    void OnTimer();
    void Fail(const std::wstring& reason);
    void Finish();
    // The move's thread.
    void Move();

    ITransferOwner& m_owner;
    std::uint32_t m_peerUid = 0;
    std::uint32_t m_length = 0;
    std::wstring m_fileName;
    std::wstring m_cachePath;
    std::mutex m_pathMutex;
    std::wstring m_savePath;  // under m_pathMutex
    bool m_replaceConfirmed = false;
    CTransferRate m_rate;
    std::atomic<std::uint32_t> m_received{0};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_finished{false};
    IThreadLoop::TimerId m_timerId = 0;
    std::thread m_mover;
    CLoopToken m_token;
};

class CDataSendSession : public CDataBlockSender, public CFileChannel, public CHostFileChannelSender {
public:
    CDataSendSession(ITransferOwner& owner, IThreadLoop& loop, IFileTransportFactory& factory = FileTransportFactory());
    ~CDataSendSession() override;

    // Copies the block (false for none or an empty one), registers the
    // channel, offers the block through the owner, starts the timer.
    bool Create(std::uint32_t peerUid, const void* bytes, std::uint32_t length);
    // data_ack.
    void OnAck();
    void Close();

    std::uint32_t GetChannelID() override { return GetFileChannelID(); }

    // --- the transport's threads ---
    void OnFileSinkData(const void* data, int len) override { OnRequest(data, len); }
    void OnFileSenderConnected(std::uint32_t ip) override;

protected:
    void OnComplete() override {}
    void SendBlock(const void* data, int len) override { OnFileChannelData(data, len); }
    void OnProgress(std::uint32_t) override {}

private:
    void SendSdp();

    ITransferOwner& m_owner;
    std::uint32_t m_peerUid = 0;
    IThreadLoop::TimerId m_timerId = 0;
    CLoopToken m_token;
};

class CDataRecvSession : public CDataBlockReceiver, public CFileChannel, public CHostFileChannelTransfer {
public:
    // The largest block an offer may announce; a larger one is refused
    // (the window answers with sub-command 7).
    static constexpr std::uint32_t kMaxDataLength = 32u << 20;

    CDataRecvSession(ITransferOwner& owner, IThreadLoop& loop, std::uint32_t channelId,
                     IFileTransportFactory& factory = FileTransportFactory());
    ~CDataRecvSession() override;

    // False for a length of 0 or above kMaxDataLength.
    bool Create(std::uint32_t peerUid, std::uint32_t length);
    void Start();
    // data_sdp; a relay none of the host's rings holds is ignored.
    void OnSdp(const tagMCU_ITEM& mcu);
    void Close();

    std::uint32_t GetChannelID() { return GetFileChannelID(); }

    // --- the transport's threads ---
    void OnFileReceiverData(const char* data, int len) override;
    void OnFileReceiverConnected(std::uint32_t ip) override;
    void OnFileSinkData(const void*, int) override {}

protected:
    void SendRequest(const void* data, int len) override { OnFileChannelData(data, len); }
    void OnComplete() override;
    void OnProgress(std::uint32_t) override {}
    void RequestSenderMCU() override;

private:
    void OnConnected();
    void Report(int result);

    ITransferOwner& m_owner;
    std::uint32_t m_peerUid = 0;
    std::uint32_t m_announced = 0;
    bool m_allocated = false;
    std::atomic<bool> m_reported{false};
    IThreadLoop::TimerId m_timerId = 0;
    CLoopToken m_token;
};

// What an offline upload needs of the session window. Window thread.
class COfflineFileUpload;
class IOfflineUploadOwner {
public:
    virtual std::uint32_t GetOwnUserId() = 0;
    virtual std::uint32_t GetPeerUserId() = 0;
    // A file-server command: namespace VUD_FS_IM, sender and addressee the
    // own id, through the host's server path.
    virtual void SendFileServerCommand(CCmdPacket& packet) = 0;
    // The upload's row leaves the transfer list.
    virtual void DropUploadRow(COfflineFileUpload& upload) = 0;

protected:
    ~IOfflineUploadOwner() = default;
};

// The upload of an offline file: the file server pulls it block by block
// with UPLOAD_DATA replies, which come on the window's thread.
class COfflineFileUpload : public CSendFileReader {
public:
    COfflineFileUpload(IOfflineUploadOwner& owner, std::uint8_t kind, std::string displayName, bool flag1,
                       std::uint8_t flag2);
    ~COfflineFileUpload() override;

    // A server UPLOAD_DATA reply's request.
    virtual void OnServerRequest(const void* data, int len) { OnRequest(data, len); }
    // Closes the file; UPLOAD_STOP unless finished; drops the row.
    virtual void Stop();

    std::string GetFileNameAnsi();
    std::uint32_t GetSent() const { return m_sent.load(); }
    double GetRate() { return m_rate.GetRate(); }
    void SetStopped() { m_stopped = true; }
    void SetFinished() { m_finished = true; }
    bool IsStopped() const { return m_stopped.load(); }
    bool IsFinished() const { return m_finished.load(); }
    std::uint8_t GetKind() const { return m_kind; }
    const std::string& GetDisplayName() const { return m_displayName; }
    bool GetFlag1() const { return m_flag1; }
    // The importance the office-file cabinet shows (0, 1, 2).
    std::uint8_t GetFlag2() const { return m_flag2; }

protected:
    void OnComplete() override { m_sent = GetSize(); }
    void SendBlock(const void* data, int len) override;
    void OnProgress(std::uint32_t position) override { m_sent = position; }

private:
    IOfflineUploadOwner& m_owner;
    CTransferRate m_rate;
    std::atomic<std::uint32_t> m_sent{0};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stopped{false};
    std::uint8_t m_kind;
    std::string m_displayName;
    bool m_flag1;
    std::uint8_t m_flag2;
};
