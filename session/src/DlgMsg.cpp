#include "DlgMsg.h"

#include <algorithm>

#include <gtk/gtk.h>

#include <wx/display.h>
#include <wx/icon.h>
#include <wx/image.h>

#include "DlgMainLeft.h"
#include "DlgMainRight.h"
#include "FirstFileDropTarget.h"
#include "HtmlWnd.h"
#include "ini/PrivateProfile.h"
#include "skin/SkinApi.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"

namespace {

constexpr std::size_t kUrlChars = 1024;

}  // namespace

CDlgMsg::CDlgMsg(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self, std::wstring programFolder,
                 IThreadLoop& loop)
    : CSkinDialog(IDD, nullptr, kClientSize),
      m_peer(notify, peer, self, [this](const std::wstring& text) { ShowSystemText(text); }),
      m_notify(notify),
      m_programFolder(std::move(programFolder)),
      m_ringInSound(m_programFolder + L"sound/ringin.wav"),
      m_systemSound(m_programFolder + L"sound/system.wav"),
      m_globalSound(m_programFolder + L"sound/global.wav"),
      m_callSound(m_programFolder + L"sound/call.wav"),
      m_posts(loop)
{
    Bind(wxEVT_CLOSE_WINDOW, &CDlgMsg::OnClose, this);
    Bind(wxEVT_MAXIMIZE, &CDlgMsg::OnMaximize, this);
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& ev) {
        ev.Skip();
        if (!ev.GetActive())
            return;
        if (GetHandle())
            gtk_window_set_urgency_hint(GTK_WINDOW(GetHandle()), FALSE);
        // The input takes the focus whenever the window does.
        if (m_leftPane && !m_released)
            m_leftPane->GetInput()->SetFocus();
    });
    // Enter and Escape never close the window nor press a button.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& ev) {
        const int key = ev.GetKeyCode();
        if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_ESCAPE)
            ev.Skip();
    });
}

CDlgMsg::~CDlgMsg()
{
    m_posts.Cancel();
}

bool CDlgMsg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    wxImage icon;
    const wxString iconFile = m_programFolder + L"Languages/logo.ico";
    if (wxFileExists(iconFile) && icon.LoadFile(iconFile, wxBITMAP_TYPE_ICO) && icon.IsOk()) {
        icon.Rescale(32, 32);
        SetSmallIcon(icon);
        wxIcon big;
        big.CopyFromBitmap(wxBitmap(icon));
        SetIcon(big);
    }
    SkinMe(L"CChatDialog");

    m_caption = m_peer.Caption();
    SetTitle(m_caption);

    wxWindow* client = GetClientPanel();
    // The columns follow the client area once it has its new size.
    client->Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        RecalcLayout();
    });
    const tagDlgMsgRects rects = CDlgMsgLayout::Place(CRect(CPoint(0, 0), GetClientAreaSize()), m_state);
    m_leftPane = new CDlgMainLeft(client, rects.leftPane);
    m_rightPane = new CDlgMainRight(client, rects.rightPane, [this] { return m_remoteAVOpen; });
    m_transferPane = new wxPanel(client, IDD_TRANSFERS, wxDefaultPosition, wxSize(1, 1));
    m_transferPane->Hide();

    if (!m_toolBar.Create(client, kBarToolTips, IDC_TOOLBAR))
        return false;
    m_toolBar.SetOwner(this);
    RecalcLayout();
    AddAnchor(m_toolBar.GetBarWindow(), TOP_LEFT, TOP_RIGHT);

    const std::wstring url =
        kvini::GetPrivateProfileString(L"Url", L"ChatUrl", L"", kUrlChars, m_programFolder + L"VUVIVI.ini");
    if (!m_htmlPane) {
        m_htmlPane = new CHtmlWnd;
        if (!m_htmlPane->Create(client, CRect(20, 20, 20, 20), IDC_HTML)) {
            delete m_htmlPane;
            m_htmlPane = nullptr;
            return false;
        }
    }
    if (url.empty())
        m_htmlPane->Hide();
    else
        m_htmlPane->Navigate(url, true);
    RecalcLayout();

    ApplySkin(true);

    m_timerId = ID_REFRESH_TIMER;
    m_refreshTimer = m_posts.SetTimer(kRefreshMs, [this] { OnRefreshTimer(); });

    SetDropTarget(new CFirstFileDropTarget([this](const std::wstring& path) { SendFileTo(path); }));
    return true;
}

void CDlgMsg::ApplySkin(bool skinned)
{
    m_toolBar.Clear();
    if (skinned) {
        SkinMe(L"CChatDialog");
        CreateSkinToolBar(L"IMToolBar", &m_toolBar);
        m_toolBar.SetWatermark(GetSkinWatermark(L"CChatToolBar32"), false);
        Refresh();
    }
    // The conversation view, the input pane and the two pane managers take
    // the flag with their own windows.
}

void CDlgMsg::ShowSession(bool minimised)
{
    ApplySizeLimits();
    if (minimised) {
        Iconize(true);
        Show();
        // The urgency hint is asked for at once, before the window manager
        // has mapped the window (the toolkit's own request needs a mapped
        // window); it goes when the user turns to the window.
        gtk_window_set_urgency_hint(GTK_WINDOW(GetHandle()), TRUE);
    } else {
        Show();
    }
}

void CDlgMsg::PaintClientBackground(wxDC& dc)
{
    CSkinDialog::PaintClientBackground(dc);
    dc.SetBrush(wxBrush(wxColour(199, 222, 243)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxPoint(0, 0), GetClientPanel()->GetClientSize());
}

void CDlgMsg::ApplySizeLimits()
{
    const int minHeight = CDlgMsgLayout::MinHeight(m_remoteAVOpen, m_state.hasTransferRows);
    SetMinSize(wxSize(CDlgMsgLayout::kMinWidth, minHeight));
}

void CDlgMsg::OnWindowSized(CSize windowSize)
{
    CSkinDialog::OnWindowSized(windowSize);
    RecalcLayout();
}

void CDlgMsg::OnMaximize(wxMaximizeEvent& ev)
{
    ev.Skip();
    // The maximised height is that of the display's work area (what the
    // panels along the screen's edges leave).
    const int index = wxDisplay::GetFromWindow(this);
    const wxRect work = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    if (GetSize().y > work.height)
        SetSize(wxSize(GetSize().x, work.height));
}

void CDlgMsg::RecalcLayout()
{
    if (!m_leftPane)
        return;
    const tagDlgMsgRects r = CDlgMsgLayout::Place(CRect(CPoint(0, 0), GetClientAreaSize()), m_state);
    if (wxWindow* bar = m_toolBar.GetBarWindow()) {
        bar->SetSize(ToWx(r.toolBar));
        bar->Show();
    }
    m_leftPane->SetSize(ToWx(r.leftPane));
    m_leftPane->Show();
    if (r.transferPane.IsRectEmpty()) {
        m_transferPane->Hide();
    } else {
        m_transferPane->SetSize(ToWx(r.transferPane));
        m_transferPane->Show();
    }
    if (r.rightPane.IsRectEmpty()) {
        m_rightPane->Hide();
    } else {
        m_rightPane->SetSize(ToWx(r.rightPane));
        m_rightPane->Show();
    }
    if (m_htmlPane)
        m_htmlPane->SetSize(ToWx(r.webPane));
}

void CDlgMsg::ResizeForState(CSize size)
{
    ApplySizeLimits();
    SetSize(wxSize(size.cx, size.cy));
    RecalcLayout();
}

void CDlgMsg::ShowAVArea(bool open)
{
    m_remoteAVOpen = open;
    m_state.remoteAVOpen = open;
    if (m_rightPane)
        m_rightPane->ShowAV(open);
    const wxSize now = GetSize();
    ResizeForState(CDlgMsgLayout::AfterCallArea(CSize(now.x, now.y), open, m_state.hasTransferRows));
}

void CDlgMsg::OnTransferPaneChanged(bool hasRows)
{
    m_state.hasTransferRows = hasRows;
    const wxSize now = GetSize();
    ResizeForState(CDlgMsgLayout::AfterTransferRows(CSize(now.x, now.y), m_remoteAVOpen, hasRows));
}

void CDlgMsg::SetSideColumnHidden(bool hidden)
{
    m_state.sideColumnHidden = hidden;
    RecalcLayout();
}

wxWindow* CDlgMsg::GetTransferPane() const
{
    return m_transferPane;
}

bool CDlgMsg::OnCommand(UINT id, int)
{
    CHandlerScope scope(*this);
    if (m_released)
        return true;
    switch (id) {
    case IDOK:
    case IDCANCEL:
    case ID_DLGMSG_NOTHING:
        return true;
    default:
        return m_peer.OnCommand(id);
    }
}

void CDlgMsg::OnClose(wxCloseEvent& ev)
{
    // The host releases the window inside CloseDlgMsg: this handler is on
    // the stack then, so the object stays until it has returned.
    CHandlerScope scope(*this);
    if (ev.CanVeto())
        ev.Veto();
    if (m_released)
        return;
    // Transfers and pending offers ask first; they come with their panes.
    Hide();
    m_notify.CloseDlgMsg(m_peer.Peer().userid);
}

void CDlgMsg::ShowSystemText(const std::wstring& text)
{
    m_systemTexts.push_back(text);
}

void CDlgMsg::SendFile()
{
    PostSendFile(true, {});
}

void CDlgMsg::SendOrgFile(const std::wstring& path)
{
    PostSendFile(false, path);
}

void CDlgMsg::SendFileTo(const std::wstring& path)
{
    m_filesToSend.push_back(path);
}

void CDlgMsg::OnPeerPacket(CCmdPacket& packet)
{
    DispatchPeerPacket(packet, *this);
}

void CDlgMsg::OnPeerOffline()
{
    // Calls, transfers, desktop sharing and whiteboard end here, telling the
    // peer, as each of them comes.
}

void CDlgMsg::OnRefreshTimer()
{
    ++m_refreshes;
    // The transfer rows take the rates and counts of their sessions, each
    // collection under its own lock.
    {
        CAutoLock lock(&m_fileRecvLock);
    }
    {
        CAutoLock lock(&m_fileSendLock);
    }
    {
        CAutoLock lock(&m_uploadLock);
    }
}

int CDlgMsg::RunModal(CSkinDialog& dialog)
{
    if (m_released)
        return IDCANCEL;
    CHandlerScope scope(*this);
    m_modals.push_back(&dialog);
    const int code = dialog.DoModal();
    m_modals.erase(std::find(m_modals.begin(), m_modals.end(), &dialog));
    return code;
}

void CDlgMsg::PostFileRecvDone(std::uint32_t channelId, bool failed)
{
    m_posts.Post([this, channelId, failed] { OnFileRecvDone(channelId, failed); });
}

void CDlgMsg::PostDataRecvDone(std::uint32_t channelId)
{
    m_posts.Post([this, channelId] { OnDataRecvDone(channelId); });
}

void CDlgMsg::PostDesktopViewerClosed()
{
    m_posts.Post([this] { OnDesktopViewerClosed(); });
}

void CDlgMsg::PostSendFile(bool pick, std::wstring path)
{
    m_posts.Post([this, pick, path = std::move(path)] {
        if (pick)
            SendFileTo(L"");
        else
            ShowOrgFileDialog(path);
    });
}

void CDlgMsg::PostShakeEnded()
{
    m_posts.Post([this] { OnShakeEnded(); });
}

void CDlgMsg::PostWhiteboardClosed()
{
    m_posts.Post([this] { OnWhiteboardClosed(); });
}

// The completions find their session by channel id; a channel id without a
// session changes nothing. No receive session exists before the transfers
// come, so these find none.
void CDlgMsg::OnFileRecvDone(std::uint32_t, bool) {}

void CDlgMsg::OnDataRecvDone(std::uint32_t) {}

// Without a desktop receive session (none before desktop sharing comes) the
// viewer's end tells the peer nothing.
void CDlgMsg::OnDesktopViewerClosed() {}

// The office-file dialog comes with the office cabinet.
void CDlgMsg::ShowOrgFileDialog(const std::wstring&) {}

// No shake thread runs before the input pane's shake comes.
void CDlgMsg::OnShakeEnded() {}

// No whiteboard call runs before the whiteboard calls come.
void CDlgMsg::OnWhiteboardClosed() {}

void CDlgMsg::Release()
{
    if (m_released)
        return;
    m_released = true;
    if (m_timerId == ID_REFRESH_TIMER) {
        m_posts.KillTimer(m_refreshTimer);
        m_refreshTimer = 0;
        m_timerId = 0;
    }
    {
        CAutoLock lock(&m_uploadLock);
        m_offlineUploads.clear();
    }
    OnPeerOffline();
    // Every modal loop of the window ends; each returns to its caller,
    // which finds the window released.
    for (CSkinDialog* dialog : m_modals)
        if (dialog->IsModalRunning())
            dialog->EndDialog(IDCANCEL);
    m_posts.Cancel();
    SetDropTarget(nullptr);
    Hide();
    if (m_htmlPane)
        m_htmlPane->Close();
    if (m_handlerDepth == 0)
        Destroy();
}

void CDlgMsg::LeaveHandler()
{
    if (--m_handlerDepth == 0 && m_released)
        Destroy();
}
