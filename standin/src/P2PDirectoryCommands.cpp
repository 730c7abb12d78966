/*
 * Keeps a directory of the files and folders that connected users share, in an SQLite database in
 * memory, and answers searches and listings from it. Handle dispatches each command to a method
 * that checks its input, runs one or more CStatement queries and sends the rows as packets. Rows
 * belong to the session that added them and vanish with DropSession, while lookups go by user id
 * or hash across all sessions. If the database could not be opened, m_db is null: additions store
 * nothing and queries find no rows.
 */
#include "P2PDirectoryCommands.h"

#include <sqlite3.h>

#include <vector>

#include "FieldLimits.h"

namespace {

// Accepts exactly 32 hex digits in one letter case. Folders use lower case and files upper case,
// so the case tells them apart; a hash made of decimal digits alone passes for both.
bool IsHex(const std::string& text, bool upper)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f'))))
            return false;
    return true;
}

// One prepared statement, its parameters bound from 1 on.
class CStatement {
public:
    CStatement(sqlite3* db, const char* sql)
    {
        // A failed prepare leaves m_st null, which turns Bind into a no-op and makes Step and Run
        // return false, so callers need no check of their own.
        if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            m_st = nullptr;
    }
    // Finalizing a null statement does nothing. Statements are locals or temporaries, so they are
    // gone before the destructor closes the database, which SQLite refuses to do while one is
    // open.
    ~CStatement() { sqlite3_finalize(m_st); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    // Calls must follow the order of the "?" marks, since each Bind takes the next index.
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be passed.
    CStatement& Bind(const std::string& text)
    {
        if (m_st)
            sqlite3_bind_text(m_st, ++m_index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    CStatement& Bind(std::int64_t n)
    {
        if (m_st)
            sqlite3_bind_int64(m_st, ++m_index, n);
        return *this;
    }
    // True while there is a row to read, so it serves as a loop condition; an error ends the loop
    // just like the last row.
    bool Step() { return m_st && sqlite3_step(m_st) == SQLITE_ROW; }
    // For statements that return no rows: true when they ran to the end.
    bool Run() { return m_st && sqlite3_step(m_st) == SQLITE_DONE; }
    // Valid only after Step returned true. A NULL column becomes an empty string, and the byte
    // count keeps text with embedded zeros whole.
    std::string Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_st, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_st, column))) : std::string();
    }
    std::uint32_t Number(int column) const { return static_cast<std::uint32_t>(sqlite3_column_int64(m_st, column)); }

private:
    sqlite3_stmt* m_st = nullptr;
    int m_index = 0;
};

}  // namespace

CP2PDirectoryCommands::CP2PDirectoryCommands(CCommandContext& context) : m_ctx(context)
{
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        m_ctx.Log().Once("p2p directory", "the shared-file directory cannot be made: nothing is shared");
        // SQLite may hand out a handle even when opening fails, and that handle has to be closed
        // as well.
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    Exec(
        "CREATE TABLE entry(session INTEGER NOT NULL, userid INTEGER NOT NULL, filehash TEXT NOT NULL, "
        "filename TEXT NOT NULL, filesize INTEGER NOT NULL, filetype TEXT NOT NULL, filedir TEXT NOT NULL, "
        "isdir INTEGER NOT NULL, PRIMARY KEY(session, filehash))");
    // The primary key starts with the session, so it does not help queries that look up a hash
    // alone, as Sharers does.
    Exec("CREATE INDEX entry_hash ON entry(filehash)");
}

CP2PDirectoryCommands::~CP2PDirectoryCommands()
{
    sqlite3_close(m_db);
}

bool CP2PDirectoryCommands::Exec(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

const CCommandTable<CP2PDirectoryCommands>& CP2PDirectoryCommands::Table()
{
    static const CCommandTable<CP2PDirectoryCommands> table{
        {"ADD_P2PFILE", &CP2PDirectoryCommands::AddFile},   {"DEL_P2PFILE", &CP2PDirectoryCommands::DelFile},
        {"SEARCH_P2PFILE", &CP2PDirectoryCommands::Search}, {"GET_P2PDIR", &CP2PDirectoryCommands::GetDir},
        {"GET_P2PFILE", &CP2PDirectoryCommands::GetFile},   {"GET_P2PSOURCE", &CP2PDirectoryCommands::GetSource},
        {"GET_P2PUSER", &CP2PDirectoryCommands::GetUser},
    };
    return table;
}

bool CP2PDirectoryCommands::Handle(CSession& session, const CCmdPacket& packet)
{
    return Table().Dispatch(*this, session, packet);
}

void CP2PDirectoryCommands::DropSession(SessionId id)
{
    // Session ids are cast to the signed type SQLite stores, in the same way wherever they are
    // bound, so stored and searched values match. The temporary statement is finalized at the end
    // of this line.
    CStatement(m_db, "DELETE FROM entry WHERE session = ?").Bind(static_cast<std::int64_t>(id)).Run();
}

void CP2PDirectoryCommands::AddFile(CSession& s, const CCmdPacket& p)
{
    const std::string hash = p.GetAttrib("filehash");
    const std::string name = p.GetAttrib("filename");
    const std::string type = p.GetAttrib("filetype");
    const std::string folder = p.GetAttrib("filedir");
    // The type "dir" marks a folder; it selects the hash case, the length limit for the name and
    // the values stored below.
    const bool isDir = type == "dir";
    const std::uint32_t size = p.GetAttribUL("filesize");
    // Both kinds need a name and a hash in their own case. A file must also have a size; for a
    // folder the size is ignored.
    if (isDir ? !IsHex(hash, false) || name.empty() : !IsHex(hash, true) || size == 0 || name.empty()) {
        m_ctx.Refuse(s, "VUD_IM", "ADD_P2PFILE", "not a shared file or folder");
        return;
    }
    if (!m_ctx.Fits(s, "VUD_IM", "ADD_P2PFILE", name, isDir ? fields::kSharedFolder : fields::kSharedFileName) ||
        !m_ctx.Fits(s, "VUD_IM", "ADD_P2PFILE", type, fields::kSharedFileType) ||
        !m_ctx.Fits(s, "VUD_IM", "ADD_P2PFILE", folder, fields::kSharedFolder))
        return;
    // The entry's own hash is left out of the count, so sharing it again works at the limit. With
    // a limit of 100 and 100 rows, a known hash counts 99 and passes, while a new one counts 100
    // and is refused.
    CStatement count(m_db, "SELECT COUNT(*) FROM entry WHERE session = ? AND filehash <> ?");
    count.Bind(static_cast<std::int64_t>(s.id)).Bind(hash);
    if (count.Step() && count.Number(0) >= m_ctx.Settings().maxSharesPerUser) {
        m_ctx.Log().Once("p2p cap", std::to_string(s.uid),
                         "user " + std::to_string(s.uid) + " shares more than the directory keeps per user");
        m_ctx.Refuse(s, "VUD_IM", "ADD_P2PFILE", "too many shared entries");
        return;
    }
    // The key is session and hash, so adding the same content again replaces the row, even under a
    // new name. A folder is stored with size 0 and without type or directory, whatever the request
    // said.
    CStatement(m_db,
               "INSERT OR REPLACE INTO entry(session, userid, filehash, filename, filesize, filetype, filedir, isdir) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(static_cast<std::int64_t>(s.id))
        .Bind(static_cast<std::int64_t>(s.uid))
        .Bind(hash)
        .Bind(name)
        .Bind(static_cast<std::int64_t>(isDir ? 0 : size))
        .Bind(isDir ? std::string() : type)
        .Bind(isDir ? std::string() : folder)
        .Bind(static_cast<std::int64_t>(isDir ? 1 : 0))
        .Run();
}

void CP2PDirectoryCommands::DelFile(CSession& s, const CCmdPacket& p)
{
    // Limited to the asker's own session, so nobody can remove another's entry; an unknown hash
    // deletes nothing.
    CStatement(m_db, "DELETE FROM entry WHERE session = ? AND filehash = ?")
        .Bind(static_cast<std::int64_t>(s.id))
        .Bind(p.GetAttrib("filehash"))
        .Run();
}

void CP2PDirectoryCommands::Search(CSession& s, const CCmdPacket& p)
{
    const std::string express = p.GetAttrib("express");
    const std::string type = p.GetAttrib("filetype");
    if (!m_ctx.Fits(s, "VUD_IM", "SEARCH_P2PFILE", express, fields::kSharedFileName) ||
        !m_ctx.Fits(s, "VUD_IM", "SEARCH_P2PFILE", type, fields::kSharedFileType))
        return;
    // One hit per content: the first sharer's record, with the number of
    // users on line who share it.
    CStatement hits(m_db,
                    "SELECT e.filehash, MIN(e.userid), e.filename, e.filesize, e.filetype, e.filedir, "
                    "COUNT(DISTINCT e.userid) FROM entry e "
                    "WHERE e.isdir = 0 AND e.userid <> ? AND instr(lower(e.filename), lower(?)) > 0 "
                    "AND (? = '' OR e.filetype = ?) GROUP BY e.filehash ORDER BY e.filehash LIMIT ?");
    // type is bound twice: once for the test that switches the filter off, once for the
    // comparison. With a single MIN, SQLite takes the plain columns from the row holding the
    // lowest userid, so name and folder belong to the user named in the hit. SQLite's own lower()
    // folds ASCII letters only.
    hits.Bind(static_cast<std::int64_t>(s.uid))
        .Bind(express)
        .Bind(type)
        .Bind(type)
        .Bind(static_cast<std::int64_t>(m_ctx.Settings().maxSearchHits));
    while (hits.Step()) {
        CCmdPacket hit("VUD_IM", "SEARCH_P2PFILE", 0, s.uid);
        // The client's searchid is echoed so that it can assign the hit to its search. No closing
        // packet follows, and a search without hits sends nothing.
        hit.PutAttribUL("searchid", p.GetAttribUL("searchid"));
        hit.PutAttrib("filehash", hits.Text(0));
        hit.PutAttribUL("userid", hits.Number(1));
        hit.PutAttrib("filename", hits.Text(2));
        hit.PutAttribUL("filesize", hits.Number(3));
        hit.PutAttrib("filetype", hits.Text(4));
        hit.PutAttrib("filedir", hits.Text(5));
        hit.PutAttribUL("source", hits.Number(6));
        m_ctx.Send(s, hit);
    }
}

void CP2PDirectoryCommands::GetDir(CSession& s, const CCmdPacket& p)
{
    // Here and in GetFile searchid is the id of the user whose shares are listed, not the number
    // of a search.
    const std::uint32_t user = p.GetAttribUL("searchid");
    CStatement folders(m_db,
                       "SELECT e.filehash, e.filename FROM entry e "
                       "WHERE e.userid = ? AND e.isdir = 1 ORDER BY e.filehash");
    folders.Bind(static_cast<std::int64_t>(user));
    while (folders.Step()) {
        CCmdPacket folder("VUD_IM", "GET_P2PDIR", 0, s.uid);
        folder.PutAttribUL("searchid", user);
        folder.PutAttrib("filehash", folders.Text(0));
        folder.PutAttrib("filename", folders.Text(1));
        m_ctx.Send(s, folder);
    }
    // Sent even when there are no folders, so the client can tell an empty list from one still
    // arriving.
    CCmdPacket end("VUD_IM", "GET_P2PDIR_END", 0, s.uid);
    end.PutAttribUL("searchid", user);
    m_ctx.Send(s, end);
}

void CP2PDirectoryCommands::GetFile(CSession& s, const CCmdPacket& p)
{
    const std::uint32_t user = p.GetAttribUL("searchid");
    const std::uint32_t start = p.GetAttribUL("startrow");
    CStatement files(m_db,
                     "SELECT e.filehash, e.filename, e.filesize, e.filetype, e.filedir, "
                     "(SELECT COUNT(DISTINCT o.userid) FROM entry o "
                     "WHERE o.filehash = e.filehash) FROM entry e "
                     "WHERE e.userid = ? AND e.isdir = 0 ORDER BY e.rowid LIMIT ? OFFSET ?");
    // Rows go by rowid, the order in which they were added; a replaced entry moves to the end.
    // startrow counts rows, not pages: 20 skips the first 20 files.
    files.Bind(static_cast<std::int64_t>(user))
        .Bind(static_cast<std::int64_t>(kPageRows))
        .Bind(static_cast<std::int64_t>(start));
    // The whole page travels in one packet, which is sent even without rows, then with count 0.
    CCmdPacket page("VUD_IM", "GET_P2PFILE", 0, s.uid);
    page.PutAttribUL("searchid", user);
    page.PutAttribUL("startrow", start);
    std::uint32_t count = 0;
    for (; files.Step(); ++count) {
        // Row attributes carry the row's place in this page, not in the full list: the second row
        // is "filehash1", "userid1" and so on, whatever startrow was.
        const std::string n = std::to_string(count);
        page.PutAttrib("filehash" + n, files.Text(0));
        page.PutAttribUL("userid" + n, user);
        page.PutAttrib("filename" + n, files.Text(1));
        page.PutAttribUL("filesize" + n, files.Number(2));
        page.PutAttrib("filetype" + n, files.Text(3));
        page.PutAttrib("filedir" + n, files.Text(4));
        // Counts distinct users, the listed one and the asker included, whereas Search leaves the
        // asker out.
        page.PutAttribUL("source" + n, files.Number(5));
    }
    page.PutAttribUL("count", count);
    m_ctx.Send(s, page);
}

std::vector<CAccount> CP2PDirectoryCommands::Sharers(const std::string& hash, std::uint32_t except)
{
    CStatement sharers(m_db,
                       "SELECT DISTINCT userid FROM entry WHERE filehash = ? AND isdir = 0 AND userid <> ? "
                       "ORDER BY userid");
    // except is the asker, who is not offered as a source. DISTINCT names a user once even when
    // several sessions share the file.
    sharers.Bind(hash).Bind(static_cast<std::int64_t>(except));
    std::vector<CAccount> accounts;
    // A user without an account record is skipped.
    while (sharers.Step())
        if (auto account = m_ctx.Account(sharers.Number(0)))
            accounts.push_back(std::move(*account));
    return accounts;
}

void CP2PDirectoryCommands::GetSource(CSession& s, const CCmdPacket& p)
{
    const std::string hash = p.GetAttrib("filehash");
    // Only the upper-case form passes, as folders have no sources.
    if (!IsHex(hash, true)) {
        m_ctx.Refuse(s, "VUD_IM", "GET_P2PSOURCE", "not a file hash");
        return;
    }
    for (const CAccount& account : Sharers(hash, s.uid)) {
        CCmdPacket source("VUD_IM", "GET_P2PSOURCE", 0, s.uid);
        source.PutAttribUL("sourceid", account.userid);
        source.PutAttrib("filehash", hash);
        source.PutAttrib("username", account.username);
        m_ctx.Send(s, source);
    }
}

void CP2PDirectoryCommands::GetUser(CSession& s, const CCmdPacket& p)
{
    const std::string hash = p.GetAttrib("filehash");
    if (!IsHex(hash, true)) {
        m_ctx.Refuse(s, "VUD_IM", "GET_P2PUSER", "not a file hash");
        return;
    }
    // Takes the same users as GetSource but describes each one through PutUser. Without sharers
    // nothing is sent.
    for (const CAccount& account : Sharers(hash, s.uid)) {
        CCmdPacket user("VUD_IM", "GET_P2PUSER", 0, s.uid);
        user.PutAttrib("filehash", hash);
        m_ctx.PutUser(user, account);
        m_ctx.Send(s, user);
    }
}
