#include "im/MsgDBManager.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "MsgTextMatch.h"

namespace {

// The nine columns every reader hands out, in tagMsgRecord's order.
#define KV_MSG_COLUMNS "uid, fromid, toid, datetime, message, fontface, fontsize, fontcolor, fontflags"

// The search's own matching, registered on the connection: SQLite's like
// reads the text as UTF-8 (most GBK characters then never match) and takes
// "%" and "_" of the keyword as wildcards.
#define KV_MSG_CONTAINS "kv_msg_contains"

int Contains(std::string_view text, std::string_view keyword)
{
    return MsgTextContains(text, keyword) ? 1 : 0;
}

std::uint32_t U32(const CppSQLite3Query& q, int col)
{
    return static_cast<std::uint32_t>(q.getInt64Field(col, 0));
}

void ReadRow(const CppSQLite3Query& q, tagMsgRecord& r)
{
    r.uid = U32(q, 0);
    r.fromid = U32(q, 1);
    r.toid = U32(q, 2);
    r.datetime = q.getStringField(3, "");
    r.message = q.getStringField(4, "");
    r.fontface = q.getStringField(5, "");
    r.fontsize = U32(q, 6);
    r.fontcolor = U32(q, 7);
    r.fontflags = U32(q, 8);
}

// Runs a reader: bind fills the statement's values; the rows, at most
// limit of them, are appended to out only when every one could be read.
template <typename Bind>
bool Read(CppSQLite3Statement* st, Bind bind, std::list<tagMsgRecord>& out,
          std::size_t limit = static_cast<std::size_t>(-1))
{
    if (!st)
        return false;
    std::list<tagMsgRecord> rows;
    bool ok = true;
    try {
        bind(*st);
        for (CppSQLite3Query q = st->execQuery(); !q.eof() && rows.size() < limit; q.nextRow()) {
            rows.emplace_back();
            ReadRow(q, rows.back());
        }
    } catch (const CppSQLite3Exception&) {
        ok = false;
    }
    // A statement left on a row would keep the file's read lock.
    st->reset();
    if (ok)
        out.splice(out.end(), rows);
    return ok;
}

void BindLine(CppSQLite3Statement& st, int first, std::uint32_t toid, const std::string& datetime,
              const std::string& message, const std::string& fontface, std::uint32_t fontsize, std::uint32_t fontcolor,
              std::uint32_t fontflags)
{
    st.bind(first, toid);
    st.bind(first + 1, datetime);
    st.bind(first + 2, message);
    st.bind(first + 3, fontface);
    st.bind(first + 4, fontsize);
    st.bind(first + 5, fontcolor);
    st.bind(first + 6, fontflags);
}

constexpr const char* kInsertLine =
    "insert into res_msg(fromid, toid, datetime, message, fontface, fontsize, fontcolor, fontflags) "
    "values(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8);";
constexpr const char* kInsertGroupLine =
    "insert into res_msg(isgroup, fromid, toid, datetime, message, fontface, fontsize, fontcolor, fontflags) "
    "values(1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8);";

// The lines after a row, a batch at a time (?4 lines): each direction of a
// conversation is one range of res_msg_from, a group's one of res_msg_to; a
// union, so that a conversation with oneself comes once.
constexpr const char* kNextConversationLines = "select * from (select " KV_MSG_COLUMNS
                                               " from res_msg where fromid = ?2 and toid = ?3 and isgroup is null "
                                               "and uid > ?1 order by uid limit ?4) "
                                               "union "
                                               "select * from (select " KV_MSG_COLUMNS
                                               " from res_msg where fromid = ?3 and toid = ?2 and isgroup is null "
                                               "and uid > ?1 order by uid limit ?4) "
                                               "order by uid limit ?4;";
constexpr const char* kNextGroupLines =
    "select " KV_MSG_COLUMNS " from res_msg where toid = ?2 and isgroup = 1 and uid > ?1 order by uid limit ?4;";
// The newest lines of each direction, then the newest of both; a union, so
// that a conversation with oneself comes once.
constexpr const char* kRecentConversation = "select * from (select " KV_MSG_COLUMNS
                                            " from res_msg where fromid = ?1 and toid = ?2 and isgroup is null "
                                            "order by uid desc limit ?3) "
                                            "union "
                                            "select * from (select " KV_MSG_COLUMNS
                                            " from res_msg where fromid = ?2 and toid = ?1 and isgroup is null "
                                            "order by uid desc limit ?3) "
                                            "order by uid desc limit ?3;";
constexpr const char* kSearchAll =
    "select " KV_MSG_COLUMNS " from res_msg where isgroup is null and " KV_MSG_CONTAINS "(message, ?1);";
constexpr const char* kSearchAllGroups =
    "select " KV_MSG_COLUMNS " from res_msg where isgroup = 1 and " KV_MSG_CONTAINS "(message, ?1);";
constexpr const char* kSearchWith = "select " KV_MSG_COLUMNS
                                    " from res_msg where isgroup is null and (fromid = ?1 or toid = ?1) "
                                    "and " KV_MSG_CONTAINS "(message, ?2);";
constexpr const char* kSearchWithGroups = "select " KV_MSG_COLUMNS
                                          " from res_msg where isgroup = 1 and (fromid = ?1 or toid = ?1) "
                                          "and " KV_MSG_CONTAINS "(message, ?2);";
constexpr const char* kDeleteWith = "delete from res_msg where isgroup is null and (fromid = ?1 or toid = ?1);";
constexpr const char* kDeleteGroup = "delete from res_msg where isgroup = 1 and toid = ?1;";

}  // namespace

CMsgDBManager::~CMsgDBManager()
{
    Close();
}

bool CMsgDBManager::Open(const std::wstring& path)
{
    Close();
    try {
        m_db.setBusyTimeout(kBusyTimeoutMs);
        m_db.openExisting(path);
        if (!m_db.tableExists("res_msg")) {
            Close();
            return false;
        }
        // A file another program holds locked would fail every write later:
        // better known now, while the caller can still say so.
        m_db.execDML("begin immediate transaction;");
        m_db.execDML("rollback transaction;");
        m_db.createFunction(KV_MSG_CONTAINS, &Contains);
        return true;
    } catch (const CppSQLite3Exception&) {
        Close();
        return false;
    }
}

void CMsgDBManager::Close()
{
    m_readAhead = CReadAhead{};
    m_statements.clear();
    m_db.close();
}

CppSQLite3Statement* CMsgDBManager::Statement(const char* sql)
{
    if (!m_db.isOpen())
        return nullptr;
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        try {
            it = m_statements.emplace(sql, m_db.compileStatement(sql)).first;
        } catch (const CppSQLite3Exception&) {
            return nullptr;
        }
    }
    return &it->second;
}

bool CMsgDBManager::Change(const char* sql, const std::function<void(CppSQLite3Statement&)>& bind, int* rows)
{
    if (!m_db.isOpen())
        return false;
    m_readAhead = CReadAhead{};
    try {
        CppSQLite3Statement* st = Statement(sql);
        if (!st)
            return false;
        bind(*st);
        const int changed = st->execDML();
        if (rows)
            *rows = changed;
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CMsgDBManager::Insert(std::uint32_t fromid, std::uint32_t toid, const std::string& datetime,
                           const std::string& message, const std::string& fontface, std::uint32_t fontsize,
                           std::uint32_t fontcolor, std::uint32_t fontflags, int isgroup)
{
    int rows = 0;
    return Change(
               isgroup == 1 ? kInsertGroupLine : kInsertLine,
               [&](CppSQLite3Statement& st) {
                   st.bind(1, fromid);
                   BindLine(st, 2, toid, datetime, message, fontface, fontsize, fontcolor, fontflags);
               },
               &rows) &&
           rows == 1;
}

bool CMsgDBManager::InsertForReceivers(std::uint32_t fromid, std::list<std::uint32_t>& receivers,
                                       const std::string& datetime, const std::string& message,
                                       const std::string& fontface, std::uint32_t fontsize, std::uint32_t fontcolor,
                                       std::uint32_t fontflags)
{
    if (!m_db.isOpen())
        return false;
    m_readAhead = CReadAhead{};
    try {
        m_db.execDML("begin transaction;");
    } catch (const CppSQLite3Exception&) {
        return false;
    }
    try {
        CppSQLite3Statement* st = Statement(kInsertLine);
        if (!st)
            throw CppSQLite3Exception(CPPSQLITE_ERROR, "insert does not compile");
        for (std::uint32_t toid : receivers) {
            st->bind(1, fromid);
            BindLine(*st, 2, toid, datetime, message, fontface, fontsize, fontcolor, fontflags);
            st->execDML();
        }
        m_db.execDML("commit transaction;");
    } catch (const CppSQLite3Exception&) {
        try {
            m_db.execDML("rollback transaction;");
        } catch (const CppSQLite3Exception&) {
            // A failed commit may have ended the transaction already.
        }
        return false;
    }
    receivers.clear();
    return true;
}

bool CMsgDBManager::NextConversationLine(std::uint32_t after, std::uint32_t userA, std::uint32_t userB,
                                         tagMsgRecord& out)
{
    // Either order names the same conversation.
    const CReadAhead::Key key{false, std::min(userA, userB), std::max(userA, userB)};
    return NextLine(key, after, kNextConversationLines, out);
}

bool CMsgDBManager::NextGroupLine(std::uint32_t after, std::uint32_t groupid, tagMsgRecord& out)
{
    return NextLine(CReadAhead::Key{true, groupid, 0}, after, kNextGroupLines, out);
}

bool CMsgDBManager::NextLine(const CReadAhead::Key& key, std::uint32_t after, const char* sql, tagMsgRecord& out)
{
    // The batch read before holds every line of the conversation from its
    // start row on, as the file was then: the line after one of them is the
    // next in the batch. Its end is never taken for the conversation's end:
    // other programs may have stored lines since.
    if (m_readAhead.key == key && after >= m_readAhead.after) {
        while (!m_readAhead.rows.empty() && m_readAhead.rows.front().uid <= after)
            m_readAhead.rows.pop_front();
        if (!m_readAhead.rows.empty()) {
            out = std::move(m_readAhead.rows.front());
            m_readAhead.rows.pop_front();
            m_readAhead.after = out.uid;
            return true;
        }
    }
    m_readAhead = CReadAhead{};
    std::list<tagMsgRecord> rows;
    const bool ok = Read(
        Statement(sql),
        [&](CppSQLite3Statement& st) {
            st.bind(1, after);
            st.bind(2, key.first);
            st.bind(3, key.second);
            st.bind(4, kReadAheadLines);
        },
        rows);
    if (!ok || rows.empty())
        return false;
    out = std::move(rows.front());
    rows.pop_front();
    m_readAhead.key = key;
    m_readAhead.after = out.uid;
    m_readAhead.rows.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    return true;
}

bool CMsgDBManager::RecentConversation(std::uint32_t userA, std::uint32_t userB, std::list<tagMsgRecord>& out,
                                       int count)
{
    if (!m_db.isOpen())
        return false;
    // SQLite reads a negative limit as none at all.
    if (count <= 0)
        return true;
    return Read(
        Statement(kRecentConversation),
        [&](CppSQLite3Statement& st) {
            st.bind(1, userA);
            st.bind(2, userB);
            st.bind(3, count);
        },
        out);
}

bool CMsgDBManager::SearchAll(const std::string& text, std::list<tagMsgRecord>& out, int group)
{
    return Read(
        Statement(group == 1 ? kSearchAllGroups : kSearchAll), [&](CppSQLite3Statement& st) { st.bind(1, text); }, out);
}

bool CMsgDBManager::SearchWith(std::uint32_t id, const std::string& text, std::list<tagMsgRecord>& out, int group)
{
    return Read(
        Statement(group == 1 ? kSearchWithGroups : kSearchWith),
        [&](CppSQLite3Statement& st) {
            st.bind(1, id);
            st.bind(2, text);
        },
        out);
}

bool CMsgDBManager::DeleteWith(std::uint32_t id, int group)
{
    return Change(group == 1 ? kDeleteGroup : kDeleteWith, [&](CppSQLite3Statement& st) { st.bind(1, id); });
}
