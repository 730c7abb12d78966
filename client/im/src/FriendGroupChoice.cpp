/*
 * Checks the name typed for a new friend group and keeps a sorted choice of groups with one of
 * them selected. OfferTree fills the choice from the friend tree through AddGroupChoice, which
 * keeps the selection on the same group while positions shift. m_selected is an index into
 * m_entries, or -1 for none.
 */
#include "im/FriendGroupChoice.h"

#include <algorithm>
#include <cwctype>

#include "base/TextConv.h"

namespace {

std::wstring Trimmed(const std::wstring& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        ++begin;
    while (end > begin && std::iswspace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// The name field has two uses: the trimmed name when the verdict is OK, otherwise the message that
// tells why not.
CNewGroupName CheckNewGroupName(const std::wstring& text, const CFriendTree& tree)
{
    CNewGroupName out;
    const std::wstring name = Trimmed(text);
    if (name.empty()) {
        out.name = L"组名不能为空";
        return out;
    }
    if (tree.GroupNameExists(name)) {
        out.verdict = CNewGroupName::EXISTS;
        out.name = L"该组已经存在";
        return out;
    }
    out.verdict = CNewGroupName::OK;
    out.name = name;
    return out;
}

void CFriendGroupChoice::OfferTree(const CFriendTree& tree)
{
    for (const CFriendTree::CGroup& group : tree.Groups())
        AddGroupChoice(group.record.groupid, group.name);
    // Comes last because a known id is ignored: if the tree has group 0, its name wins over the
    // default one.
    AddGroupChoice(0, kDefaultGroupName);
}

void CFriendGroupChoice::AddGroupChoice(std::uint32_t groupid, const std::wstring& name)
{
    for (const CEntry& e : m_entries)
        if (e.groupid == groupid)
            return;
    // The selection is remembered by id, as inserting shifts the indexes: with B and D listed and
    // D selected at 1, adding C moves D to 2 and the loop below sets m_selected to 2. The first
    // entry added to a choice without selection becomes selected.
    const std::uint32_t selectedId = m_selected >= 0 ? m_entries[static_cast<std::size_t>(m_selected)].groupid : 0;
    const bool first = m_selected < 0;
    // The choice sorts like the original's sorted list: by the text.
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), name,
                               [](const std::wstring& n, const CEntry& e) { return n < e.name; });
    // upper_bound puts a name behind equal ones, so groups of the same name keep the order in
    // which they were added.
    at = m_entries.insert(at, CEntry{name, groupid});
    const std::uint32_t keep = first ? groupid : selectedId;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].groupid == keep)
            m_selected = static_cast<int>(i);
}

// -1 clears the selection; an index out of range is ignored and the old selection stays.
void CFriendGroupChoice::Select(int index)
{
    if (index >= -1 && index < static_cast<int>(m_entries.size()))
        m_selected = index;
}

// No selection gives 0, which is also the id of the default group.
std::uint32_t CFriendGroupChoice::SelectedGroupId() const
{
    return m_selected >= 0 ? m_entries[static_cast<std::size_t>(m_selected)].groupid : 0;
}
