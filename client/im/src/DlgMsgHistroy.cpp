/*
 * The message history window and the object that opens it. The tree picks a user or work group,
 * the list loads its rows from the store, and the view shows a single message; the search bar
 * feeds the same list. Refresh and delete act on the selected tree node, while export writes the
 * rows now in the list. CMsgHistoryOwner keeps at most one window, which reports its end through
 * the gone callback so that the next request makes a new one.
 */
#include "im/DlgMsgHistroy.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/msgdlg.h>

#include "base/TextConv.h"
#include "im/DlgMsgHisList.h"
#include "im/DlgMsgHisUser.h"
#include "im/DlgMsgHisView.h"
#include "im/DlgMsgHistorySearch.h"
#include "im/MsgDBManager.h"
#include "im/MsgHisExport.h"
#include "im/MsgHisLayout.h"
#include "ui/FileDialog.h"
#include "ui/Gdi.h"
#include "uibase/ButtonST.h"

namespace {

// The first opening's size; the window may grow from there and shrink to
// its minimum.
constexpr CSize kOpeningSize{720, 560};

}  // namespace

CDlgMsgHistroy::CDlgMsgHistroy(CMsgHistoryServices services, std::function<void()> gone)
    : wxDialog(nullptr, IDD, L"历史消息记录", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      m_services(std::move(services)),
      m_gone(std::move(gone))
{
    // The folder is joined without a separator, so appFolder has to end with one. Without a usable
    // icon file the dialog keeps its default icon.
    const wxString logo = wxString(m_services.appFolder) + L"Languages/logo.ico";
    if (wxFileName::FileExists(logo)) {
        wxIconBundle icons(logo, wxBITMAP_TYPE_ICO);
        if (icons.GetIconCount() > 0)
            SetIcons(icons);
    }

    const CFriendTree& friends = m_services.friends();
    // The plan is made once per window and kept, since TreeName looks names up in it later. The
    // workGroups service may be absent, which gives a tree without work groups; friends is called
    // unchecked and has to be set.
    m_plan = PlanMsgHisTree(friends, m_services.workGroups ? m_services.workGroups() : std::vector<tagGROUP_ITEM>());

    m_user = new CDlgMsgHisUser(this, *this, m_services.appFolder);
    m_view = new CDlgMsgHisView(this);
    CMsgHisListContext context;
    context.store = m_services.store;
    // These callbacks look the ids and names up at each call, so a changed own name or friend
    // record shows without building the list anew.
    context.ownId = [this] { return m_services.self().userid; };
    context.ownName = [this] { return OwnName(); };
    context.memberName = [this](std::uint32_t userid) { return MemberName(userid); };
    context.treeName = [this](std::uint32_t userid) { return TreeName(userid); };
    context.smallImages = m_services.smallImages;
    // The list takes a reference to the view, so the view has to be created first.
    m_list = new CDlgMsgHisList(this, std::move(context), *m_view);
    m_search = new CDlgMsgHistorySearch(this, friends, [this](std::uint32_t userid, const std::string& keyword) {
        if (userid == 0)
            m_list->SearchAll(keyword);
        else
            m_list->SearchWith(userid, keyword);
    });

    // The layout for the minimum size only gives the buttons a first rectangle; Arrange places
    // them for the real size.
    const CMsgHistroyLayout l = LayoutMsgHistroy(kMsgHistroyMinSize);
    m_export = new CButtonST(this, IDC_EXPORT, L"导出", l.exportButton);
    m_delete = new CButtonST(this, IDC_DELETE, L"删除", l.deleteButton);
    m_refresh = new CButtonST(this, IDC_REFRESH, L"刷新", l.refreshButton);
    // Export, delete and refresh take images 25, 26 and 27. The number advances even when a
    // picture is missing, so the later buttons keep their own.
    int image = 25;
    for (CButtonST* b : {m_export, m_delete, m_refresh}) {
        const wxImage* picture = m_services.largeImages ? m_services.largeImages->GetImage(image) : nullptr;
        if (picture)
            b->SetIcon(*picture);
        b->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30);
        ++image;
    }
    m_export->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); });
    m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
    m_refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRefresh(); });

    m_user->Tree()->Fill(m_plan);

    SetMinClientSize(wxSize(kMsgHistroyMinSize.cx, kMsgHistroyMinSize.cy));
    SetClientSize(kOpeningSize.cx, kOpeningSize.cy);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        Arrange();
        // The minimum above is a window size guessed from the client's: the
        // frame the window manager adds is known only later.
        const wxSize client = GetClientSize();
        // The correction waits until the size event is over, as resizing inside it would nest
        // another one. The size is read again then because it may have changed, and an axis that
        // is large enough keeps its value.
        if (client.x < kMsgHistroyMinSize.cx || client.y < kMsgHistroyMinSize.cy)
            CallAfter([this] {
                const wxSize now = GetClientSize();
                SetClientSize(std::max(now.x, kMsgHistroyMinSize.cx), std::max(now.y, kMsgHistroyMinSize.cy));
            });
    });
    Bind(wxEVT_CHAR_HOOK, &CDlgMsgHistroy::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgMsgHistroy::OnClose, this);
    // The opening size was set before the size handler was bound, so the first layout is done
    // directly.
    Arrange();
    Centre();
}

CDlgMsgHistroy::~CDlgMsgHistroy()
{
    Gone();
}

// Runs the callback at most once. OnClose comes here first and the destructor again, when it must
// find nothing left. The member is set to null by hand because a moved-from std::function has no
// guaranteed state, and before the call so that a nested Gone does nothing.
void CDlgMsgHistroy::Gone()
{
    if (auto gone = std::move(m_gone)) {
        m_gone = nullptr;
        gone();
    }
}

// For an owner that has already let go of the window: the callback is dropped first, so the later
// destruction can't call into an owner that may be gone.
void CDlgMsgHistroy::Discard()
{
    m_gone = nullptr;
    Destroy();
}

CTreeMsgHisUser* CDlgMsgHistroy::Tree() const
{
    return m_user->Tree();
}

CButtonST* CDlgMsgHistroy::Button(int id) const
{
    switch (id) {
    case IDC_EXPORT:
        return m_export;
    case IDC_DELETE:
        return m_delete;
    case IDC_REFRESH:
        return m_refresh;
    default:
        return nullptr;
    }
}

void CDlgMsgHistroy::Arrange()
{
    const wxSize size = GetClientSize();
    const CMsgHistroyLayout l = LayoutMsgHistroy(CSize(size.x, size.y));
    m_export->SetSize(ToWx(l.exportButton));
    m_delete->SetSize(ToWx(l.deleteButton));
    m_refresh->SetSize(ToWx(l.refreshButton));
    m_search->SetSize(ToWx(l.search));
    m_user->SetSize(ToWx(l.tree));
    m_list->SetSize(ToWx(l.list));
    m_view->SetSize(ToWx(l.view));
}

// A key without Skip ends here. Enter therefore neither presses a default button nor reaches the
// focused control. For Esc the parents of the focused window are walked up, because the focus is
// on a control inside the search bar and not on the bar itself.
void CDlgMsgHistroy::OnCharHook(wxKeyEvent& ev)
{
    const int key = ev.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        return;
    if (key == WXK_ESCAPE) {
        // Esc in the search bar is the bar's, which does nothing with it.
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == m_search)
                return;
        Close();
        return;
    }
    ev.Skip();
}

void CDlgMsgHistroy::OnClose(wxCloseEvent&)
{
    // The owner forgets the window now: an opening before wx deletes it
    // makes a new one.
    Gone();
    Destroy();
}

std::string CDlgMsgHistroy::OwnName() const
{
    return CFriendTree::DisplayName(m_services.self());
}

// Tries the own user, then the friends, and at last gives the number itself, so a stranger with id
// 10023 shows as "10023" and no name is ever missing.
std::string CDlgMsgHistroy::MemberName(std::uint32_t userid) const
{
    const tagUserInfo& self = m_services.self();
    if (userid == self.userid)
        return CFriendTree::DisplayName(self);
    if (const FRIEND_RECORD* f = m_services.friends().FindFriendRecord(userid))
        return CFriendTree::DisplayName(*f);
    return std::to_string(userid);
}

std::string CDlgMsgHistroy::TreeName(std::uint32_t userid) const
{
    const CMsgHisNode* node = FindMsgHisUser(m_plan, userid);
    return node ? node->name : std::string();
}

// A user who isn't in the tree leaves the list and selection as they are. The conversation is
// loaded here and not left to the selection change, so OnRefresh and OnDelete get fresh rows for a
// node that is already selected.
void CDlgMsgHistroy::ShowUserHistory(std::uint32_t userid)
{
    const wxTreeItemId item = Tree()->FindUser(userid);
    const CMsgHisNode* node = Tree()->NodeOf(item);
    if (!node)
        return;
    const std::string name = node->name;
    m_list->LoadConversation(userid, name);
    Tree()->SelectItem(item);
}

// Only the groupid of the argument counts; the list gets the group data the tree holds, copied
// before loading.
void CDlgMsgHistroy::ShowGroupHistory(const tagGROUP_ITEM& group)
{
    const wxTreeItemId item = Tree()->FindGroup(group.groupid);
    const CMsgHisNode* node = Tree()->NodeOf(item);
    if (!node)
        return;
    const tagGROUP_ITEM known = node->group;
    m_list->LoadGroupHistory(known);
    Tree()->SelectItem(item);
}

void CDlgMsgHistroy::RemoveContact(std::uint32_t userid)
{
    Tree()->RemoveUser(userid);
    // Only a deletion the own user asked for here takes the lines with it:
    // the server tells both sides when either ends the friendship.
    if (m_deleteRequests.erase(userid) && m_services.store)
        m_services.store->DeleteWith(userid, 0);
    if (m_list->Model().Peer() == userid)
        m_list->Clear();
}

// Nodes of other kinds have no messages and leave the list unchanged.
void CDlgMsgHistroy::OnShowNode(const CMsgHisNode& node)
{
    if (node.kind == MSGHIS_NODE::USER)
        m_list->LoadConversation(node.id, node.name);
    else if (node.kind == MSGHIS_NODE::WORK_GROUP)
        m_list->LoadGroupHistory(node.group);
}

void CDlgMsgHistroy::OnOpenSession(const tagUserInfo& user)
{
    if (m_services.openSession)
        m_services.openSession(user);
}

void CDlgMsgHistroy::OnDeleteFriend(std::uint32_t userid)
{
    // The request is noted before the service is called, so a RemoveContact that arrives during
    // the call already finds it.
    m_deleteRequests.insert(userid);
    if (m_services.deleteFriend)
        m_services.deleteFriend(userid);
}

void CDlgMsgHistroy::OnRefresh()
{
    const CMsgHisNode* node = Tree()->SelectedNode();
    if (!node)
        return;
    if (node->kind == MSGHIS_NODE::USER)
        ShowUserHistory(node->id);
    else if (node->kind == MSGHIS_NODE::WORK_GROUP)
        ShowGroupHistory(node->group);
}

void CDlgMsgHistroy::OnDelete()
{
    const CMsgHisNode* node = Tree()->SelectedNode();
    if (!node || !m_services.store)
        return;
    // A failed delete leaves the list as it was.
    if (node->kind == MSGHIS_NODE::USER) {
        // The id is copied because the node pointer isn't relied on after the store and tree
        // calls. Reloading after a successful delete brings the list in line with the store.
        const std::uint32_t userid = node->id;
        if (m_services.store->DeleteWith(userid, 0))
            ShowUserHistory(userid);
    } else if (node->kind == MSGHIS_NODE::WORK_GROUP) {
        const tagGROUP_ITEM group = node->group;
        if (m_services.store->DeleteWith(group.groupid, 1))
            ShowGroupHistory(group);
    }
}

void CDlgMsgHistroy::OnExport()
{
    const std::vector<MsgHisRow>& rows = m_list->Model().Rows();
    if (rows.empty()) {
        Tell(L"导出的交流记录不能为空！", true);
        return;
    }
    std::wstring path = AskExportPath();
    if (path.empty())
        return;
    // The extension is completed before the existence check, so the question is about the name
    // really written: "log" becomes "log.txt", while "log.old" stays. The file dialog itself
    // doesn't ask about overwriting.
    if (wxFileName(path).GetExt().empty())
        path += L".txt";
    if (wxFileName::Exists(path) && !AskOverwrite(path))
        return;
    std::wstring reason;
    if (!WriteMsgHisExport(path, MsgHisExportText(rows), reason)) {
        Tell(L"导出失败：" + path + L"\n" + reason, true);
        return;
    }
    Tell(L"导出成功！", false);
}

// An empty result means the user cancelled. A supplied askExportPath service takes the place of
// the dialog, as the services in AskOverwrite and Tell do for theirs.
std::wstring CDlgMsgHistroy::AskExportPath()
{
    if (m_services.askExportPath)
        return m_services.askExportPath(this);
    CFileDialog dialog(this, wxFD_SAVE, L"交流记录 (*.txt)|*.txt|All files (*.*)|*.*", wxString(), L"*.txt");
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().ToStdWstring() : std::wstring();
}

bool CDlgMsgHistroy::AskOverwrite(const std::wstring& path)
{
    if (m_services.askOverwrite)
        return m_services.askOverwrite(this, path);
    // No is the default button, so a hasty Enter keeps the existing file.
    wxMessageDialog ask(this, wxString(path) + L" 已存在。\n要替换它吗？", L"提示",
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    return ask.ShowModal() == wxID_YES;
}

void CDlgMsgHistroy::Tell(const std::wstring& text, bool warning)
{
    if (m_services.tell) {
        m_services.tell(this, text, warning);
        return;
    }
    wxMessageDialog box(this, text, L"提示", wxOK | (warning ? wxICON_WARNING : wxICON_INFORMATION));
    box.ShowModal();
}

// --- the session manager's object ---

namespace {

// Creates the window on the first request and reuses it until it closes. The pointer doesn't own
// the window, which wx deletes after Destroy; the gone callback resets it to null.
class CMsgHistoryOwner : public IMsgHistory {
public:
    explicit CMsgHistoryOwner(std::function<CMsgHistoryServices()> services) : m_services(std::move(services)) {}
    ~CMsgHistoryOwner() override { DestroyWindow(); }

    void ShowUserHistory(std::uint32_t userid) override
    {
        // The window opens and comes to the front even when its tree has no such user.
        Open().ShowUserHistory(userid);
        Raise();
    }
    void ShowGroupHistory(const tagGROUP_ITEM& group) override
    {
        Open().ShowGroupHistory(group);
        Raise();
    }
    void RemoveContact(std::uint32_t userid) override
    {
        if (m_window)
            m_window->RemoveContact(userid);
    }
    bool IsWindowOpen() const override { return m_window != nullptr; }
    void DestroyWindow() override
    {
        // The pointer is cleared before Discard, which also drops the callback capturing this.
        // That matters in the destructor, as wx may delete the window after this object has gone.
        if (CDlgMsgHistroy* window = std::exchange(m_window, nullptr))
            window->Discard();
    }
    CDlgMsgHistroy* Window() const { return m_window; }

private:
    CDlgMsgHistroy& Open()
    {
        if (!m_window)
            m_window = new CDlgMsgHistroy(m_services(), [this] { m_window = nullptr; });
        return *m_window;
    }
    void Raise()
    {
        if (!m_window)
            return;
        // Show alone would leave a minimised window in the task bar.
        if (m_window->IsIconized())
            m_window->Iconize(false);
        m_window->Show();
        m_window->Raise();
    }

    std::function<CMsgHistoryServices()> m_services;
    CDlgMsgHistroy* m_window = nullptr;
};

}  // namespace

MsgHistoryFactory MakeMsgHistoryFactory(std::function<CMsgHistoryServices()> services)
{
    return [services = std::move(services)]() -> std::unique_ptr<IMsgHistory> {
        // The captured function is copied and not moved, so the factory can be called repeatedly.
        return std::make_unique<CMsgHistoryOwner>(services);
    };
}

// Gives null for a null history, for another implementation of the interface and while no window
// is open.
CDlgMsgHistroy* GetMsgHistroyWindow(IMsgHistory* history)
{
    auto* owner = dynamic_cast<CMsgHistoryOwner*>(history);
    return owner ? owner->Window() : nullptr;
}
