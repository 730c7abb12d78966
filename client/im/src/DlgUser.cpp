#include "im/DlgUser.h"

#include <wx/treectrl.h>

#include "base/TextConv.h"
#include "im/ContactTree.h"
#include "shell/LoginRules.h"

namespace {

std::wstring ShowName(const tagUserInfo& item)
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
    for (const tagContactTreeGroup& g : BuildContactTree(groups, friends)) {
        int online = 0;
        for (const auto& c : g.contacts)
            online += c.user.status != 0 ? 1 : 0;
        const wxTreeItemId node =
            m_tree->AppendItem(m_tree->GetRootItem(), PA2W(g.groupname) + L" [" + std::to_wstring(online) + L"/" +
                                                          std::to_wstring(g.contacts.size()) + L"]");
        for (const auto& c : g.contacts) {
            std::wstring line = ShowName(c.user);
            if (c.user.status != 0)
                line += L" (" + TrimBlanks(PresenceText(c.user.status)).substr(0, 2) + L")";
            const wxTreeItemId leaf = m_tree->AppendItem(node, line);
            if (c.user.status == 0)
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
