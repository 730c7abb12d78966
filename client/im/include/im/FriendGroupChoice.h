#pragma once
// What the two friend-list dialogs decide: whether a new group's name is
// taken, and the sorted group choice of a friend request (one entry per
// group id, the first group offered selected wherever it sorts to).
//
// Threads: any; no shared state.
#include <cstdint>
#include <string>
#include <vector>

#include "im/FriendTree.h"

// The name a new friend group gets, and why it is refused.
struct CNewGroupName {
    enum Verdict { OK, EMPTY, EXISTS } verdict = EMPTY;
    std::wstring name;  // trimmed; the message for a refusal otherwise
};

// Blanks at both ends go; the comparison with the tree's groups is exact
// (a name in another letter case is a new group).
CNewGroupName CheckNewGroupName(const std::wstring& text, const CFriendTree& tree);

class CFriendGroupChoice {
public:
    // The built-in group every friend request can go to.
    static constexpr const wchar_t* kDefaultGroupName = L"我的好友";

    struct CEntry {
        std::wstring name;
        std::uint32_t groupid = 0;
    };

    // The tree's groups in tree order, then group 0 "我的好友".
    void OfferTree(const CFriendTree& tree);
    // Nothing for a group id already offered; the first entry offered is
    // the selected one.
    void AddGroupChoice(std::uint32_t groupid, const std::wstring& name);

    // Sorted by name as the choice shows them.
    const std::vector<CEntry>& Entries() const { return m_entries; }
    // -1 while empty.
    int Selection() const { return m_selected; }
    void Select(int index);
    // The selected entry's group id, 0 when nothing is selected.
    std::uint32_t SelectedGroupId() const;

private:
    std::vector<CEntry> m_entries;
    int m_selected = -1;
};
