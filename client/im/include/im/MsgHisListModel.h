#pragma once
// CMsgHisListModel: what the history list pane holds and decides without a
// window: the rows of the last conversation, work group or search loaded
// (all of them, in load order), their pages of 26 rows, the page label and
// which paging buttons are usable. The pane shows ShownRange() of Rows().
//
// Rows keep the store's narrow ANSI strings as they came; the pane widens
// them for display and the export writes them as they are.
//
// Threads: user-interface thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/MsgRecord.h"

class CMsgDBManager;

struct MsgHisRow {
    std::uint32_t uid = 0;  // the store's row id
    std::string sender;
    std::string receiver;
    std::string time;
    std::string text;
};

class CMsgHisListModel {
public:
    static constexpr int kPageRows = 26;
    enum Mode : int { kOneToOne = 0, kWorkGroup = 1 };

    // The store's reader of one conversation or group: the row after
    // `after`; false at the end or on an error.
    using NextLine = std::function<bool(std::uint32_t after, tagMsgRecord& out)>;
    // A user's name as narrow ANSI text.
    using NameOf = std::function<std::string(std::uint32_t userid)>;

    static NextLine ConversationReader(CMsgDBManager& store, std::uint32_t ownId, std::uint32_t peer);
    static NextLine GroupReader(CMsgDBManager& store, std::uint32_t groupid);

    // Forgets the rows; no page (0 of 0). The mode stays.
    void Clear();
    // Every one-to-one row between the own user and the contact, read row
    // by row until the reader stops (an error keeps what was read); the
    // last page is shown.
    void LoadConversation(const NextLine& next, std::uint32_t ownId, const std::string& ownName, std::uint32_t peer,
                          const std::string& peerName);
    // Every row of the work group; the sender is the member's name.
    void LoadGroupHistory(const NextLine& next, const std::string& groupName, const NameOf& memberName);
    // The rows a search found, named as the history tree names users (an
    // empty name for one not there); the first page is shown. The mode
    // stays: in work-group mode the receiver is the group last shown.
    void LoadSearchResult(const std::list<tagMsgRecord>& found, std::uint32_t ownId, const std::string& ownName,
                          const NameOf& treeName);

    // The paging buttons. True when the page shown changed (the pane then
    // fills its list again).
    bool First();
    bool Prev();
    bool Next();
    bool Last();

    int Page() const { return m_page; }
    int PageCount() const { return m_pageCount; }
    // The page's indices as the paging rules step them; a last page may
    // reach past the loaded rows.
    int FirstIndex() const { return m_first; }
    int LastIndex() const { return m_last; }
    // The rows of the page that exist: [begin, end) of Rows().
    std::pair<std::size_t, std::size_t> ShownRange() const;
    // "当前第%d/%d页".
    std::wstring Label() const;
    // "首页" and "上页"; "下页" and "末页".
    bool CanGoBack() const { return m_page > 1; }
    bool CanGoForward() const { return m_page < m_pageCount; }

    const std::vector<MsgHisRow>& Rows() const { return m_rows; }
    Mode GetMode() const { return m_mode; }
    const std::string& GroupName() const { return m_groupName; }
    // The contact whose conversation is loaded (0: a group, a search or
    // nothing).
    std::uint32_t Peer() const { return m_peer; }

private:
    void Paginate();

    std::vector<MsgHisRow> m_rows;
    Mode m_mode = kOneToOne;
    std::string m_groupName;
    std::uint32_t m_peer = 0;
    int m_page = 0;
    int m_pageCount = 0;
    int m_first = 0;
    int m_last = -1;
};
