#pragma once
// The session window's transfers: the transfer control over the file, data
// and offline-file sessions with the peer, and the transfer status pane of
// the window. The session window creates it once its columns exist and
// forwards its transfer slots, the transfer links of the conversation, the
// transfer packets of the peer and its refresh timer to it.
//
// User-interface thread, but OnFileServerReply (TransferControl.h).
#include <memory>

#include "DlgFileStatus.h"
#include "TransferControl.h"
#include "sound/SoundPlayer.h"

class CDlgMsg;

class CDlgMsgFiles : public ITransferView {
public:
    CDlgMsgFiles(CDlgMsg& window, wxWindow* paneParent);
    ~CDlgMsgFiles();

    CTransferControl& Control() { return *m_control; }
    CDlgFileStatusMgr* Pane() const { return m_pane; }

    // --- ITransferView ---
    CMsgViewAsks& Asks() override;
    void ShowSystemText(const std::wstring& text) override;
    void AddRow(bool isSend, std::uint32_t key, const std::wstring& name, std::uint32_t total) override;
    void RemoveRow(std::uint32_t key) override;
    void UpdateRow(std::uint32_t key, std::uint32_t done, double rateKbps) override;
    bool PickFileToSend(std::wstring& path) override;
    bool PickSavePath(const std::wstring& offeredName, std::wstring& path, bool& replaceConfirmed) override;
    void PlaySystemSound() override;
    void ShowRichMessage(const std::uint8_t* blob, std::size_t length) override;
    bool IsReceiversShown() override;
    std::vector<std::uint32_t> ReceiverIds() override;
    void SendOrgFile(const std::wstring& path) override;

private:
    CDlgMsg& m_window;
    CSoundPlayer& m_sound;                // the window's
    CDlgFileStatusMgr* m_pane = nullptr;  // a child of the window
    std::unique_ptr<CTransferControl> m_control;
};
