/*
 * Shows one stored message as three caption lines and a rich text body. ShowRow replaces all four
 * together and Clear puts back the bare captions, so nothing of an earlier row stays behind. Each
 * resize asks LayoutMsgHisView for the rectangles again.
 */
#include "im/DlgMsgHisView.h"

#include <wx/stattext.h>

#include "im/MsgHisLayout.h"
#include "ui/Gdi.h"
#include "uibase/RichEditCtrlEx.h"

CDlgMsgHisView::CDlgMsgHisView(wxWindow* parent) : wxPanel(parent, IDD, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE)
{
    m_sender = new wxStaticText(this, IDC_SENDER, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_receiver = new wxStaticText(this, IDC_RECEIVER, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_time = new wxStaticText(this, IDC_TIME, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_text = new CRichEditCtrlEx(this, IDC_TEXT, CRect(0, 28, 200, 100), true);
    // The default style applies to text inserted from now on, the basic style to text without
    // attributes of its own, so both get the same 9 point face.
    wxRichTextAttr style = m_text->GetDefaultStyleEx();
    style.SetFontFaceName(L"Tahoma");
    style.SetFontSize(9);
    m_text->SetDefaultStyle(style);
    m_text->SetBasicStyle(style);
    m_text->AutoURLDetect(true);
    // The strip lies beside the programs; without it emoticons show as
    // their codes.
    LoadEmotionImages(m_emoticons);
    m_text->SetImage(m_emoticons);
    Clear();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        Arrange();
    });
}

void CDlgMsgHisView::Arrange()
{
    const wxSize size = GetClientSize();
    const CMsgHisViewLayout l = LayoutMsgHisView(CSize(size.x, size.y));
    m_sender->SetSize(ToWx(l.sender));
    m_receiver->SetSize(ToWx(l.receiver));
    m_time->SetSize(ToWx(l.time));
    m_text->SetSize(ToWx(l.text));
}

void CDlgMsgHisView::ShowRow(const std::wstring& sender, const std::wstring& receiver, const std::wstring& time,
                             const std::wstring& text)
{
    // SetLabelText shows an ampersand in a name as it is: "A&B" stays "A&B", where SetLabel would
    // take the "&" as a mnemonic mark.
    m_sender->SetLabelText(L"发信人：" + sender);
    m_receiver->SetLabelText(L"收信人：" + receiver);
    m_time->SetLabelText(L"时间：" + time);
    m_text->ClearAllText();
    // The stored face, size, colour and effects are not the view's.
    m_text->AppendMsg(text, std::wstring(), 0, 0, 0);
    // A long message is to be read from its first line, so the caret and the scroll position go
    // back to the start after the append.
    m_text->SetInsertionPoint(0);
    m_text->ShowPosition(0);
}

void CDlgMsgHisView::Clear()
{
    m_sender->SetLabelText(L"发信人：");
    m_receiver->SetLabelText(L"收信人：");
    m_time->SetLabelText(L"时间：");
    m_text->ClearAllText();
}
