#pragma once
// CSearchResultPager: what the search wizard's result page decides. It asks
// the server for ten users at a time, by (part of) a name or who is online,
// keeps the rows of the current page (at most ten: later answers are
// dropped), and says which of the page buttons work. Found users' passwords
// are never kept.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/CmdPacket.h"
#include "interfaces/UserInfo.h"

enum SEARCH_MODE { SEARCH_BY_NAME = 0, SEARCH_ONLINE = 1, SEARCH_NONE = 2 };
enum SEARCH_PURPOSE { SEARCH_CHOOSE_USERS = 0, SEARCH_ADD_FRIEND = 1 };

class CSearchResultPager {
public:
    static constexpr std::uint32_t kPageRows = 10;

    void SetMode(SEARCH_MODE mode, const std::wstring& keyword);
    SEARCH_MODE Mode() const { return m_mode; }
    const std::wstring& Keyword() const { return m_keyword; }

    // The page is shown: the first page, both page buttons off; the search
    // to send (none while no mode was chosen).
    std::optional<CCmdPacket> Activate();
    // One "SEARCH_FRIEND" answer: false when the page is full and it is
    // dropped. A full page turns the next-page button on.
    bool Add(tagUserInfo user);
    // On an empty page only the next-page button goes off (nothing sent).
    std::optional<CCmdPacket> NextPage();
    std::optional<CCmdPacket> PreviousPage();

    const std::vector<tagUserInfo>& Rows() const { return m_rows; }
    std::uint32_t StartRow() const { return m_start; }
    bool PreviousEnabled() const { return m_previous; }
    bool NextEnabled() const { return m_next; }
    // Leaving the page frees the rows.
    void Clear() { m_rows.clear(); }

    // The row's texts: account, real name, department, gender, status.
    static std::vector<std::wstring> RowTexts(const tagUserInfo& user);

    // What "添加" does with the first selected row's user (purpose 1).
    enum ADD_VERDICT { ADD_NOTHING, ADD_SELF, ADD_ALREADY_FRIEND, ADD_ASK_GROUP };
    static ADD_VERDICT AddFriendVerdict(std::uint32_t userid, std::uint32_t ownUserId, bool isFriend);
    // The message of a refusal ("不能添加自己", "已添加过该好友").
    static std::wstring AddFriendMessage(ADD_VERDICT verdict);
    // Purpose 0: the checked rows' user ids without the own user.
    std::vector<std::uint32_t> CheckedUsers(const std::vector<bool>& checked, std::uint32_t ownUserId) const;

private:
    std::optional<CCmdPacket> Search() const;

    SEARCH_MODE m_mode = SEARCH_NONE;
    std::wstring m_keyword;
    std::vector<tagUserInfo> m_rows;
    std::uint32_t m_start = 0;
    bool m_previous = false;
    bool m_next = false;
};
