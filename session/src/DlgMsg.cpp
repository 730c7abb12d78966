/*
 * Runs the window of one chat session: it builds the columns, tool bar and web pane, hands
 * packets, commands and timer ticks to its parts, and takes them down again. CDlgMsgLayout turns
 * m_state into rectangles, and the methods that change m_state then call RecalcLayout, directly or
 * through ResizeForState. Work that must not run inside its caller is posted through m_posts.
 * OnInitDialog makes the panes; Release ends the session once, and m_released turns late commands
 * and messages away. Destruction waits until m_handlerDepth is 0, so a handler on the stack can
 * finish first.
 */
#include "DlgMsg.h"

#include <algorithm>

#include <gtk/gtk.h>

#include <wx/display.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "ChatLine.h"
#include "DlgMainLeft.h"
#include "DlgMainRight.h"
#include "DlgMsgCalls.h"
#include "DlgMsgEdit.h"
#include "DlgMsgFiles.h"
#include "DlgMsgView.h"
#include "DlgMsgWhiteboard.h"
#include "DlgMsgDesktop.h"
#include "FirstFileDropTarget.h"
#include "HtmlWnd.h"
#include "MsgRichEdit.h"
#include "MsgRichEditView.h"
#include "PeerPacketWriter.h"
#include "ReceivedFileOpener.h"
#include "ShakeRun.h"
#include "base/TextConv.h"
#include "ini/PrivateProfile.h"
#include "skin/SkinApi.h"
#include "sound/SoundPlayer.h"
#include "trace/TraceStream.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"
#include "uibase/RichEditCtrlEx.h"

namespace {

constexpr std::size_t kUrlChars = 1024;

// One player for the library's windows: a shake's sound does not wait.
void PlaySoundFile(const std::wstring& path)
{
    static CSoundPlayer player;
    player.Play(path);
}

}  // namespace

// The system-text callback may come before the panes exist: ShowSystemText then keeps the text and
// finds no view to show it in.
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
      m_loop(loop),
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
            m_leftPane->GetInput()->GetInput()->FocusInput();
    });
    // Enter and Escape never close the window nor press a button; Return
    // still reaches the input, where it sends or breaks the line.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& ev) {
        const int key = ev.GetKeyCode();
        // Return in the input is passed on; Return elsewhere and Escape anywhere stop here,
        // because a char hook that is not skipped yields no further key events.
        const bool toInput = m_leftPane && !m_released && wxWindow::FindFocus() == m_leftPane->GetInput()->GetInput();
        if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_ESCAPE) || (toInput && key != WXK_ESCAPE))
            ev.Skip();
    });
}

CDlgMsg::~CDlgMsg()
{
    EndScreenCapture();
    m_posts.Cancel();
}

// Order matters: the panes come first, since RecalcLayout returns while m_leftPane is null, and
// the history, calls, whiteboard and desktop parts follow them. False is returned when the tool
// bar or the web pane cannot be made; the refresh timer and drop target are then not set up.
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
    m_imageList.Clear();
    LoadEmotionImages(m_imageList);

    wxWindow* client = GetClientPanel();
    // The columns follow the client area once it has its new size.
    client->Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        RecalcLayout();
    });
    const tagDlgMsgRects rects = CDlgMsgLayout::Place(CRect(CPoint(0, 0), GetClientAreaSize()), m_state);
    m_leftPane = new CDlgMainLeft(client, rects.leftPane, *this, *this, m_loop, m_programFolder);
    // The lambda reads m_remoteAVOpen at each call, so the column follows the state without being
    // handed a copy.
    m_rightPane = new CDlgMainRight(
        client, rects.rightPane, [this] { return m_remoteAVOpen; }, m_notify.RequestUserImage(m_peer.Peer().userid),
        m_notify.GetUserImage(m_peer.Self().userid), m_programFolder + L"Languages/user_picture.bmp");
    OpenFiles();

    if (!m_toolBar.Create(client, kBarToolTips, IDC_TOOLBAR))
        return false;
    m_toolBar.SetOwner(this);
    // Gives the bar its rectangle before it is anchored. The second call further down places the
    // web pane, which is created at 20,20 with no size.
    RecalcLayout();
    AddAnchor(m_toolBar.GetBarWindow(), TOP_LEFT, TOP_RIGHT);

    // Without an entry the address is empty and the web pane stays hidden.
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
    ShowRecentHistory();
    OpenCalls();
    OpenWhiteboard();
    OpenDesktop();
    return true;
}

// Asks for 3 rows. Rows 12, 11, 10 from the store are appended as 10, 11, 12; the end mark is
// added only if there was at least one.
void CDlgMsg::ShowRecentHistory()
{
    std::list<tagMsgRecord> rows;
    if (!m_notify.LoadRecentMessages(m_peer.Peer().userid, rows, 3))
        return;
    CMsgRichEditView* history = GetHistory();
    if (!history || rows.empty())
        return;
    // The store gives the latest rows newest first; the history reads
    // forwards, oldest first.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const bool fromPeer = row->fromid == m_peer.Peer().userid;
        history->AppendHistoryLine(fromPeer ? GetPeerName() : L"您", fromPeer ? L"您" : GetPeerName(),
                                   PA2W(row->message), PA2W(row->datetime), PA2W(row->fontface),
                                   static_cast<int>(row->fontsize), static_cast<COLORREF>(row->fontcolor),
                                   static_cast<int>(row->fontflags));
    }
    history->AppendHistoryEnd();
}

// The buttons are cleared first, so applying the skin again does not double them. With false the
// bar stays empty, while the panes still get the call.
void CDlgMsg::ApplySkin(bool skinned)
{
    m_toolBar.Clear();
    if (skinned) {
        SkinMe(L"CChatDialog");
        CreateSkinToolBar(L"IMToolBar", &m_toolBar);
        m_toolBar.SetWatermark(GetSkinWatermark(L"CChatToolBar32"), false);
        Refresh();
    }
    if (m_rightPane)
        m_rightPane->ApplySkin(skinned);
    if (m_leftPane) {
        m_leftPane->GetView()->ApplySkin(skinned);
        m_leftPane->GetInput()->ApplySkin(skinned);
    }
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
    // The same colour as CDlgMainRight::kBackground: 0x00F3DEC7 holds blue 243, green 222 and red
    // 199, red in the lowest byte.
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
    // A window on no known display is measured against display 0. The width is left alone; just
    // the height is cut.
    const wxRect work = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    if (GetSize().y > work.height)
        SetSize(wxSize(GetSize().x, work.height));
}

// An empty rectangle from Place means the pane has no room in this state and is hidden. Sizes may
// arrive before the panes are made, hence the first test.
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

// The minimum is set first, or a shrink could be stopped by the old, taller one. The layout is
// asked for outright because setting an unchanged size need not bring a size event.
void CDlgMsg::ResizeForState(CSize size)
{
    ApplySizeLimits();
    SetSize(wxSize(size.cx, size.cy));
    RecalcLayout();
}

// Both flags change before ShowAV, since the right column asks for m_remoteAVOpen through its
// callback.
void CDlgMsg::ShowAVArea(bool open)
{
    m_remoteAVOpen = open;
    m_state.remoteAVOpen = open;
    if (m_rightPane)
        m_rightPane->ShowAV(open);
    const wxSize now = GetSize();
    const CSize after = CDlgMsgLayout::AfterCallArea(CSize(now.x, now.y), open, m_state.hasTransferRows, m_callGrowth);
    // Remembers what the window is to grow by: 500 to 620 stores 120, which AfterCallArea gets
    // when the call ends. The old value has been read by then, so closing can set it back to 0.
    m_callGrowth = open ? after.cy - now.y : 0;
    ResizeForState(after);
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

// The scope keeps the window alive if a command leads to Release. IDOK and IDCANCEL are taken here
// and do nothing, so they do not end the dialog; ids not listed go to m_peer.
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
    case ID_DLGMSG_CALL:
        if (m_calls)
            TrackPartMenu(*m_calls->MakeCallMenu(), wxDefaultPosition, [this](unsigned choice) {
                // The part may be gone by the time the posted choice runs, so it is tested again.
                if (m_calls)
                    m_calls->Control().OnCallMenu(choice);
            });
        return true;
    case ID_DLGMSG_RECEIVERS:
        ChooseReceivers();
        return true;
    case ID_DLGMSG_FILE:
        ShowFileMenu();
        return true;
    case ID_DLGMSG_WHITEBOARD:
        OnWhiteboardButton();
        return true;
    case ID_DLGMSG_DESKTOP:
        if (m_desktop)
            TrackPartMenu(*m_desktop->MakeMenu(), m_desktop->MenuPosition(), [this](unsigned choice) {
                if (m_desktop)
                    m_desktop->Control().OnDesktopMenu(choice);
            });
        return true;
    default:
        return m_peer.OnCommand(id);
    }
}

// The popup runs its own event loop, in which the window can be released, hence the test after it.
// The choice is posted so that it runs once the menu has closed and the caller has returned. The
// post captures the id and choose but not the menu, which may die after this call.
void CDlgMsg::TrackPartMenu(wxMenu& menu, const wxPoint& at, std::function<void(unsigned)> choose)
{
    CHandlerScope scope(*this);
    const int id = GetPopupMenuSelectionFromUser(menu, at);
    if (m_released || id == wxID_NONE)
        return;
    m_posts.Post([this, id, choose = std::move(choose)] {
        CHandlerScope inner(*this);
        if (!m_released)
            choose(static_cast<unsigned>(id));
    });
}

void CDlgMsg::OnClose(wxCloseEvent& ev)
{
    // The host releases the window inside CloseDlgMsg: this handler is on
    // the stack then, so the object stays until it has returned.
    CHandlerScope scope(*this);
    // The toolkit's close is refused because the host decides about the window's end, through
    // CloseDlgMsg below.
    if (ev.CanVeto())
        ev.Veto();
    if (m_released)
        return;
    if (!AskToCloseWithTransfers())
        return;
    Hide();
    m_notify.CloseDlgMsg(m_peer.Peer().userid);
}

// Offers still waiting for an answer count like running rows, whichever side made them. With
// neither, true comes back and no question is shown.
bool CDlgMsg::AskToCloseWithTransfers()
{
    const CDlgMsgView* view = GetView();
    const bool offers = view && (view->Asks().HasFileOfferSent() || view->Asks().HasFileOfferReceived());
    if (!m_state.hasTransferRows && !offers)
        return true;
    return wxMessageBox(L"您正在传送文件，是否关闭？", L"提示", wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

void CDlgMsg::ShowSystemText(const std::wstring& text)
{
    KV_TRACE(1, "system text: %s\n", WCS2UTF8(text).c_str());
    m_systemTexts.push_back(text);
    if (CDlgMsgView* view = GetView())
        view->ShowSystemLine(text);
}

CDlgMsgView* CDlgMsg::GetView() const
{
    return m_leftPane ? m_leftPane->GetView() : nullptr;
}

CDlgMsgEdit* CDlgMsg::GetInputPane() const
{
    return m_leftPane ? m_leftPane->GetInput() : nullptr;
}

CMsgRichEditView* CDlgMsg::GetHistory() const
{
    return m_leftPane ? m_leftPane->GetView()->GetHistory() : nullptr;
}

bool CDlgMsg::IsVideoCallPending()
{
    const CDlgMsgView* view = GetView();
    return view && (view->Asks().HasVideoCallSent() || view->Asks().HasVideoCallReceived());
}

void CDlgMsg::OnChatMessage(CCmdPacket& packet)
{
    if (m_released)
        return;
    // The toolkit's own attention request needs a realised frame; the hint
    // goes when the user turns to the window.
    if ((IsIconized() || !IsActive()) && GetHandle())
        gtk_window_set_urgency_hint(GTK_WINDOW(GetHandle()), TRUE);
    if (CDlgMsgView* view = GetView())
        view->ShowChatMessage(packet);
    m_notify.UpdateContactTime(m_peer.Peer().userid);
}

void CDlgMsg::ShowOfflineMessage(std::uint32_t time, const std::string& text)
{
    if (m_released)
        return;
    // The line shown and the row saved carry the same body, font, size 9, colour 0 and no flags,
    // so ShowRecentHistory can later show it alike.
    const std::wstring body = DecodeUtf8Lenient(text);
    if (CMsgRichEditView* history = GetHistory())
        history->AppendOfflineMessage(GetPeerName(), time, body, L"宋体", 9, 0, 0);
    m_notify.SaveMessage(m_peer.Peer().userid, m_peer.Self().userid, ChatTimeText(static_cast<std::time_t>(time)),
                         PW2A(body), PW2A(L"宋体"), 9, 0, 0);
}

void CDlgMsg::SetPeerStatus(std::uint8_t status)
{
    m_peer.SetPeerStatus(status);
    // A status other than 0 or 4 counts as the peer being back, so the next departure may show its
    // line again.
    if (status != 0 && status != 4)
        m_peerGoneShown = false;
    if (CDlgMsgView* view = GetView())
        view->UpdateCaption();
}

void CDlgMsg::SendKeyInput(std::uint8_t flag)
{
    if (m_released)
        return;
    CCmdPacket packet;
    WriteKeyInput(packet, flag);
    m_notify.SendPeerPacket(m_peer.Peer().userid, packet);
}

void CDlgMsg::OnKeyInput(std::uint8_t flag)
{
    if (CDlgMsgEdit* input = GetInputPane())
        input->SetHint(flag == 1);
}

// False while a run exists or after Release. m_shake is emptied by a post after the run ends, so a
// new shake is also refused in that short gap.
bool CDlgMsg::StartShake()
{
    if (m_shake || m_released)
        return false;
    // Each place the window takes goes to the trace: the run is over in
    // under a second, too soon to be read back from the screen of a busy
    // machine.
    m_shake = std::make_unique<CShakeRun>(
        m_loop,
        [this](CPoint p) {
            Move(p.x, p.y);
            const wxPoint at = GetPosition();
            KV_TRACE(5, "shake: window at %d,%d\n", at.x, at.y);
        },
        [this] {
            KV_TRACE(5, "shake: ended\n");
            OnShakeEnded();
        });
    PlaySoundFile(m_programFolder + L"sound/Shake.wav");
    if (IsIconized())
        Iconize(false);
    const wxPoint origin = GetPosition();
    m_shake->Start(CPoint(origin.x, origin.y));
    return true;
}

void CDlgMsg::PostCommand(UINT id)
{
    m_posts.Post([this, id] { OnCommand(id, 0); });
}

// Posted so that the close runs with the caller off the stack; a Release before then cancels it,
// as with the other posts here.
void CDlgMsg::PostClose()
{
    m_posts.Post([this] { Close(); });
}

void CDlgMsg::OpenReceivedPath(const std::wstring& path)
{
    OpenReceivedFile(path, m_programFolder);
}

void CDlgMsg::SendFile()
{
    PostSendFile(true, {});
}

void CDlgMsg::SendOrgFile(const std::wstring& path)
{
    PostSendFile(false, path);
}

void CDlgMsg::OnPeerPacket(CCmdPacket& packet)
{
    DispatchPeerPacket(packet, *this);
}

// Ending the activities is repeated at each report; just the line is held back.
void CDlgMsg::OnPeerOffline()
{
    EndPeerActivities();
    // The host may report one departure more than once (the status and the
    // offline notice): the line stands once until the peer is back.
    if (!m_released && !m_peerGoneShown) {
        m_peerGoneShown = true;
        ShowSystemText(kPeerGoneText);
    }
}

// Shared by OnPeerOffline and Release. The parts stay in place here; Release takes them down
// afterwards with its Close calls.
void CDlgMsg::EndPeerActivities()
{
    // Calls, transfers, desktop sharing and whiteboard end here, telling the
    // peer, as each of them comes.
    if (m_calls)
        m_calls->Control().OnPeerOffline();
    if (m_files)
        m_files->Control().OnPeerOffline();
    if (m_whiteboard)
        m_whiteboard->Control().OnPeerOffline();
    if (m_desktop)
        m_desktop->Control().OnPeerOffline();
}

void CDlgMsg::OnRefreshTimer()
{
    ++m_refreshes;
    // The transfer rows take the rates and counts of their sessions;
    // finished offline files are announced.
    if (m_files)
        m_files->Control().Refresh();
}

// The dialog is listed while it runs, so Release can end it with IDCANCEL, the same code a
// released window gives at once. It is found by address rather than popped, so the order in which
// nested dialogs end does not matter. The scope keeps this object alive until the list is put
// right.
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

// The path counts only when pick is false. It is captured by value, since the caller's string may
// be gone when the post runs.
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

void CDlgMsg::OnShakeEnded()
{
    if (m_shake)
        m_shake->Stop();
    // The run's own end call is on the stack: it goes after it.
    m_posts.Post([this] { m_shake.reset(); });
}

// The order matters. m_released goes up first, so a nested call returns and late handlers turn
// back. Uploads and activities end while their parts still exist, then the parts close. Posts are
// cancelled after those steps, so what they queued is dropped too. The window is destroyed here
// only with no handler running; otherwise LeaveHandler does it.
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
    if (m_shake) {
        m_shake->Stop();
        m_shake.reset();
    }
    EndScreenCapture();
    // Unfinished offline uploads tell the file server they stop.
    if (m_files)
        m_files->Control().StopAllUploads();
    EndPeerActivities();
    CloseFiles();
    CloseWhiteboard();
    CloseDesktop();
    CloseCalls();
    if (CMsgRichEditView* history = GetHistory())
        history->ClearAll();
    if (CDlgMsgEdit* input = GetInputPane())
        input->GetInput()->StopWatcher();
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

// With a menu open from OnCommand two scopes are active, so the depth is 2: a Release then leaves
// the window standing, the first exit gives 1, and the second gives 0 and destroys it.
void CDlgMsg::LeaveHandler()
{
    if (--m_handlerDepth == 0 && m_released)
        Destroy();
}
