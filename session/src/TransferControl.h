#pragma once
// The transfers of one session window without the window: file offers and
// their answers, the data transfers that carry messages with pictures, and
// offline files through the file server's cabinet. It owns every transfer
// session and upload with the peer, keeps them in the collections under
// their locks, and tells the view what to show.
//
// Offers and answers travel as user data: sub-command 2 offers a file, 3
// accepts, 4 refuses, 5 stops; 6 offers data, 7 stops it. The peer packets
// file_start, file_ok, data_ok and the relay requests and answers (file_ack,
// file_sdp, data_ack, data_sdp) go through OnFileStart, OnFileOk, OnDataOk,
// OnFileAck, OnFileSdp, OnDataAck and OnDataSdp.
//
// Offline files: an upload is announced to the file server with
// "UPLOAD_REQ" and pulled by it block by block ("UPLOAD_DATA" replies); a
// finished upload is announced on the loop as soon as "UPLOAD_OVER" comes
// (and the refresh timer announces any left) to the receivers
// ("ADD_OFFLINE_FILE", or "ADD_GROUP_FILE" with the extra receivers and the
// peer last) and drops refused ones without a word.
//
// Threads: the user-interface thread, which runs the loop the sessions were
// given; OnFileServerReply may come on another thread and touches only the
// uploads, under uploadLock. The sessions report to the control there.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "MsgViewAsks.h"
#include "PeerPacketRecords.h"
#include "TransferSessions.h"
#include "base/CritSec.h"
#include "base/ThreadLoop.h"

// What the control asks of the window around it. User-interface thread.
class ITransferView {
public:
    virtual CMsgViewAsks& Asks() = 0;
    virtual void ShowSystemText(const std::wstring& text) = 0;
    // The transfer rows, keyed by channel id or upload identity.
    virtual void AddRow(bool isSend, std::uint32_t key, const std::wstring& name, std::uint32_t total) = 0;
    virtual void RemoveRow(std::uint32_t key) = 0;
    virtual void UpdateRow(std::uint32_t key, std::uint32_t done, double rateKbps) = 0;
    // The open-file dialog; false when cancelled.
    virtual bool PickFileToSend(std::wstring& path) = 0;
    // The save dialog with the offered name and an overwrite prompt; false
    // when cancelled. replaceConfirmed: the user agreed to replace a file.
    virtual bool PickSavePath(const std::wstring& offeredName, std::wstring& path, bool& replaceConfirmed) = 0;
    // Stops any sound and plays the system sound once.
    virtual void PlaySystemSound() = 0;
    virtual void ShowRichMessage(const std::uint8_t* blob, std::size_t length) = 0;
    // The extra receivers, when their pane is open (empty otherwise).
    virtual bool IsReceiversShown() = 0;
    virtual std::vector<std::uint32_t> ReceiverIds() = 0;
    // The office-file send of a path (the office-file dialog, or a send of
    // the path as it stands).
    virtual void SendOrgFile(const std::wstring& path) = 0;

protected:
    ~ITransferView() = default;
};

class CTransferControl : public ITransferOwner, public IOfflineUploadOwner {
public:
    // loop: the user-interface thread's; factory: the sessions' transports.
    CTransferControl(IDlgMsgNotify& host, ITransferView& view, IThreadLoop& loop, std::uint32_t selfId,
                     std::uint32_t peerId, std::function<std::uint8_t()> peerStatus,
                     IFileTransportFactory& factory = FileTransportFactory());
    ~CTransferControl();
    CTransferControl(const CTransferControl&) = delete;
    CTransferControl& operator=(const CTransferControl&) = delete;

    // --- files to the peer ---
    // Empty path: the open-file dialog first. Extra receivers or an
    // off-line peer (status 0) make it an office-file send.
    void SendFileTo(const std::wstring& path);
    // False when a send of that name runs or the session cannot start.
    bool SendFileDirect(const std::wstring& path);
    void OnFileOffer(CCmdPacket& packet);
    void AcceptFile(std::uint32_t channelId);
    bool AcceptFileAs(std::uint32_t channelId);
    void RejectFile(std::uint32_t channelId);
    void OnFileAccept(CCmdPacket& packet);
    void OnFileReject(CCmdPacket& packet);
    void CancelFileOffer(std::uint32_t channelId);
    void SendFileToCabinet(std::uint32_t channelId);
    // The stop button of a row, by the file name it shows.
    void CancelFileSendByName(const std::wstring& name);
    void CancelFileRecvByName(const std::wstring& name);
    void OnFileStop(CCmdPacket& packet);
    void StopAllFileTransfers();

    // --- data transfers (messages with pictures) ---
    void SendRichMessage(const std::vector<std::uint8_t>& blob);
    void OnDataOffer(CCmdPacket& packet);
    void OnDataStop(CCmdPacket& packet);
    void StopAllDataTransfers();

    // --- offline files ---
    // note: ANSI; importance 0 normal.
    void SendOfficeFile(const std::wstring& path, const std::string& note, bool voiceMail, std::uint8_t importance);
    // Any thread.
    void OnFileServerReply(CCmdPacket& packet);
    void OnOfflineFileNotice(CCmdPacket& packet, const std::wstring& peerName);
    // Every upload is stopped (UPLOAD_STOP unless finished) and dropped.
    void StopAllUploads();

    // --- peer packets ---
    void OnFileAck(std::uint32_t channelId);
    void OnFileSdp(const tagChannelSdp& sdp);
    void OnFileOk(std::uint32_t channelId);
    void OnFileStart(std::uint32_t channelId);
    void OnDataAck(std::uint32_t channelId);
    void OnDataSdp(const tagChannelSdp& sdp);
    void OnDataOk(std::uint32_t channelId);

    // The refresh timer: rows take their rates and counts; finished uploads
    // are announced, refused ones dropped.
    void Refresh();
    // The peer went off line: every file and data transfer stops.
    void OnPeerOffline();

    bool HasTransfers();
    std::size_t UploadCount();

    // --- ITransferOwner ---
    IDlgMsgNotify& GetHost() override { return m_host; }
    void OfferFile(std::uint32_t channelId, const std::string& name, std::uint32_t length) override;
    void OfferData(std::uint32_t channelId, std::uint32_t length) override;
    void ShowSystemText(const std::wstring& text) override { m_view.ShowSystemText(text); }
    void OnFileStarted(std::uint32_t channelId) override;
    void OnFileReceived(std::uint32_t channelId, int result) override;
    void OnDataReceived(std::uint32_t channelId, int result) override;

    // --- IOfflineUploadOwner ---
    std::uint32_t GetOwnUserId() override { return m_selfId; }
    std::uint32_t GetPeerUserId() override { return m_peerId; }
    void SendFileServerCommand(CCmdPacket& packet) override;
    void DropUploadRow(COfflineFileUpload& upload) override;

private:
    CFileSendSession* FindSend(std::uint32_t channelId);
    CFileRecvSession* FindRecv(std::uint32_t channelId);
    CFileSendSession* FindSendByName(const std::wstring& name);
    CFileRecvSession* FindRecvByName(const std::wstring& name);
    void ReceiveFileOffer(std::uint32_t channelId, const std::string& name, std::uint32_t length);
    void RemoveFileSendById(std::uint32_t channelId);
    void RemoveFileSendByName(const std::wstring& name);
    void RemoveFileRecvById(std::uint32_t channelId);
    void RemoveFileRecvByName(const std::wstring& name);
    void ReceiveData(std::uint32_t channelId, std::uint32_t length);
    void RemoveDataSend(std::uint32_t channelId);
    void RemoveDataRecv(std::uint32_t channelId);
    void SendStop(std::uint32_t channelId);
    void SendOfficeFileTo(bool group, const std::wstring& path, const std::string& note, bool voiceMail,
                          std::uint8_t importance);
    void Announce(COfflineFileUpload& upload);
    // The key of the upload's row: counted from far above the channel ids
    // that key the rows of file sessions.
    std::uint32_t UploadKey(const COfflineFileUpload& upload);
    // Stop (UPLOAD_STOP unless finished, the row dropped) and delete.
    void EndUpload(COfflineFileUpload* upload);

    IDlgMsgNotify& m_host;
    ITransferView& m_view;
    IThreadLoop& m_loop;
    IFileTransportFactory& m_factory;
    std::uint32_t m_selfId;
    std::uint32_t m_peerId;
    std::function<std::uint8_t()> m_peerStatus;

    CCritSec m_fileSendLock;
    std::list<CFileSendSession*> m_fileSendSessions;
    CCritSec m_fileRecvLock;
    std::list<CFileRecvSession*> m_fileRecvSessions;
    CCritSec m_dataSendLock;
    std::map<std::uint32_t, CDataSendSession*> m_dataSendSessions;
    CCritSec m_dataRecvLock;
    std::map<std::uint32_t, CDataRecvSession*> m_dataRecvSessions;
    CCritSec m_uploadLock;
    std::map<std::string, COfflineFileUpload*> m_offlineUploads;
    std::map<const COfflineFileUpload*, std::uint32_t> m_uploadKeys;  // under uploadLock
    std::uint32_t m_nextUploadKey = 0xF0000000u;
    // A finished upload's announcement, on the loop without waiting for the
    // refresh timer (up to a second later). Last, so that it goes first.
    CCoalescedPost m_announce{m_loop, [this] { Refresh(); }};
};
