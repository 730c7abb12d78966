#pragma once
// The input pane of the session window: the input, the send button with
// its choice of send key, the close button, a hint line and the tool bar
// (emoticons, font, shake, screenshot, quick replies, voice mail, the
// history and the side column). Sending hands the message to CMsgSendPath
// and echoes it in the history; the hint shows when the peer types.
//
// User-interface thread.
#include <string>
#include <vector>

#include "skin/CoolBarCtrl.h"
#include "skin/SkinDialog.h"

class CDlgMsg;
class CIconButton;
class CMsgRichEdit;
class CSkinStatic;
class IThreadLoop;

class CDlgMsgEdit : public CSkinChildDialog {
public:
    enum : UINT {
        IDD = 27005,
        IDC_SEND = 7016,
        IDC_CLOSE = 29024,
        IDC_HINT = 1005,
        IDC_MODE = 1006,
        IDC_TOOLBAR = 0xE800,
        ID_HISTORY = 7006,
        ID_EMOTICONS = 7009,
        ID_FONT = 7010,
        ID_SHAKE = 7011,
        ID_CAPTURE = 7012,
        ID_QUICK_REPLY = 7013,
        ID_VOICE_MAIL = 7014,
        ID_SIDE_COLUMN = 7015,
        ID_SEND_ENTER = 1000,
        ID_SEND_CTRL_ENTER = 1001,
        ID_QUICK_FIRST = 1002,
        ID_QUICK_CUSTOM = 2000,
        ID_EMOTION_FIRST = 10000,
    };
    static constexpr const wchar_t* kPeerTypingHint = L"对方正在输入消息...";
    static constexpr const wchar_t* kEnterHint = L"按回车键发送消息，Ctrl+回车键换行";
    static constexpr const wchar_t* kCtrlEnterHint = L"按Ctrl+回车键发送消息，回车键换行";
    static constexpr const wchar_t* kShakeSent = L"您已向对方发送了一个窗口抖动";

    CDlgMsgEdit(wxWindow* parent, CDlgMsg& session, IThreadLoop& loop, std::wstring programFolder);

    void SetHint(bool peerTyping);
    void ApplySkin(bool on);
    void ArrangePane();

    void OnSend();
    // The send key's choice (the menu of button 1006).
    void SetSendWithEnter(bool withEnter);
    bool IsSendWithEnter() const { return m_sendWithEnter; }
    void InsertEmotion(int index);
    // The font dialog's choice: size in tenths of a point. Becomes the
    // input's format and is written to "ChatFont".
    void ApplyChosenFont(const std::wstring& face, int tenthsOfPoint, int colour, int flags);
    // The replies of "tqa_quik_reply.xml"; empty when it is missing or
    // broken.
    std::vector<std::wstring> QuickReplies() const;
    // Sends reply index at once; what was being typed comes back after it.
    void SendQuickReply(std::size_t index);
    void OnShake();

    CMsgRichEdit* GetInput() const { return m_input; }
    std::wstring GetHintText() const;
    CCoolBarCtrl& GetToolBar() { return m_toolBar; }
    // The format messages are sent in: face, points, COLORREF, effects.
    void GetMsgFormat(std::wstring& face, int& size, int& colour, int& flags) const
    {
        face = m_format.face;
        size = m_format.size;
        colour = m_format.colour;
        flags = m_format.flags;
    }

private:
    bool OnReturnKey(bool control);
    void OnCommandEvent(wxCommandEvent& ev);
    void OnSendKeyMenu();
    void OnEmoticons();
    void OnFont();
    void OnQuickReply();
    void ApplyFontSetting();
    void SetInputFormat(const std::wstring& face, int points, int colour, int flags);

    CDlgMsg& m_session;
    std::wstring m_programFolder;
    CMsgRichEdit* m_input = nullptr;
    CIconButton* m_sendButton = nullptr;
    CIconButton* m_closeButton = nullptr;
    CSkinStatic* m_hint = nullptr;
    CIconButton* m_modeButton = nullptr;
    bool m_sendWithEnter = true;
    bool m_peerTyping = false;
    struct {
        std::wstring face;
        int size = 9;
        int colour = 0;
        int flags = 0;
    } m_format;
    CCoolBarCtrl m_toolBar;
};
