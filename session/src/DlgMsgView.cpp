/*
 * Joins the title bar, the history control and the invitation logic of one conversation.
 * CMsgViewAsks decides what an invitation says and writes it through the private IAskEntries
 * methods, which pass straight on to the history; a click on a link comes back through OnLink to
 * CMsgViewAsks. Chat lines take a separate path: decoded from the packet, shown, then handed to
 * the host for storing. The caption is built from the owner's present data each time, so
 * UpdateCaption has to run after that data changes.
 */
#include "DlgMsgView.h"

#include "ChatLine.h"
#include "DlgMsg.h"
#include "MsgRichEditView.h"
#include "base/TextConv.h"
#include "skin/SkinApi.h"
#include "ui/Gdi.h"

CDlgMsgView::CDlgMsgView(wxWindow* parent, CDlgMsg& owner, IMsgViewActions& actions)
    : wxPanel(parent, IDD, wxDefaultPosition, wxSize(200, 150), wxTAB_TRAVERSAL | wxBORDER_NONE), m_owner(owner)
{
    // Created before the asks object and the size handler, since both end up using m_history. As a
    // child window it is deleted by wxWidgets.
    m_history = new CMsgRichEditView(this, CRect(0, kTitleHeight, 200, 150));
    m_history->SetImage(owner.GetEmotionImages());
    m_history->AutoURLDetect(true);
    // IAskEntries is a private base, so the conversion is possible only inside this class.
    m_asks = std::make_unique<CMsgViewAsks>(static_cast<IAskEntries&>(*this), actions);
    m_titleBar.Create(this, 0, IDC_TITLEBAR);
    m_titleBar.SetOwner(this);
    Bind(EVT_RICHEDIT_LINK, &CDlgMsgView::OnLink, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        RecalcLayout();
    });
    // The caption item's click: the peer's information.
    Bind(wxEVT_MENU, [this](wxCommandEvent& ev) {
        // Other menu commands are skipped so that they travel on to the parent windows.
        if (ev.GetId() != ID_CAPTION) {
            ev.Skip();
            return;
        }
        tagUserInfo peer = m_owner.GetPeerInfo();
        m_owner.GetNotify().ShowUserInfo(peer);
    });
    UpdateCaption();
}

// m_asks is destroyed with the members, before the wxPanel destructor deletes the child windows,
// so the history control outlives the object that writes to it.
CDlgMsgView::~CDlgMsgView() = default;

void CDlgMsgView::RecalcLayout()
{
    if (!m_history)
        return;
    const wxSize c = GetClientSize();
    if (wxWindow* bar = m_titleBar.GetBarWindow()) {
        bar->SetSize(0, 0, c.x, kTitleHeight);
        bar->Refresh();
    }
    // A view that showed its newest line keeps showing it at its new
    // height; one the user scrolled up stays where he put it.
    const bool atEnd = m_history->IsPositionVisible(m_history->GetLastPosition());
    // The title keeps its 26 pixels, and a pane lower than that gives the history height 0 and not
    // a negative one.
    m_history->SetSize(0, kTitleHeight, c.x, std::max(0, c.y - kTitleHeight));
    if (atEnd)
        m_history->ScrollToBottom();
    m_history->Raise();
    m_history->Show();
}

std::wstring CDlgMsgView::Caption() const
{
    // The form is name(user name status):theme, for example "Name(user 在线↓):theme".
    return m_owner.GetPeerName() + L"(" + m_owner.GetPeerUserName() + L" " + m_owner.GetPeerStatusText() + L"):" +
           m_owner.GetPeerTheme();
}

void CDlgMsgView::UpdateCaption()
{
    // The bar may hold no caption item, for instance while no skin is loaded; the text is then set
    // by the call in ApplySkin.
    CCoolBarItem* item = m_titleBar.GetID(ID_CAPTION);
    if (!item)
        return;
    const std::wstring caption = Caption();
    item->SetText(caption.c_str());
    if (wxWindow* bar = m_titleBar.GetBarWindow())
        bar->Refresh(true);
}

void CDlgMsgView::ApplySkin(bool load)
{
    // Clearing comes first for loading and unloading alike, so a new skin's items are not added to
    // the old ones.
    m_titleBar.Clear();
    if (!load)
        return;
    CreateSkinToolBar(L"IMTitleBar", &m_titleBar);
    m_titleBar.SetWatermark(GetSkinWatermark(L"CChatTitle"), false);
    // Must follow CreateSkinToolBar, because the text goes into an item looked up in the bar.
    UpdateCaption();
    Refresh();
}

void CDlgMsgView::ShowChatMessage(const CCmdPacket& packet)
{
    const tagChatLine line = ReadChatLine(packet);
    m_history->AppendPeerMessage(m_owner.GetPeerName(), line.text, line.face, static_cast<int>(line.size),
                                 static_cast<COLORREF>(line.colour), static_cast<int>(line.flags));
    // The time of arrival, not one the packet may carry.
    const std::string time = ChatTimeText(std::time(nullptr));
    // The peer's id goes first and the own id second, as this line came from the peer. Text and
    // face are narrowed for storing, while the history above got the wide text.
    m_owner.GetNotify().SaveMessage(m_owner.GetPeerInfo().userid, m_owner.GetSelfInfo().userid, time, PW2A(line.text),
                                    PW2A(line.face), static_cast<int>(line.size), static_cast<int>(line.colour),
                                    static_cast<int>(line.flags));
}

void CDlgMsgView::ShowSystemLine(const std::wstring& text)
{
    m_history->AppendSystemLine(kSystemTitle, text);
}

void CDlgMsgView::ReplaceToLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                                const std::wstring& linkText, UINT askType, UINT index, UINT param)
{
    m_history->ReplaceToLink(mask, effects, colour, text, linkText, askType, index, param);
}

void CDlgMsgView::ReplaceToNoLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                                  const std::wstring& linkText, UINT askType, UINT index, UINT param)
{
    m_history->ReplaceToNoLink(mask, effects, colour, text, linkText, askType, index, param);
}

void CDlgMsgView::AddLinkText(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                              const std::wstring& linkText, UINT askType, UINT index)
{
    m_history->AddLinkText(mask, effects, colour, text, linkText, askType, index);
}

bool CDlgMsgView::FindAsk(UINT askType, UINT param) const
{
    return m_history->FindAsk(askType, nullptr, param);
}

void CDlgMsgView::CaretToEnd()
{
    m_history->SetInsertionPointEnd();
}

void CDlgMsgView::OnLink(CRichEditLinkEvent& ev)
{
    const CAskLink* link = ev.GetLink();
    // Events of another control, or without a link record, are left to other handlers.
    if (ev.GetId() != CMsgRichEditView::IDC || !link) {
        ev.Skip();
        return;
    }
    // A copy: the actions may close entries, which moves the records.
    const CAskLink record = *link;
    m_asks->OnLinkClick(ev.GetCode(), record.param, record.linkText);
}
