#include "im/DlgUser.h"

#include <algorithm>

#include <wx/treectrl.h>

#include "base/TextConv.h"
#include "shell/LoginRules.h"

namespace {

std::wstring ShowName(const tagUSER_ITEM& item)
{
    const std::wstring nick = PA2W(item.nickname);
    return nick.empty() ? PA2W(item.username) : nick;
}

}  // namespace

CDlgUser::CDlgUser(wxWindow* parent) : CSkinChildDialog(IDD, parent, CSize(240, 400))
{
    m_tree = new wxTreeCtrl(this, IDC_CONTACT_TREE, wxPoint(0, 0), wxSize(240, 400),
                            wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_FULL_ROW_HIGHLIGHT);
    m_tree->AddRoot(L"");
    AddAnchor(m_tree, TOP_LEFT, BOTTOM_RIGHT);
}

void CDlgUser::PrepareContactTree()
{
    ClearContactTree();
}

void CDlgUser::ClearContactTree()
{
    m_friends.clear();
    m_tree->DeleteChildren(m_tree->GetRootItem());
}

void CDlgUser::ApplySkin()
{
    ApplyColours();
    Refresh();
}

void CDlgUser::ShowContacts(const std::vector<tagContactGroupItem>& groups, const std::vector<tagUSER_ITEM>& friends)
{
    m_friends = friends;
    m_tree->Freeze();
    m_tree->DeleteChildren(m_tree->GetRootItem());
    // Group 0 is the default group "我的好友"; the server's groups follow in
    // the order they came.
    std::vector<tagContactGroupItem> all;
    all.push_back({0, ""});
    for (const auto& g : groups)
        if (g.groupid != 0)
            all.push_back(g);
    for (const auto& g : all) {
        std::vector<const tagUSER_ITEM*> members;
        for (const auto& f : friends)
            if (f.groupid == g.groupid)
                members.push_back(&f);
        if (g.groupid != 0 && members.empty() && groups.empty())
            continue;
        // On-line friends first; within each part the manager's order, which
        // is that of the user ids.
        std::stable_sort(members.begin(), members.end(), [](const tagUSER_ITEM* a, const tagUSER_ITEM* b) {
            return (a->status != 0) > (b->status != 0);
        });
        int online = 0;
        for (const auto* m : members)
            online += m->status != 0 ? 1 : 0;
        const std::wstring name = g.groupid == 0 ? std::wstring(L"我的好友") : PA2W(g.groupname);
        const wxTreeItemId node = m_tree->AppendItem(
            m_tree->GetRootItem(),
            name + L" [" + std::to_wstring(online) + L"/" + std::to_wstring(members.size()) + L"]");
        for (const auto* m : members) {
            std::wstring line = ShowName(*m);
            if (m->status != 0)
                line += L" (" + TrimBlanks(PresenceText(m->status)).substr(0, 2) + L")";
            const wxTreeItemId leaf = m_tree->AppendItem(node, line);
            if (m->status == 0)
                m_tree->SetItemTextColour(leaf, wxColour(128, 128, 128));
        }
        m_tree->Expand(node);
    }
    m_tree->Thaw();
}

std::wstring CDlgUser::GetUserShowName(std::uint32_t userId) const
{
    for (const auto& f : m_friends)
        if (f.userid == userId)
            return ShowName(f);
    return L"";
}
