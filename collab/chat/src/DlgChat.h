#pragma once
// The vodozad chat window: the message list above, the input, addressees,
// emoticon, colour and send buttons below. What a line does is CChatLogic's;
// this window shows and forwards.
//
// User-interface thread (the host's); no threads of its own.
#include <wx/choice.h>
#include <wx/panel.h>

#include "chat/ChatLogic.h"
#include "interfaces/IDlgChat.h"
#include "layout/TMWndChild.h"
#include "ui/ResizableLayout.h"
#include "uibase/ButtonST.h"

#include "RichEditList.h"
#include "RichEditMsg.h"

class CDlgChat final : public wxPanel, public IDlgChat, public CTMWndChild, public CResizableLayout, private IChatView {
public:
    enum : UINT {
        IDD = 27000,
        IDC_LIST = 1001,
        IDC_INPUT = 1003,
        IDC_SEND = 1004,
        IDC_RECIPIENTS = 1006,
        IDC_COLOUR = 1007,
        IDC_EMOTICONS = 1008,
        IDB_EMOTICONS = 27007,
        ID_FIRST_EMOTICON = 10000,
    };
    // The window kind of the vodozad discussion in a layout cell.
    static constexpr int kTMWndType = 2;

    CDlgChat(IDlgChatNotify& notify, const tagVodozadBaseItem& vodozad);
    bool Create(wxWindow* parent);

    // IDlgChat.
    void Release() override;
    void AddMessage(const std::wstring& text, const std::wstring& caption) override;
    void SetMembers(std::list<std::uint32_t>& uids) override;
    void OnChatPacket(CCmdPacket& packet, std::uint32_t fromUid) override;
    CTMWndChild* GetTMWnd() override { return this; }

    // CTMWndChild.
    void ReleaseConnections() override { Release(); }
    void OnResizedWnd(int cx, int cy, bool visible) override;
    void RefreshUI() override { Refresh(true); }
    int GetTMWndType() override { return kTMWndType; }
    CWnd* GetWnd() override { return this; }

    void OnSend();
    void OnColour();
    // The colour chosen in the dialog: face and size stay, effects go.
    void ApplyColour(COLORREF colour);
    void OnEmoticons();
    void OnEmoticonPicked(int id);

    CRichEditList* MessageList() const { return m_list; }
    CRichEditMsg* Input() const { return m_input; }
    wxChoice* Recipients() const { return m_recipients; }

private:
    ~CDlgChat() override;
    wxWindow* GetResizableWnd() const override { return const_cast<CDlgChat*>(this); }

    void AppendNotice(const std::wstring& caption, const std::wstring& text) override;
    void AppendReceived(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                        const CChatFormat& format) override;
    void AppendSent(const std::wstring& name, const std::wstring& text, const CChatFormat& format) override;
    void SetRecipients(const std::vector<std::pair<std::wstring, std::uint32_t>>& entries) override;
    void Flash() override { CTMWndChild::Flash(); }

    IDlgChatNotify& m_notify;
    CChatLogic m_logic;
    CRichEditList* m_list = nullptr;
    CButtonST* m_send = nullptr;
    CRichEditMsg* m_input = nullptr;
    CButtonST* m_colour = nullptr;
    CButtonST* m_emoticon = nullptr;
    wxChoice* m_recipients = nullptr;
    CImageList m_emoticons{20};
    std::vector<std::uint32_t> m_recipientIds;
    bool m_released = false;
};
