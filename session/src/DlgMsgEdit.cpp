/*
 * Turns typing, tool bar clicks and menu choices into messages, and keeps the input's format.
 * Button and menu commands meet in OnCommandEvent, while the Return key comes through the input's
 * callback to OnReturnKey; both ways lead to OnSend, which empties the input, sends through
 * CMsgSendPath and echoes in the history according to the result. SetInputFormat writes m_format,
 * which OnSend and OnFont read instead of asking the control. The hint line follows from
 * m_peerTyping and m_sendWithEnter, so these are set before GetHintText runs. The constructor
 * creates the child controls before the first layout, because ArrangePane moves them all.
 */
#include "DlgMsgEdit.h"

#include <wx/display.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>

#include "BitmapFunctions.h"
#include "ChatFontSetting.h"
#include "DlgMsg.h"
#include "MsgRichEdit.h"
#include "MsgRichEditView.h"
#include "ui/Gdi.h"
#include "MsgSendPath.h"
#include "PeerPacketWriter.h"
#include "base/TextConv.h"
#include "ini/ReplyFiles.h"
#include "skin/IconButton.h"
#include "skin/SkinApi.h"
#include "skin/SkinStatic.h"
#include "ui/Menu.h"
#include "uibase/EmotionText.h"
#include "uibase/ImageSelector.h"

namespace {

constexpr COLORREF kHintColour = 0x000000;

}  // namespace

CDlgMsgEdit::CDlgMsgEdit(wxWindow* parent, CDlgMsg& session, IThreadLoop& loop, std::wstring programFolder)
    : CSkinChildDialog(IDD, parent, CSize(200, 150)), m_session(session), m_programFolder(std::move(programFolder))
{
    SetId(IDD);
    SetBackgroundColour(wxColour(199, 222, 243));
    m_input = new CMsgRichEdit(
        this, CRect(0, 27, 200, 127), loop, [this](bool control) { return OnReturnKey(control); },
        [this](std::uint8_t flag) { m_session.SendKeyInput(flag); });
    m_sendButton = new CIconButton(this, IDC_SEND, L"发送");
    m_closeButton = new CIconButton(this, IDC_CLOSE, L"关闭");
    m_hint = new CSkinStatic(this, IDC_HINT, L"静态");
    m_modeButton = new CIconButton(this, IDC_MODE, L"");
    // Needs m_input, since the format read from the ini file is applied to it at once.
    ApplyFontSetting();
    m_input->SetImage(session.GetEmotionImages());
    m_input->AutoURLDetect(true);
    if (m_toolBar.Create(this, 0x10, IDC_TOOLBAR))
        m_toolBar.SetOwner(this);
    // Buttons send wxEVT_BUTTON and menu commands wxEVT_MENU; one handler takes both, so the ids
    // of the two kinds must not overlap.
    Bind(wxEVT_BUTTON, &CDlgMsgEdit::OnCommandEvent, this);
    Bind(wxEVT_MENU, &CDlgMsgEdit::OnCommandEvent, this);
    // Skip lets the default size handling run as well; without it this handler would swallow the
    // event.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        ArrangePane();
    });
    // Size events that came before the Bind above did no layout, so the first one is made by hand.
    ArrangePane();
    SetHint(false);
}

void CDlgMsgEdit::ApplyFontSetting()
{
    // The file keeps the height in twips, twenty to a point: 180 gives 9 points.
    const tagChatFont font = ReadChatFont(m_programFolder + L"VUVIVI.ini");
    SetInputFormat(font.face, font.twips / 20, font.colour, font.flags);
}

void CDlgMsgEdit::SetInputFormat(const std::wstring& face, int points, int colour, int flags)
{
    // The basic style too: the rich edit takes the style at the caret as
    // the typing style whenever the caret moves.
    wxRichTextAttr a;
    a.SetFontFaceName(face);
    a.SetFontSize(std::max(1, points));
    a.SetTextColour(ToWx(colour));
    ApplyMsgFlags(a, flags);
    m_input->SetBasicStyle(a);
    m_input->SetDefaultStyle(a);
    // Holds the same clamped size as the control, so that a stored size of 0 is shown and sent as
    // 1 point in both places.
    m_format = {face, std::max(1, points), colour, flags};
}

// Lays the pane out from its client size: 27 pixels of tool bar on top, 23 for the bottom strip,
// the input between. At 200 x 150 the input gets 200 x 100 at y 27, the buttons stand at y 130
// with x 184 (mode), 126 (send) and 68 (close), and the hint takes the 58 pixels from x 10 to the
// close button.
void CDlgMsgEdit::ArrangePane()
{
    if (!m_input)
        return;
    const wxSize c = GetClientSize();
    const int r = c.x;
    const int b = c.y;
    if (wxWindow* bar = m_toolBar.GetBarWindow())
        bar->SetSize(0, 0, r, 27);
    // A pane lower than 50 pixels would give a negative height, and wxWidgets reads -1 as "default
    // size" and not as a length; hence the floor at 0, here and for the hint's width.
    m_input->SetSize(0, 27, r, std::max(0, b - 23 - 27));
    m_modeButton->SetSize(r - 16, b - 20, 16, 20);
    m_sendButton->SetSize(r - 74, b - 20, 55, 20);
    m_closeButton->SetSize(r - 132, b - 20, 55, 20);
    m_hint->SetSize(10, b - 20, std::max(0, r - 132 - 10), 20);
}

// The flag is stored first because GetHintText chooses the text by it.
void CDlgMsgEdit::SetHint(bool peerTyping)
{
    m_peerTyping = peerTyping;
    m_hint->Hide();
    m_hint->SetText(GetHintText(), kHintColour, false);
    m_hint->Show();
    m_hint->Refresh();
}

std::wstring CDlgMsgEdit::GetHintText() const
{
    if (m_peerTyping)
        return kPeerTypingHint;
    return m_sendWithEnter ? kEnterHint : kCtrlEnterHint;
}

// The tool bar is emptied in both cases. With on false nothing else changes: icons and cursors
// given to the buttons earlier stay.
void CDlgMsgEdit::ApplySkin(bool on)
{
    m_toolBar.Clear();
    if (!on)
        return;
    CreateSkinToolBar(L"IMToolBar2", &m_toolBar);
    m_toolBar.SetWatermark(GetSkinWatermark(L"CChatTitle1"), false);
    m_sendButton->SetCoolIcon(7016);
    m_closeButton->SetCoolIcon(7018);
    m_modeButton->SetCoolIcon(7017);
    m_sendButton->SetHandCursor(true);
    m_closeButton->SetHandCursor(true);
    m_modeButton->SetHandCursor(true);
    ArrangePane();
    Refresh();
}

// The result tells the input whether the key was used up by sending. The two flags differ just for
// the sending key: with Enter chosen (true), Return alone (control false) sends, while Control
// with Return (true and true) returns false.
bool CDlgMsgEdit::OnReturnKey(bool control)
{
    // Return sends with the first choice, Control with Return with the
    // second; the other one breaks the line.
    if (control != m_sendWithEnter) {
        OnSend();
        return true;
    }
    return false;
}

void CDlgMsgEdit::SetSendWithEnter(bool withEnter)
{
    m_sendWithEnter = withEnter;
    // The hint names the key that sends now, unless it says the peer types.
    if (!m_peerTyping)
        SetHint(false);
}

// Sends what the input holds and shows it in the history. Everything is taken out of the control
// first, so the later steps work on local copies.
void CDlgMsgEdit::OnSend()
{
    std::wstring text;
    std::vector<wxImage> images;
    std::size_t pictureCount = 0;
    m_input->GetMessageText(text, images, pictureCount);
    // The pane's format: the control takes the style at the caret (an
    // emoticon's has no font) as its own whenever the caret moves.
    const std::wstring face = m_format.face;
    const int size = m_format.size;
    const int colour = m_format.colour;
    const int flags = m_format.flags;
    m_input->ClearAllText();
    tagOutgoingMessage message;
    message.text = text;
    message.face = face;
    message.size = size;
    message.colour = colour;
    message.flags = flags;
    message.pictureCount = pictureCount;
    CPictureList echo;
    for (const wxImage& image : images) {
        const CBitmap bitmap(image);
        std::string encoded = EncodeChatPicture(&bitmap);
        // A picture that cannot be encoded is left out of both lists, so the echo shows the same
        // pictures, in the same order, as the message carries.
        if (encoded.empty())
            continue;
        message.pictures.push_back(std::move(encoded));
        echo.push_back(std::make_unique<CBitmap>(image));
    }
    const std::vector<std::uint32_t> receivers = m_session.GetReceiverIds();
    CMsgSendPath path(m_session.GetNotify(), m_session.GetSelfInfo().userid, m_session.GetPeerInfo().userid);
    // The receiver list is passed only while the receivers are shown; otherwise null goes in. The
    // callback takes a rich message to the session's SendRichMessage, which gives it to the
    // transfer control.
    const CMsgSendPath::Sent sent = path.Send(
        message, m_session.IsReceiversShown() ? &receivers : nullptr,
        [this](std::vector<std::uint8_t> blob) { m_session.SendRichMessage(std::move(blob)); }, std::time(nullptr));
    // The message has already been handed over here; without a history only the echo is missing.
    CMsgRichEditView* history = m_session.GetHistory();
    if (!history)
        return;
    // The echo follows the way the message took: pictures appear only for Rich, and a message to
    // the receivers stands under kAllReceivers instead of the peer's name.
    switch (sent) {
    case CMsgSendPath::Sent::Nothing:
        break;
    case CMsgSendPath::Sent::Rich:
        history->AppendOwnRichMessage(m_session.GetPeerName(), text, echo, face, size, static_cast<COLORREF>(colour),
                                      flags);
        break;
    case CMsgSendPath::Sent::Chat:
        history->AppendOwnMessage(m_session.GetPeerName(), text, face, size, static_cast<COLORREF>(colour), flags);
        break;
    case CMsgSendPath::Sent::ChatToReceivers:
        history->AppendOwnMessage(CMsgSendPath::kAllReceivers, text, face, size, static_cast<COLORREF>(colour), flags);
        break;
    }
}

void CDlgMsgEdit::InsertEmotion(int index)
{
    m_input->InsertEmotion(index);
    // Gives the keyboard back to the input, so typing goes on behind the emoticon.
    m_input->SetFocus();
}

// A tenth of a point is two twips, so 105 (10.5 points) becomes 210 twips. The file keeps the 210;
// the input takes whole points, rounded: (210 + 10) / 20 = 11. Only the four effect bits that
// OnFont builds reach the input.
void CDlgMsgEdit::ApplyChosenFont(const std::wstring& face, int tenthsOfPoint, int colour, int flags)
{
    const int twips = tenthsOfPoint * 2;
    SetInputFormat(face, std::max(1, (twips + 10) / 20), colour, flags & 0x0F);
    WriteChatFont(m_programFolder + L"VUVIVI.ini", face, twips, colour, flags);
}

std::vector<std::wstring> CDlgMsgEdit::QuickReplies() const
{
    return ReadReplyFile(m_programFolder + kQuickReplyFile, L"QuikReply");
}

void CDlgMsgEdit::SendQuickReply(std::size_t index)
{
    // The file is read anew, so an index from a menu shown earlier is tested against the list as
    // it is now.
    const std::vector<std::wstring> replies = QuickReplies();
    if (index >= replies.size())
        return;
    // The reply goes alone; what was being typed waits and comes back.
    std::wstring typed;
    std::vector<wxImage> pictures;
    std::size_t pictureCount = 0;
    m_input->GetMessageText(typed, pictures, pictureCount);
    m_input->ClearAllText();
    m_input->InsertText(PA2W(PW2A(replies[index])));
    // OnSend takes its text from the input, so the reply goes out like a typed message, in the
    // pane's format. It also leaves the input empty, which is why the typed content is put back
    // only afterwards.
    OnSend();
    CPictureList back;
    for (const wxImage& p : pictures)
        back.push_back(std::make_unique<CBitmap>(p));
    // The typed text carries marks for emoticons and pictures. Each picture mark takes the front
    // of the list, so the first mark gets the first picture and the second mark the next; a mark
    // with no picture left is dropped.
    for (const CEmotionPiece& piece : SplitEmotionText(typed)) {
        if (piece.kind == CEmotionPiece::Emotion)
            m_input->InsertEmotion(piece.index);
        else if (piece.kind == CEmotionPiece::Picture) {
            if (!back.empty()) {
                if (back.front())
                    m_input->InsertPicture(back.front()->Image());
                back.pop_front();
            }
        } else
            m_input->InsertText(piece.text);
    }
}

void CDlgMsgEdit::OnShake()
{
    // The session decides whether a shake may start; if it refuses, the peer gets no packet and no
    // line appears.
    if (!m_session.StartShake())
        return;
    CCmdPacket packet;
    WriteShake(packet);
    m_session.GetNotify().SendPeerPacket(m_session.GetPeerInfo().userid, packet);
    m_session.ShowSystemText(kShakeSent);
}

void CDlgMsgEdit::OnSendKeyMenu()
{
    wxMenu menu;
    menu.AppendCheckItem(ID_SEND_ENTER, L"按 Enter 键发送消息");
    menu.AppendCheckItem(ID_SEND_CTRL_ENTER, L"按 Ctrl+Enter 键发送消息");
    menu.Check(m_sendWithEnter ? ID_SEND_ENTER : ID_SEND_CTRL_ENTER, true);
    const wxPoint at = m_modeButton->GetPosition();
    // Waits until the menu closes and returns the chosen id. A menu closed without a choice
    // matches neither id, and the send key stays as it was.
    const int id = GetPopupMenuSelectionFromUser(menu, at);
    if (id == ID_SEND_ENTER)
        SetSendWithEnter(true);
    else if (id == ID_SEND_CTRL_ENTER)
        SetSendWithEnter(false);
}

void CDlgMsgEdit::OnEmoticons()
{
    CRect r;
    if (CCoolBarItem* item = m_toolBar.GetID(ID_EMOTICONS)) {
        m_toolBar.GetItemRect(item, &r);
        if (wxWindow* bar = m_toolBar.GetBarWindow()) {
            const wxPoint s = bar->ClientToScreen(wxPoint(r.left, r.top));
            r = CRect(s.x, s.y, s.x + r.Width(), s.y + r.Height());
        }
    } else {
        // Without the tool button the picker is placed by a 20 x 27 area at the pane's top left
        // corner.
        const wxPoint s = ClientToScreen(wxPoint(0, 0));
        r = CRect(s.x, s.y, s.x + 20, s.y + 27);
    }
    r = CRect(r.left - 1, r.top - 2, r.right + 1, r.bottom + 2);
    const wxRect d = wxDisplay(0u).GetGeometry();
    // Keeps the picker on the display. On 1920 x 1080 GetRight is 1919 and GetBottom 1079: a left
    // edge of 1700 would reach 1960, so x becomes 1659; a bottom of 900 would reach 1084, so with
    // a top of 870 the picker goes above the button, at y 714.
    const int x = r.left + 260 >= d.GetRight() ? d.GetRight() - 260 : r.left;
    const int y = r.bottom + 184 >= d.GetBottom() ? r.top - 156 : r.bottom;
    new CImageSelector(m_session.GetEmotionImages(), m_input->GetEmotions(), x, y, 10, this);
}

void CDlgMsgEdit::OnFont()
{
    const std::wstring face = m_format.face;
    const int size = m_format.size;
    const int colour = m_format.colour;
    const int flags = m_format.flags;
    wxFontData data;
    wxFont font(wxFontInfo(std::max(1, size))
                    .FaceName(face)
                    .Bold(flags & 1)
                    .Italic(flags & 2)
                    .Underlined(flags & 4)
                    .Strikethrough(flags & 8));
    data.SetInitialFont(font);
    data.SetColour(ToWx(colour));
    data.EnableEffects(true);
    wxFontDialog dialog(this, data);
    // Cancelling leaves both the input's format and the ini file untouched.
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxFontData& chosen = dialog.GetFontData();
    const wxFont f = chosen.GetChosenFont();
    const wxColour c = chosen.GetColour();
    int chosenFlags = 0;
    // One bit holds the weight, so fonts heavier than bold count as bold too. The bits are those
    // the initial font was built from.
    chosenFlags |= f.GetWeight() >= wxFONTWEIGHT_BOLD ? 1 : 0;
    chosenFlags |= f.GetStyle() == wxFONTSTYLE_ITALIC ? 2 : 0;
    chosenFlags |= f.GetUnderlined() ? 4 : 0;
    chosenFlags |= f.GetStrikethrough() ? 8 : 0;
    // Adding 0.5 rounds to the nearest tenth. The colour is packed as a COLORREF with red in the
    // low byte: red 255, green 128, blue 0 gives 0x0080FF.
    ApplyChosenFont(f.GetFaceName().ToStdWstring(), static_cast<int>(f.GetFractionalPointSize() * 10 + 0.5),
                    c.Red() | (c.Green() << 8) | (c.Blue() << 16), chosenFlags);
}

void CDlgMsgEdit::OnQuickReply()
{
    // A missing or broken file gives no menu.
    if (!wxFileExists(m_programFolder + kQuickReplyFile))
        return;
    const std::vector<std::wstring> replies = QuickReplies();
    if (replies.empty())
        return;
    CMenu menu;
    for (std::size_t i = 0; i < replies.size(); ++i)
        menu.AppendString(ID_QUICK_FIRST + static_cast<UINT>(i), replies[i]);
    menu.AppendString(ID_QUICK_CUSTOM, L"自定义...");
    // The id leads back to the index: the third reply has id 1004, and 1004 - 1002 = 2. Ids from
    // 1002 up to 1999 mean replies, and a result outside these and ID_QUICK_CUSTOM does nothing.
    const UINT chosen = m_toolBar.ThrowMenu(ID_QUICK_REPLY, &menu, this, true);
    if (chosen == ID_QUICK_CUSTOM)
        m_session.GetNotify().ShowSettings();
    else if (chosen >= ID_QUICK_FIRST && chosen < ID_QUICK_CUSTOM)
        SendQuickReply(chosen - ID_QUICK_FIRST);
}

void CDlgMsgEdit::OnCommandEvent(wxCommandEvent& ev)
{
    const int id = ev.GetId();
    // Emoticon commands form a range and are tested before the switch: 10005 is emoticon 5, while
    // a button such as 7016 gives a negative number and falls through.
    const int emotion = id - static_cast<int>(ID_EMOTION_FIRST);
    if (emotion >= 0 && emotion < kEmotionCount) {
        InsertEmotion(emotion);
        return;
    }
    switch (id) {
    case IDC_SEND:
        OnSend();
        break;
    case IDC_MODE:
        OnSendKeyMenu();
        break;
    case ID_EMOTICONS:
        OnEmoticons();
        break;
    case ID_FONT:
        OnFont();
        break;
    case ID_CAPTURE:
        m_session.StartScreenCapture();
        break;
    case ID_QUICK_REPLY:
        OnQuickReply();
        break;
    case ID_SIDE_COLUMN: {
        // Takes the opposite of the present state, and the button's check mark then follows the
        // new one.
        const bool hidden = !m_session.IsSideColumnHidden();
        m_session.SetSideColumnHidden(hidden);
        if (CCoolBarItem* item = m_toolBar.GetID(ID_SIDE_COLUMN))
            item->SetCheck(hidden ? 1 : 0);
        break;
    }
    case ID_VOICE_MAIL:
        m_session.RecordVoiceMail();
        break;
    case ID_HISTORY:
        m_session.PostCommand(ID_HISTORY);
        break;
    case ID_SHAKE:
        OnShake();
        break;
    case IDC_CLOSE:
        m_session.PostClose();
        break;
    default:
        // Commands not known here go on to other handlers.
        ev.Skip();
        break;
    }
}
