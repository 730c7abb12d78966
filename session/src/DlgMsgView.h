#pragma once
// The conversation pane of the session window: a title bar that says who
// the peer is (a click opens the peer's information) above the history.
// Every step of a call, a file offer, a desktop share or a whiteboard shows
// here as an invitation whose links answer it once (CMsgViewAsks); the
// peer's chat lines are shown and stored here.
//
// User-interface thread.
#include <memory>

#include <wx/panel.h>

#include "MsgViewAsks.h"
#include "base/CmdPacket.h"
#include "skin/CoolBarCtrl.h"

class CDlgMsg;
class CMsgRichEditView;
class CRichEditLinkEvent;

class CDlgMsgView : public wxPanel, private IAskEntries {
public:
    enum : UINT { IDD = 1099, IDC_TITLEBAR = 59392, ID_CAPTION = 7008 };
    static constexpr int kTitleHeight = 26;
    static constexpr const wchar_t* kSystemTitle = L"系统提示";

    // actions: what the links ask of the session window.
    CDlgMsgView(wxWindow* parent, CDlgMsg& owner, IMsgViewActions& actions);
    ~CDlgMsgView() override;

    void RecalcLayout();
    void UpdateCaption();
    void ApplySkin(bool load);
    // The peer's chat line: shown under the peer's name, then stored.
    void ShowChatMessage(const CCmdPacket& packet);
    void ShowSystemLine(const std::wstring& text);

    CMsgRichEditView* GetHistory() const { return m_history; }
    CCoolBarCtrl& GetTitleBar() { return m_titleBar; }
    CMsgViewAsks& Asks() { return *m_asks; }
    const CMsgViewAsks& Asks() const { return *m_asks; }
    std::wstring Caption() const;

private:
    void ReplaceToLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text, const std::wstring& linkText,
                       UINT askType, UINT index, UINT param) override;
    void ReplaceToNoLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                         const std::wstring& linkText, UINT askType, UINT index, UINT param) override;
    void AddLinkText(UINT mask, UINT effects, COLORREF colour, const std::wstring& text, const std::wstring& linkText,
                     UINT askType, UINT index) override;
    bool FindAsk(UINT askType, UINT param) const override;
    void CaretToEnd() override;
    void SystemLine(const std::wstring& text) override { ShowSystemLine(text); }
    void OnLink(CRichEditLinkEvent& ev);

    CDlgMsg& m_owner;
    CCoolBarCtrl m_titleBar;
    CMsgRichEditView* m_history = nullptr;
    std::unique_ptr<CMsgViewAsks> m_asks;
};
