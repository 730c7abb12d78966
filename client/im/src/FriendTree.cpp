/*
 * Keeps the friend groups and their friends in memory, with sort order, captions and counts that
 * follow each change. A change finds the friend by searching through the groups, edits the record,
 * lets Place restore the order where status or time changed, and tells the observer through
 * Changed, often by way of UpdateGroupCaption. Lookups stop at the first hit, so a user id must
 * sit in one group only. Pointers from the lookups are meant for immediate use, since adding,
 * moving or removing entries can invalidate them.
 */
#include "im/FriendTree.h"

#include <algorithm>
#include <ctime>

#include "base/TextConv.h"

namespace {

struct CBuiltInGroup {
    std::uint32_t id;
    const wchar_t* name;
};

// Groups 0 and 2 carry the same caption until the server names them.
constexpr CBuiltInGroup kBuiltIn[] = {{0, L"我的好友"}, {1, L"我的同学"}, {2, L"我的好友"}, {3, L"其他联系人"}};

std::uint32_t WallClock()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace

// An empty function is replaced by WallClock, so TouchFriend can call m_now without a test.
CFriendTree::CFriendTree(std::function<std::uint32_t()> now) : m_now(now ? std::move(now) : WallClock) {}

// --- rules ---

int CFriendTree::ImageForStatus(std::uint8_t status)
{
    switch (status) {
    case 1:
        return kImageOnline;
    case 2:
        return kImageBusy;
    case 3:
        return kImageAway;
    default:
        return kImageOffline;
    }
}

const std::string& CFriendTree::DisplayName(const tagUserInfo& user)
{
    // Returns a reference into the record, so it is good only while that record exists unchanged.
    return user.nickname.empty() ? user.username : user.nickname;
}

std::wstring CFriendTree::FriendCaption(const tagUserInfo& user)
{
    const std::wstring name = PA2W(DisplayName(user));
    if (user.theme.empty())
        return name;
    std::wstring theme = PA2W(user.theme);
    // Each CR LF pair becomes one space, and the search goes on just behind that space. A single
    // CR or LF is left in the text.
    for (std::size_t at = theme.find(L"\r\n"); at != std::wstring::npos; at = theme.find(L"\r\n", at + 1))
        theme.replace(at, 2, L" ");
    return name + L" - " + theme;
}

std::wstring CFriendTree::GroupCaption(const std::string& name, int present, int total)
{
    return GroupCaption(PA2W(name), present, total);
}

std::wstring CFriendTree::GroupCaption(const std::wstring& name, int present, int total)
{
    return name + L"(" + std::to_wstring(present) + L"/" + std::to_wstring(total) + L")";
}

// Present friends come first, then the later lasttime, then the display name. An absent friend
// with lasttime 900 thus stands below a present one with 100. Two records equal in all three give
// false both ways, which the standard sort and search functions require.
bool CFriendTree::CompareFriends(const FRIEND_RECORD& a, const FRIEND_RECORD& b)
{
    const bool pa = IsPresent(a.status);
    const bool pb = IsPresent(b.status);
    if (pa != pb)
        return pa;
    if (a.lasttime != b.lasttime)
        return a.lasttime > b.lasttime;
    // Byte by byte as unsigned, as the narrow texts compare.
    const std::string& na = DisplayName(a);
    const std::string& nb = DisplayName(b);
    return std::lexicographical_compare(na.begin(), na.end(), nb.begin(), nb.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// --- lookup ---

CFriendTree::CGroup* CFriendTree::Group(std::uint32_t groupid)
{
    for (CGroup& g : m_groups)
        if (g.record.groupid == groupid)
            return &g;
    return nullptr;
}

const CFriendTree::CGroup* CFriendTree::FindGroup(std::uint32_t groupid) const
{
    // Shares the search with the non-const lookup; Group itself changes nothing, so the cast does
    // no harm to a const tree.
    return const_cast<CFriendTree*>(this)->Group(groupid);
}

// Writes the position to index only on a hit, and index may be null when just the group is wanted.
CFriendTree::CGroup* CFriendTree::FriendGroup(std::uint32_t uid, std::size_t* index)
{
    for (CGroup& g : m_groups)
        for (std::size_t i = 0; i < g.friends.size(); ++i)
            if (g.friends[i].userid == uid) {
                if (index)
                    *index = i;
                return &g;
            }
    return nullptr;
}

const CFriendTree::CGroup* CFriendTree::FindFriendGroup(std::uint32_t uid) const
{
    return const_cast<CFriendTree*>(this)->FriendGroup(uid, nullptr);
}

const FRIEND_RECORD* CFriendTree::FindFriendRecord(std::uint32_t uid) const
{
    std::size_t i = 0;
    const CGroup* g = const_cast<CFriendTree*>(this)->FriendGroup(uid, &i);
    return g ? &g->friends[i] : nullptr;
}

// Moves the one friend whose sort key changed to its new place; index must be valid. It is
// compared with its left and then its right neighbour, and searched for only on the side where the
// order is broken. With equal status and times 30, 20, 25 and index 2, the 25 belongs before the
// 20, and rotating gives 30, 25, 20.
void CFriendTree::Place(CGroup& group, std::size_t index)
{
    auto& v = group.friends;
    const auto it = v.begin() + static_cast<std::ptrdiff_t>(index);
    if (it != v.begin() && CompareFriends(*it, *(it - 1))) {
        const auto to = std::upper_bound(v.begin(), it, *it, CompareFriends);
        std::rotate(to, it, it + 1);
    } else if (it + 1 != v.end() && CompareFriends(*(it + 1), *it)) {
        const auto to = std::upper_bound(it + 1, v.end(), *it, CompareFriends);
        std::rotate(it, it + 1, to);
    }
    // The steps above assume that the other friends are in order. AddOrUpdateFriend can replace a
    // record without placing it again, so other entries may be out of order too, and then the
    // whole group is sorted. The stable sort keeps equal friends in their sequence.
    if (!std::is_sorted(v.begin(), v.end(), CompareFriends))
        std::stable_sort(v.begin(), v.end(), CompareFriends);
}

void CFriendTree::Changed()
{
    if (m_observer)
        m_observer->OnFriendTreeChanged();
}

// --- changes ---

void CFriendTree::AddOrUpdateFriend(const FRIEND_RECORD& received)
{
    FRIEND_RECORD record = received;
    // The record is copied so that the password can be dropped before anything is stored in the
    // tree.
    record.password.clear();
    std::size_t index = 0;
    if (CGroup* g = FriendGroup(record.userid, &index)) {
        // The group the node sits in: a friend whose new group was missing
        // at a move stays where it was and moves once it is sent again.
        const std::uint32_t before = g->record.groupid;
        // Stored before a possible move, so that MoveFriend carries the new data along and not the
        // old.
        g->friends[index] = record;
        if (record.groupid != before) {
            MoveFriend(record.userid, record.groupid);
            return;
        }
        // Caption and image again; the order and the count stay.
        Changed();
        return;
    }
    CGroup* g = Group(record.groupid);
    // A friend whose group is unknown is dropped without notice, so groups have to be added before
    // their friends.
    if (!g)
        return;
    g->friends.push_back(std::move(record));
    // Appended at the end first, then Place finds the sorted position.
    Place(*g, g->friends.size() - 1);
    UpdateGroupCaption(g->record.groupid);
}

void CFriendTree::AddOrUpdateGroup(const FRIEND_GROUP_RECORD& record)
{
    if (CGroup* g = Group(record.groupid)) {
        // Only the name is taken over for a known group; its friends and the rest of its record
        // stay.
        g->record.groupname = record.groupname;
        g->name = PA2W(record.groupname);
        g->caption = g->name;
    } else {
        CGroup& added = m_groups.emplace_back();
        added.record = record;
        added.name = PA2W(record.groupname);
        added.caption = added.name;
    }
    UpdateGroupCaption(record.groupid);
}

void CFriendTree::RemoveFriend(std::uint32_t uid)
{
    std::size_t index = 0;
    CGroup* g = FriendGroup(uid, &index);
    if (!g)
        return;
    g->friends.erase(g->friends.begin() + static_cast<std::ptrdiff_t>(index));
    UpdateGroupCaption(g->record.groupid);
}

// The friends in the group go with it. Changed is called directly, as there is no caption left to
// update.
void CFriendTree::RemoveGroup(std::uint32_t groupid)
{
    const auto it =
        std::find_if(m_groups.begin(), m_groups.end(), [&](const CGroup& g) { return g.record.groupid == groupid; });
    if (it == m_groups.end())
        return;
    m_groups.erase(it);
    Changed();
}

// Does nothing when the friend or the target group is unknown or the friend is already there.
void CFriendTree::MoveFriend(std::uint32_t uid, std::uint32_t groupid)
{
    std::size_t index = 0;
    CGroup* from = FriendGroup(uid, &index);
    CGroup* to = Group(groupid);
    if (!from || !to || from == to)
        return;
    // The friend must be out of the old group before AddOrUpdateFriend runs, which then inserts it
    // as new, in order and counted. Were it still there, AddOrUpdateFriend would see a different
    // group and call back here again.
    FRIEND_RECORD record = std::move(from->friends[index]);
    from->friends.erase(from->friends.begin() + static_cast<std::ptrdiff_t>(index));
    // This notifies the observer while the friend is in neither group, so a lookup made from there
    // does not find it.
    UpdateGroupCaption(from->record.groupid);
    // A move caused by USER_ITEM already holds the new group id here; one
    // caused by UPDATE_FRIEND_GROUP still the old one.
    const bool touchesDefault = record.groupid == 0 || groupid == 0;
    // Overwrites the id that the test for group 0 needs, so that test has to stand before this
    // line.
    record.groupid = groupid;
    AddOrUpdateFriend(record);
    if (touchesDefault && m_observer)
        m_observer->OnFriendListStale();
}

void CFriendTree::SetFriendStatus(std::uint32_t uid, std::uint8_t status)
{
    std::size_t index = 0;
    CGroup* g = FriendGroup(uid, &index);
    if (!g)
        return;
    // Status decides both the order and the number of present friends, so the friend is placed
    // again and the caption counted anew.
    g->friends[index].status = status;
    Place(*g, index);
    UpdateGroupCaption(g->record.groupid);
}

void CFriendTree::SetFriendTheme(std::uint32_t uid, const std::string& theme)
{
    std::size_t index = 0;
    CGroup* g = FriendGroup(uid, &index);
    if (!g)
        return;
    // The theme is part of the caption but not of the sort order, so a notice is enough and Place
    // is not needed.
    g->friends[index].theme = theme;
    Changed();
}

void CFriendTree::SetFriendLocation(std::uint32_t uid, const std::string& location)
{
    std::size_t index = 0;
    // The location is neither in the caption nor in the sort order, so the observer is not called.
    if (CGroup* g = FriendGroup(uid, &index))
        g->friends[index].ipinfo = location;
}

void CFriendTree::TouchFriend(std::uint32_t uid)
{
    std::size_t index = 0;
    CGroup* g = FriendGroup(uid, &index);
    if (!g)
        return;
    // With the newest time an absent friend rises to the top of the absent ones but stays below
    // those present, since presence is compared first.
    g->friends[index].lasttime = m_now();
    Place(*g, index);
    Changed();
}

void CFriendTree::ClearAll()
{
    m_groups.clear();
    Changed();
}

// Can be called again at any time: a group whose id exists is left alone, whatever its name. Group
// 0 goes to the front and the others to the end, so a tree holding 2 and 5 becomes 0, 2, 5, 1, 3.
void CFriendTree::CreateDefaultGroups()
{
    for (const CBuiltInGroup& b : kBuiltIn) {
        if (Group(b.id))
            continue;
        CGroup g;
        g.record.groupid = b.id;
        g.record.groupname = PW2A(b.name);
        g.name = b.name;
        // The bare name stands without counts until UpdateGroupCaption runs for this group.
        g.caption = b.name;
        if (b.id == 0)
            m_groups.insert(m_groups.begin(), std::move(g));
        else
            m_groups.push_back(std::move(g));
    }
    Changed();
}

// Counts anew each time instead of keeping a running number, so no change can let it drift: two
// present of five give "(2/5)" behind the name. It notifies the observer itself, so callers need
// no Changed of their own.
void CFriendTree::UpdateGroupCaption(std::uint32_t groupid)
{
    CGroup* g = Group(groupid);
    if (!g)
        return;
    int present = 0;
    for (const FRIEND_RECORD& f : g->friends)
        present += IsPresent(f.status) ? 1 : 0;
    // The name comes from the record: a name holding "(" keeps it.
    g->caption = GroupCaption(g->name, present, static_cast<int>(g->friends.size()));
    Changed();
}

// --- queries ---

bool CFriendTree::GroupNameExists(const std::wstring& name) const
{
    // Compares the whole name exactly, so names that differ in case or in outer blanks count as
    // different.
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [&](const CGroup& g) { return PA2W(g.record.groupname) == name; });
}

int CFriendTree::GetGroupMemberCount(std::uint32_t groupid) const
{
    const CGroup* g = FindGroup(groupid);
    return g ? static_cast<int>(g->friends.size()) : 0;
}

// This and the getters below give an empty text or 0 for an unknown friend, the same as for a
// field that is empty or 0.
std::wstring CFriendTree::GetUserName(std::uint32_t uid) const
{
    const FRIEND_RECORD* r = FindFriendRecord(uid);
    return r ? PA2W(r->username) : std::wstring();
}

std::wstring CFriendTree::GetUserDisplayName(std::uint32_t uid) const
{
    const FRIEND_RECORD* r = FindFriendRecord(uid);
    return r ? PA2W(DisplayName(*r)) : std::wstring();
}

std::wstring CFriendTree::GetUserTheme(std::uint32_t uid) const
{
    const FRIEND_RECORD* r = FindFriendRecord(uid);
    return r ? PA2W(r->theme) : std::wstring();
}

std::wstring CFriendTree::GetUserLocation(std::uint32_t uid) const
{
    const FRIEND_RECORD* r = FindFriendRecord(uid);
    return r ? PA2W(r->ipinfo) : std::wstring();
}

std::uint8_t CFriendTree::GetUserStatus(std::uint32_t uid) const
{
    const FRIEND_RECORD* r = FindFriendRecord(uid);
    return r ? r->status : 0;
}

std::uint16_t CFriendTree::GetUserOnlineDays(std::uint32_t uid) const
{
    const FRIEND_RECORD* r = FindFriendRecord(uid);
    return r ? r->onlinedays : 0;
}

std::size_t CFriendTree::GetFriendCount() const
{
    std::size_t n = 0;
    for (const CGroup& g : m_groups)
        n += g.friends.size();
    return n;
}

// Builds separate copies in the order of the tree, so later changes to the tree do not show in a
// list already handed out.
std::list<tagContactTreeGroup> CFriendTree::ContactTreeGroups() const
{
    std::list<tagContactTreeGroup> out;
    for (const CGroup& g : m_groups) {
        tagContactTreeGroup& node = out.emplace_back();
        node.groupid = g.record.groupid;
        node.groupname = g.record.groupname;
        for (const FRIEND_RECORD& f : g.friends) {
            tagContactTreeUser& user = node.contacts.emplace_back();
            user.user = f;
            // Taken from the record, not from the group around it. The two differ for a friend
            // whose new group was missing when the record came.
            user.groupid = f.groupid;
            user.invitatorid = f.invitatorid;
            user.acceptflag = f.acceptflag;
            user.lasttime = f.lasttime;
        }
    }
    return out;
}
