/*
 * Keeps one page of user search results and builds the packet that asks for a page. SetMode picks
 * the kind of search, Activate starts it at row 0, and the page moves drop the rows, shift m_start
 * and return the next query. The caller sends that packet and feeds the answers to Add one user at
 * a time. The two button flags are guesses from the page's fill and the start row, as no total is
 * kept here.
 */
#include "im/SearchResultPager.h"

#include "base/TextConv.h"
#include "im/ContactTexts.h"

void CSearchResultPager::SetMode(SEARCH_MODE mode, const std::wstring& keyword)
{
    m_mode = mode;
    m_keyword = keyword;
}

std::optional<CCmdPacket> CSearchResultPager::Activate()
{
    m_previous = false;
    m_next = false;
    m_rows.clear();
    m_start = 0;
    return Search();
}

bool CSearchResultPager::Add(tagUserInfo user)
{
    if (m_rows.size() >= kPageRows)
        return false;
    // The password is emptied before the row is kept, so Rows() does not hand it on.
    user.password.clear();
    m_rows.push_back(std::move(user));
    // A full page is taken as a sign of more; if the last page is exactly full, the next query
    // simply finds nothing.
    m_next = m_rows.size() >= kPageRows;
    return true;
}

std::optional<CCmdPacket> CSearchResultPager::NextPage()
{
    // PreviousPage switches m_next on before its rows arrive, so a move forward can come while the
    // page is empty. m_start then stays put.
    if (m_rows.empty()) {
        m_next = false;
        return std::nullopt;
    }
    m_previous = true;
    m_next = false;
    m_rows.clear();
    m_start += kPageRows;
    return Search();
}

std::optional<CCmdPacket> CSearchResultPager::PreviousPage()
{
    m_next = true;
    m_rows.clear();
    // With 20 rows a page, a start of 40 goes back to 20 and m_previous stays on; a start of 20
    // goes to 0 and turns it off.
    if (m_start <= kPageRows) {
        m_start = 0;
        m_previous = false;
    } else {
        m_start -= kPageRows;
    }
    return Search();
}

std::optional<CCmdPacket> CSearchResultPager::Search() const
{
    if (m_mode == SEARCH_NONE)
        return std::nullopt;
    CCmdPacket packet;
    if (m_mode == SEARCH_BY_NAME) {
        packet.PutAttrib("type", "exact");
        packet.PutAttrib("username", PW2A(m_keyword));
    } else {
        packet.PutAttrib("type", "radom");
    }
    packet.PutAttribUL("startrow", m_start);
    packet.PutAttribUL("rowcount", kPageRows);
    return packet;
}

std::vector<std::wstring> CSearchResultPager::RowTexts(const tagUserInfo& user)
{
    return {PA2W(user.username), PA2W(user.nickname), PA2W(user.depart), PA2W(user.gender),
            CContactTexts::StatusText(user.status)};
}

CSearchResultPager::ADD_VERDICT CSearchResultPager::AddFriendVerdict(std::uint32_t userid, std::uint32_t ownUserId,
                                                                     bool isFriend)
{
    // Zero is tested first, so that it gives ADD_NOTHING even when ownUserId is zero too.
    if (userid == 0)
        return ADD_NOTHING;
    if (userid == ownUserId)
        return ADD_SELF;
    return isFriend ? ADD_ALREADY_FRIEND : ADD_ASK_GROUP;
}

std::wstring CSearchResultPager::AddFriendMessage(ADD_VERDICT verdict)
{
    switch (verdict) {
    case ADD_SELF:
        return L"不能添加自己";
    case ADD_ALREADY_FRIEND:
        return L"已添加过该好友";
    default:
        return std::wstring();
    }
}

// checked[i] belongs to m_rows[i], so the caller must pass the ticks in row order. The shorter of
// the two lists ends the loop.
std::vector<std::uint32_t> CSearchResultPager::CheckedUsers(const std::vector<bool>& checked,
                                                            std::uint32_t ownUserId) const
{
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < m_rows.size() && i < checked.size(); ++i)
        if (checked[i] && m_rows[i].userid != ownUserId && m_rows[i].userid != 0)
            out.push_back(m_rows[i].userid);
    return out;
}
