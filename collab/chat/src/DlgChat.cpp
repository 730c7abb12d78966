/*
 * Builds the chat controls and joins them to CChatLogic. Member actions are gathered from the
 * controls and handed to the logic, whose results come back through the IChatView methods into the
 * list and the addressee choice. Create must succeed before the other calls, because it makes the
 * controls they use. The choice and m_recipientIds are filled together, so that a selected index
 * finds its user id.
 */
#include "DlgChat.h"

#include <ctime>

#include <wx/colordlg.h>
#include <wx/display.h>

#include "ui/Gdi.h"
#include "uibase/ImageSelector.h"

namespace {

// Dialog 27000 is 384 x 246 dialog units of Tahoma 8; its controls below in
// pixels of that font (x 3/2, y 13/8).
constexpr int kWidth = 576, kHeight = 400;
// The list ends at y = 369, which leaves 3 pixels above the row of controls at 372.
const CRect kListRect(3, 3, 3 + 568, 3 + 366);
const CRect kRecipientsRect(330, 372, 330 + 75, 372 + 23);
const CRect kColourRect(462, 372, 462 + 51, 372 + 23);
const CRect kInputRect(3, 372, 3 + 324, 372 + 23);
const CRect kSendRect(514, 372, 514 + 57, 372 + 23);
const CRect kEmoticonRect(408, 372, 408 + 51, 372 + 23);

CChatFormat InputFormat(const CRichEditCtrlEx& input)
{
    CChatFormat f;
    input.GetMsgFormat(f.face, f.size, f.colour, f.flags);
    return f;
}

// The default style governs text inserted next and the basic style is the base for the whole
// buffer, so both are set to keep them in step.
void SetTahoma9(CRichEditCtrlEx& control)
{
    wxRichTextAttr a = control.GetDefaultStyleEx();
    a.SetFontFaceName(L"Tahoma");
    a.SetFontSize(9);
    control.SetDefaultStyle(a);
    control.SetBasicStyle(a);
}

}  // namespace

// m_logic receives this window as its view while it is still being built. That holds because the
// CChatLogic constructor merely stores the reference; the first call back comes from Create.
CDlgChat::CDlgChat(IDlgChatNotify& notify, const tagVodozadBaseItem& vodozad)
    : m_notify(notify), m_logic(notify, *this, vodozad)
{
}

CDlgChat::~CDlgChat() = default;

bool CDlgChat::Create(wxWindow* parent)
{
    if (!wxPanel::Create(parent, IDD, wxDefaultPosition, wxSize(kWidth, kHeight), wxBORDER_NONE | wxTAB_TRAVERSAL))
        return false;
    // Stays hidden until OnResizedWnd shows it.
    Hide();
    m_list = new CRichEditList(this, IDC_LIST, kListRect);
    m_recipients = new wxChoice(this, IDC_RECIPIENTS, wxPoint(kRecipientsRect.left, kRecipientsRect.top),
                                wxSize(kRecipientsRect.Width(), kRecipientsRect.Height()));
    m_colour = new CButtonST(this, IDC_COLOUR, L"颜色", kColourRect);
    m_input = new CRichEditMsg(this, IDC_INPUT, kInputRect, CChatLogic::kInputLimit, [this] { OnSend(); });
    m_send = new CButtonST(this, IDC_SEND, L"发送", kSendRect);
    m_emoticon = new CButtonST(this, IDC_EMOTICONS, L"表情", kEmoticonRect);

    // On resizing the list grows both ways and the input grows in width, while the addressees and
    // buttons keep their size and follow the bottom right corner.
    AddAnchor(m_list, TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(m_input, BOTTOM_LEFT, BOTTOM_RIGHT);
    AddAnchor(m_recipients, BOTTOM_RIGHT);
    AddAnchor(m_emoticon, BOTTOM_RIGHT);
    AddAnchor(m_colour, BOTTOM_RIGHT);
    AddAnchor(m_send, BOTTOM_RIGHT);

    // The strip lies beside the programs; without it the emoticons show as
    // their codes.
    LoadEmotionImages(m_emoticons);
    for (CRichEditCtrlEx* control : {static_cast<CRichEditCtrlEx*>(m_list), static_cast<CRichEditCtrlEx*>(m_input)}) {
        SetTahoma9(*control);
        control->SetImage(m_emoticons);
    }

    // The host may have no image list, and then the buttons keep their captions alone. An index
    // without an image gives an empty icon.
    if (CImageList* images = m_notify.GetImageList()) {
        const auto icon = [images](int i) { return images->GetImage(i) ? *images->GetImage(i) : wxImage(); };
        m_send->SetIcon(icon(2));
        m_colour->SetIcon(icon(4));
        m_emoticon->SetIcon(icon(3));
    }

    m_send->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSend(); });
    m_colour->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnColour(); });
    m_emoticon->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEmoticons(); });
    // The picker reports the image chosen as a command to its owner.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& ev) { OnEmoticonPicked(ev.GetId()); }, ID_FIRST_EMOTICON,
        ID_FIRST_EMOTICON + kEmotionCount - 1);
    // Skip lets the default size handling run as well; ArrangeLayout then moves the children by
    // their anchors.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        ArrangeLayout();
    });

    // Both calls write into controls, so they come after the controls, their styles and the
    // emoticon images are in place.
    SetRecipients({{CChatLogic::kEveryone, 0}});
    m_logic.Welcome();
    return true;
}

void CDlgChat::Release()
{
    // ReleaseConnections leads here too. The flag is set before LeaveTemplet, so a call that
    // arrives during the release returns at once instead of destroying the window twice.
    if (m_released)
        return;
    m_released = true;
    LeaveTemplet();
    m_emoticons.Clear();
    // Destroy deletes this object, so no member may be touched after it.
    Destroy();
}

void CDlgChat::AddMessage(const std::wstring& text, const std::wstring& caption)
{
    m_logic.AddMessage(text, caption);
}

void CDlgChat::SetMembers(std::list<std::uint32_t>& uids)
{
    m_logic.SetMembers(uids);
}

void CDlgChat::OnChatPacket(CCmdPacket& packet, std::uint32_t fromUid)
{
    m_logic.OnChatPacket(packet, fromUid);
}

void CDlgChat::OnResizedWnd(int cx, int cy, bool visible)
{
    CTMWndChild::OnResizedWnd(cx, cy, visible);
    // The new size raises the size event bound in Create, which rearranges the controls.
    SetSize(0, 0, cx, cy);
    Show(visible);
}

void CDlgChat::OnSend()
{
    const std::wstring text = m_input->GetText();
    // The input is emptied before the logic decides, so a refused line is gone from it as well.
    m_input->ClearAllText();
    const int selected = m_recipients->GetSelection();
    // The ids run parallel to the choice: with everyone, 1001 and 1002 listed, index 2 gives 1002.
    // No selection gives 0, which is everyone.
    const std::uint32_t toUid =
        selected >= 0 && selected < static_cast<int>(m_recipientIds.size()) ? m_recipientIds[selected] : 0;
    m_logic.OnSend(text, InputFormat(*m_input), toUid);
}

void CDlgChat::OnColour()
{
    const CChatFormat format = InputFormat(*m_input);
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(ToWx(static_cast<COLORREF>(format.colour)));
    wxColourDialog dialog(this, &data);
    // Cancelling leaves the input's format as it was.
    if (dialog.ShowModal() != wxID_OK)
        return;
    ApplyColour(FromWx(dialog.GetColourData().GetColour()));
}

void CDlgChat::ApplyColour(COLORREF colour)
{
    // Face and size stay; every effect goes with the new colour.
    const CChatFormat format = InputFormat(*m_input);
    m_input->SetMsgFormat(format.face, format.size, colour, 0);
}

void CDlgChat::OnEmoticons()
{
    const wxRect r = m_emoticon->GetScreenRect();
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect d = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry();
    // GetRight and GetBottom name the last pixel inside a wxRect, while PickerOrigin works with
    // the edge just past it: a display 1920 wide reports 1919 and is passed as 1920.
    const auto [x, y] =
        CChatLogic::PickerOrigin(r.GetLeft(), r.GetTop(), r.GetBottom() + 1, d.GetRight() + 1, d.GetBottom() + 1);
    // The picker is not kept here; its choice returns as a menu command that Create bound to
    // OnEmoticonPicked.
    new CImageSelector(m_emoticons, m_input->GetEmotions(), x, y, 10, this);
}

void CDlgChat::OnEmoticonPicked(int id)
{
    // Command ids start at ID_FIRST_EMOTICON, so 10013 stands for image 13.
    m_input->InsertEmotion(id - ID_FIRST_EMOTICON);
    m_input->SetFocus();
}

void CDlgChat::AppendNotice(const std::wstring& caption, const std::wstring& text)
{
    m_list->AppendNotice(caption, text, std::time(nullptr));
}

void CDlgChat::AppendReceived(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                              const CChatFormat& format)
{
    m_list->AppendReceived(name, time, text, format);
}

void CDlgChat::AppendSent(const std::wstring& name, const std::wstring& text, const CChatFormat& format)
{
    m_list->AppendSent(name, text, format, std::time(nullptr));
}

void CDlgChat::SetRecipients(const std::vector<std::pair<std::wstring, std::uint32_t>>& entries)
{
    m_recipients->Clear();
    m_recipientIds.clear();
    for (const auto& [name, uid] : entries) {
        m_recipients->Append(name);
        m_recipientIds.push_back(uid);
    }
    // Refilling the choice goes back to everyone, whoever was selected before.
    m_recipients->SetSelection(0);
}
