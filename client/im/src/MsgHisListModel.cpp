/*
 * Holds the history rows of one conversation, group or search and the window of indices that forms
 * the current page. A load clears the old rows, reads the new ones, counts the pages and then
 * picks a page: the last one for a history, the first one for a search result. The page moves only
 * shift m_page, m_first and m_last together; ShownRange cuts that window down to rows that exist.
 */
#include "im/MsgHisListModel.h"

#include <algorithm>

#include "im/MsgDBManager.h"

// The returned reader holds the store by reference, so it must not be called after the store is
// gone. It keeps no position; the caller passes the last row id.
CMsgHisListModel::NextLine CMsgHisListModel::ConversationReader(CMsgDBManager& store, std::uint32_t ownId,
                                                                std::uint32_t peer)
{
    return [&store, ownId, peer](std::uint32_t after, tagMsgRecord& out) {
        return store.NextConversationLine(after, ownId, peer, out);
    };
}

CMsgHisListModel::NextLine CMsgHisListModel::GroupReader(CMsgDBManager& store, std::uint32_t groupid)
{
    return
        [&store, groupid](std::uint32_t after, tagMsgRecord& out) { return store.NextGroupLine(after, groupid, out); };
}

// m_mode and m_groupName are left alone on purpose of use: LoadSearchResult clears first and then
// still reads both to name the receivers.
void CMsgHisListModel::Clear()
{
    m_rows.clear();
    m_peer = 0;
    m_page = 0;
    m_pageCount = 0;
    m_first = 0;
    // With m_first 0 and m_last -1 the window is empty, and a step by Next's arithmetic would land
    // exactly on the first page.
    m_last = -1;
}

void CMsgHisListModel::LoadConversation(const NextLine& next, std::uint32_t ownId, const std::string& ownName,
                                        std::uint32_t peer, const std::string& peerName)
{
    Clear();
    m_mode = kOneToOne;
    m_peer = peer;
    tagMsgRecord r;
    // A row id that does not grow would read the same row for ever.
    for (std::uint32_t after = 0; next(after, r) && r.uid > after; after = r.uid) {
        // The strings are moved out of r, but uid is a plain number and is still intact when the
        // loop step copies it into after.
        m_rows.push_back({r.uid, r.fromid == peer ? peerName : ownName, r.toid == ownId ? ownName : peerName,
                          std::move(r.datetime), std::move(r.message)});
    }
    Paginate();
    Last();
}

void CMsgHisListModel::LoadGroupHistory(const NextLine& next, const std::string& groupName, const NameOf& memberName)
{
    Clear();
    m_mode = kWorkGroup;
    m_groupName = groupName;
    tagMsgRecord r;
    for (std::uint32_t after = 0; next(after, r) && r.uid > after; after = r.uid)
        m_rows.push_back({r.uid, memberName(r.fromid), groupName, std::move(r.datetime), std::move(r.message)});
    Paginate();
    Last();
}

void CMsgHisListModel::LoadSearchResult(const std::list<tagMsgRecord>& found, std::uint32_t ownId,
                                        const std::string& ownName, const NameOf& treeName)
{
    Clear();
    for (const tagMsgRecord& r : found) {
        std::string receiver;
        // The mode is the one set by the latest history load, so a search made within a group
        // shows that group as the receiver.
        if (m_mode == kWorkGroup)
            receiver = m_groupName;
        else
            receiver = r.toid == ownId ? ownName : treeName(r.toid);
        m_rows.push_back(
            {r.uid, r.fromid == ownId ? ownName : treeName(r.fromid), std::move(receiver), r.datetime, r.message});
    }
    Paginate();
    First();
}

void CMsgHisListModel::Paginate()
{
    const int n = static_cast<int>(m_rows.size());
    // Rounds up: if a page held 20 rows, 45 rows would give 2 + 1 = 3 pages, 40 rows 2, and no
    // rows 0.
    m_pageCount = n / kPageRows + (n % kPageRows ? 1 : 0);
}

bool CMsgHisListModel::First()
{
    if (m_pageCount == 0)
        return false;
    m_page = 1;
    m_first = 0;
    m_last = kPageRows - 1;
    return true;
}

bool CMsgHisListModel::Prev()
{
    if (m_page <= 1)
        return false;
    --m_page;
    m_last = m_first - 1;
    m_first = m_last - (kPageRows - 1);
    return true;
}

bool CMsgHisListModel::Next()
{
    if (m_page >= m_pageCount)
        return false;
    ++m_page;
    m_first = m_last + 1;
    m_last = m_first + (kPageRows - 1);
    return true;
}

bool CMsgHisListModel::Last()
{
    if (m_page >= m_pageCount)
        return false;
    m_page = m_pageCount;
    // The window is a full page even when the rows run out. With 20 rows a page and 45 rows, page
    // 3 is 40 to 59, which lets Prev step back to 20 to 39 without a special case.
    m_last = m_pageCount * kPageRows - 1;
    m_first = m_last - (kPageRows - 1);
    return true;
}

std::pair<std::size_t, std::size_t> CMsgHisListModel::ShownRange() const
{
    if (m_page == 0 || m_first < 0)
        return {0, 0};
    // The last page's indices reach past the rows: only those that exist.
    const std::size_t begin = std::min(static_cast<std::size_t>(m_first), m_rows.size());
    // m_last is inclusive and the result is half-open, hence the + 1. In the example of 45 rows,
    // 40 to 59 becomes {40, 45}.
    const std::size_t end = std::min(static_cast<std::size_t>(m_last) + 1, m_rows.size());
    return {begin, std::max(begin, end)};
}

std::wstring CMsgHisListModel::Label() const
{
    return L"当前第" + std::to_wstring(m_page) + L"/" + std::to_wstring(m_pageCount) + L"页";
}
