/*
 * Wraps SQLite connections, prepared statements and result rows in owning classes that report
 * failures by throwing CppSQLite3Exception. A database compiles SQL into a statement, or runs it
 * at once and hands back a query. Running a query makes the first step, so the result already
 * stands on its first row or at its end, and nextRow moves on from there. A query made by the
 * database owns its SQLite statement, while one made by a CppSQLite3Statement borrows it and must
 * not be used after that statement is gone. Text passes in and out as UTF-8.
 */
#include "base/CppSQLite3.h"

#include <sqlite3.h>

#include <cstdarg>
#include <new>
#include <utility>

#include "base/TextConv.h"
#include "codepage/CodePage.h"

namespace {

// Marked noreturn so that functions with a result may end in a call to it.
[[noreturn]] void Throw(int code, const std::string& detail)
{
    throw CppSQLite3Exception(code, detail);
}

// With a connection, the text is that of its latest failed call, so no other SQLite call may come
// between the failure and this one.
[[noreturn]] void ThrowDb(sqlite3* db, int code)
{
    Throw(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

}  // namespace

// ---------------------------------------------------------------------------

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const std::string& message)
    : m_code(errorCode),
      m_message(std::string(errorCodeAsString(errorCode)) + "[" + std::to_string(errorCode) + "]: " + message)
{
}

CppSQLite3Exception::~CppSQLite3Exception() = default;

// Knows primary result codes, and openUtf8 keeps connections to those. The constructor puts the
// name in front of the message, as in "SQLITE_CONSTRAINT[19]: ...".
const char* CppSQLite3Exception::errorCodeAsString(int errorCode)
{
    switch (errorCode) {
    case SQLITE_OK:
        return "SQLITE_OK";
    case SQLITE_ERROR:
        return "SQLITE_ERROR";
    case SQLITE_INTERNAL:
        return "SQLITE_INTERNAL";
    case SQLITE_PERM:
        return "SQLITE_PERM";
    case SQLITE_ABORT:
        return "SQLITE_ABORT";
    case SQLITE_BUSY:
        return "SQLITE_BUSY";
    case SQLITE_LOCKED:
        return "SQLITE_LOCKED";
    case SQLITE_NOMEM:
        return "SQLITE_NOMEM";
    case SQLITE_READONLY:
        return "SQLITE_READONLY";
    case SQLITE_INTERRUPT:
        return "SQLITE_INTERRUPT";
    case SQLITE_IOERR:
        return "SQLITE_IOERR";
    case SQLITE_CORRUPT:
        return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND:
        return "SQLITE_NOTFOUND";
    case SQLITE_FULL:
        return "SQLITE_FULL";
    case SQLITE_CANTOPEN:
        return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL:
        return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY:
        return "SQLITE_EMPTY";
    case SQLITE_SCHEMA:
        return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG:
        return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT:
        return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH:
        return "SQLITE_MISMATCH";
    case SQLITE_MISUSE:
        return "SQLITE_MISUSE";
    case SQLITE_NOLFS:
        return "SQLITE_NOLFS";
    case SQLITE_AUTH:
        return "SQLITE_AUTH";
    case SQLITE_FORMAT:
        return "SQLITE_FORMAT";
    case SQLITE_RANGE:
        return "SQLITE_RANGE";
    case SQLITE_NOTADB:
        return "SQLITE_NOTADB";
    case SQLITE_ROW:
        return "SQLITE_ROW";
    case SQLITE_DONE:
        return "SQLITE_DONE";
    case CPPSQLITE_ERROR:
        return "CPPSQLITE_ERROR";
    default:
        return "UNKNOWN_ERROR";
    }
}

// ---------------------------------------------------------------------------

CppSQLite3Buffer::~CppSQLite3Buffer()
{
    clear();
}

void CppSQLite3Buffer::clear()
{
    if (m_buf) {
        // The text came from sqlite3_vmprintf, so it has to go back through SQLite's own
        // allocator.
        sqlite3_free(m_buf);
        m_buf = nullptr;
    }
}

// The result belongs to this buffer and lasts until the next format, clear or destruction. The old
// text is freed before the new one is built, so no argument may point into an earlier result of
// the same buffer.
const char* CppSQLite3Buffer::format(const char* fmt, ...)
{
    clear();
    if (!fmt)
        Throw(CPPSQLITE_ERROR, "null format");
    va_list args;
    va_start(args, fmt);
    m_buf = sqlite3_vmprintf(fmt, args);
    va_end(args);
    if (!m_buf)
        Throw(SQLITE_NOMEM, "out of memory formatting a statement");
    return m_buf;
}

// ---------------------------------------------------------------------------

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement)
    : m_db(db), m_stmt(stmt), m_eof(eof), m_cols(sqlite3_column_count(stmt)), m_owns(ownsStatement)
{
}

// The source is left without a statement and at its end, so its destructor frees nothing and its
// accessors throw "null query".
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_eof(std::exchange(other.m_eof, true)),
      m_cols(std::exchange(other.m_cols, 0)),
      m_owns(std::exchange(other.m_owns, false))
{
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept
{
    if (this != &other) {
        // The statement held so far is finalised only if owned; a borrowed one still belongs to
        // its CppSQLite3Statement.
        if (m_owns && m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_eof = std::exchange(other.m_eof, true);
        m_cols = std::exchange(other.m_cols, 0);
        m_owns = std::exchange(other.m_owns, false);
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query()
{
    if (m_owns && m_stmt)
        sqlite3_finalize(m_stmt);
}

void CppSQLite3Query::checkStatement() const
{
    if (!m_stmt)
        Throw(CPPSQLITE_ERROR, "null query");
}

// Guards the value getters: SQLite defines column values only while the statement stands on a row,
// so being at the end is an error here and not a NULL.
void CppSQLite3Query::checkField(int col) const
{
    checkStatement();
    if (col < 0 || col >= m_cols)
        Throw(CPPSQLITE_ERROR, "invalid field index requested");
    if (m_eof)
        Throw(CPPSQLITE_ERROR, "no row: the query is at its end");
}

int CppSQLite3Query::numFields() const
{
    checkStatement();
    return m_cols;
}

// Compares without regard to ASCII case and returns the first match when several columns share a
// name. Names belong to the statement, so this works on an empty result too. An unknown or null
// name throws.
int CppSQLite3Query::fieldIndex(const char* name) const
{
    checkStatement();
    if (name) {
        for (int i = 0; i < m_cols; ++i) {
            const char* col = sqlite3_column_name(m_stmt, i);
            if (col && sqlite3_stricmp(col, name) == 0)
                return i;
        }
    }
    Throw(CPPSQLITE_ERROR, std::string("invalid field name requested: ") + (name ? name : "(null)"));
}

std::string CppSQLite3Query::fieldName(int col) const
{
    checkStatement();
    if (col < 0 || col >= m_cols)
        Throw(CPPSQLITE_ERROR, "invalid field index requested");
    const char* n = sqlite3_column_name(m_stmt, col);
    return n ? n : "";
}

std::string CppSQLite3Query::fieldDeclType(int col) const
{
    checkStatement();
    if (col < 0 || col >= m_cols)
        Throw(CPPSQLITE_ERROR, "invalid field index requested");
    // SQLite gives null for a column that is an expression rather than a table column; that
    // becomes an empty string.
    const char* t = sqlite3_column_decltype(m_stmt, col);
    return t ? t : "";
}

// The getters ask for the type before they read the value, because a read may convert the column
// and leave its type undefined.
int CppSQLite3Query::fieldDataType(int col) const
{
    checkField(col);
    return sqlite3_column_type(m_stmt, col);
}

bool CppSQLite3Query::fieldIsNull(int col) const
{
    return fieldDataType(col) == SQLITE_NULL;
}

bool CppSQLite3Query::fieldIsNull(const char* name) const
{
    return fieldIsNull(fieldIndex(name));
}

int CppSQLite3Query::getIntField(int col, int nullValue) const
{
    if (fieldDataType(col) == SQLITE_NULL)
        return nullValue;
    // SQLite converts other types and keeps the low 32 bits of a larger integer; getInt64Field
    // returns the full value.
    return sqlite3_column_int(m_stmt, col);
}

int CppSQLite3Query::getIntField(const char* name, int nullValue) const
{
    return getIntField(fieldIndex(name), nullValue);
}

std::int64_t CppSQLite3Query::getInt64Field(int col, std::int64_t nullValue) const
{
    if (fieldDataType(col) == SQLITE_NULL)
        return nullValue;
    return sqlite3_column_int64(m_stmt, col);
}

double CppSQLite3Query::getFloatField(int col, double nullValue) const
{
    if (fieldDataType(col) == SQLITE_NULL)
        return nullValue;
    return sqlite3_column_double(m_stmt, col);
}

std::string CppSQLite3Query::getStringField(int col, const char* nullValue) const
{
    if (fieldDataType(col) == SQLITE_NULL)
        return nullValue ? nullValue : "";
    // The text has to be fetched before its length: the fetch may convert the value, and the byte
    // count must be that of the converted form. Using the count also keeps embedded NULs.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    const int len = sqlite3_column_bytes(m_stmt, col);
    return text ? std::string(text, static_cast<std::size_t>(len)) : std::string();
}

std::string CppSQLite3Query::getStringField(const char* name, const char* nullValue) const
{
    return getStringField(fieldIndex(name), nullValue);
}

// The pointer belongs to SQLite and lasts until the row changes, the statement is reset or
// finalised, or the column is converted. A zero-length blob also comes back as null with len 0;
// fieldIsNull tells it from NULL.
const unsigned char* CppSQLite3Query::getBlobField(int col, int& len) const
{
    len = 0;
    if (fieldDataType(col) == SQLITE_NULL)
        return nullptr;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(m_stmt, col));
    len = sqlite3_column_bytes(m_stmt, col);
    return blob;
}

bool CppSQLite3Query::eof() const
{
    checkStatement();
    return m_eof;
}

void CppSQLite3Query::nextRow()
{
    checkStatement();
    // Stepping a finished statement again would start it over from its first row.
    if (m_eof)
        return;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return;
    // Set before any throw, so that a caller who catches the error and calls again does not step
    // the failed statement.
    m_eof = true;
    if (rc != SQLITE_DONE) {
        // The error text belongs to the connection; read it before reset.
        const std::string msg = sqlite3_errmsg(m_db);
        sqlite3_reset(m_stmt);
        Throw(rc, msg);
    }
}

// Drops a borrowed statement without resetting it. Afterwards the query counts as null, so even
// eof() throws.
void CppSQLite3Query::finalize()
{
    if (m_stmt && m_owns)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_eof = true;
}

// ---------------------------------------------------------------------------

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void CppSQLite3Statement::checkStatement() const
{
    if (!m_stmt)
        Throw(CPPSQLITE_ERROR, "null statement");
}

// Called before each bind. The reset keeps earlier bindings, so parameters that are not bound
// again hold their old values for the next run.
void CppSQLite3Statement::readyToBind()
{
    checkStatement();
    // A statement still positioned on a row takes no new values; rebinding
    // means the previous run is over.
    if (sqlite3_stmt_busy(m_stmt))
        sqlite3_reset(m_stmt);
}

void CppSQLite3Statement::checkBind(int rc) const
{
    if (rc != SQLITE_OK)
        ThrowDb(m_db, rc);
}

// Runs the statement with its present bindings and returns the rows changed, including those
// changed by triggers. A returned row counts as success and is discarded. The reset afterwards
// leaves the statement ready for new values.
int CppSQLite3Statement::execDML()
{
    checkStatement();
    sqlite3_reset(m_stmt);
    const sqlite3_int64 before = sqlite3_total_changes64(m_db);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        const auto changed = static_cast<int>(sqlite3_total_changes64(m_db) - before);
        sqlite3_reset(m_stmt);
        return changed;
    }
    const std::string msg = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    Throw(rc, msg);
}

// The result shares this statement, so binding or executing again resets the rows under an earlier
// query.
CppSQLite3Query CppSQLite3Statement::execQuery()
{
    checkStatement();
    sqlite3_reset(m_stmt);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(m_db, m_stmt, true, false);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(m_db, m_stmt, false, false);
    const std::string msg = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    Throw(rc, msg);
}

// Parameters count from 1. A null pointer binds NULL, and the text is read up to its NUL.
// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer may go at once.
void CppSQLite3Statement::bind(int param, const char* value)
{
    readyToBind();
    if (!value) {
        bindNull(param);
        return;
    }
    checkBind(sqlite3_bind_text(m_stmt, param, value, -1, SQLITE_TRANSIENT));
}

// Bound by length, so embedded NULs are kept and an empty string is stored as empty text, not
// NULL.
void CppSQLite3Statement::bind(int param, const std::string& value)
{
    readyToBind();
    checkBind(sqlite3_bind_text64(m_stmt, param, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void CppSQLite3Statement::bind(int param, int value)
{
    readyToBind();
    checkBind(sqlite3_bind_int(m_stmt, param, value));
}

void CppSQLite3Statement::bind(int param, unsigned int value)
{
    readyToBind();
    // Widened to 64 bits so that 4294967295 stays positive; as an int it would be stored as -1.
    checkBind(sqlite3_bind_int64(m_stmt, param, static_cast<sqlite3_int64>(value)));
}

void CppSQLite3Statement::bind(int param, long value)
{
    readyToBind();
    checkBind(sqlite3_bind_int64(m_stmt, param, static_cast<sqlite3_int64>(value)));
}

void CppSQLite3Statement::bind(int param, long long value)
{
    readyToBind();
    checkBind(sqlite3_bind_int64(m_stmt, param, static_cast<sqlite3_int64>(value)));
}

void CppSQLite3Statement::bind(int param, double value)
{
    readyToBind();
    checkBind(sqlite3_bind_double(m_stmt, param, value));
}

void CppSQLite3Statement::bind(int param, const unsigned char* blob, int len)
{
    readyToBind();
    // A null pointer or negative length becomes NULL, while a valid pointer with length 0 stores
    // an empty blob.
    if (!blob || len < 0) {
        bindNull(param);
        return;
    }
    checkBind(sqlite3_bind_blob(m_stmt, param, blob, len, SQLITE_TRANSIENT));
}

void CppSQLite3Statement::bindNull(int param)
{
    readyToBind();
    checkBind(sqlite3_bind_null(m_stmt, param));
}

// The name includes its prefix, as in ":id". An unknown or null name gives 0, which is no valid
// parameter, so a bind with it throws.
int CppSQLite3Statement::bindParameterIndex(const char* name) const
{
    checkStatement();
    return name ? sqlite3_bind_parameter_index(m_stmt, name) : 0;
}

// Goes further than the resets inside execDML and execQuery: the bindings are cleared as well, so
// parameters not bound again are NULL.
void CppSQLite3Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

void CppSQLite3Statement::finalize()
{
    if (m_stmt) {
        // sqlite3_finalize frees the statement even when it returns the error of the last run, so
        // the pointer is cleared before the throw; otherwise the destructor would finalise it
        // twice.
        const int rc = sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        if (rc != SQLITE_OK)
            ThrowDb(m_db, rc);
    }
}

// ---------------------------------------------------------------------------

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB()
{
    close();
}

// The narrow name is taken as GBK and converted to the UTF-8 that SQLite expects.
void CppSQLite3DB::open(const char* file)
{
    if (!file)
        Throw(CPPSQLITE_ERROR, "null file name");
    openUtf8(kvcp::Encode(kvcp::kUtf8, kvcp::Decode(kvcp::kGbk, file)));
}

void CppSQLite3DB::open(const std::wstring& file)
{
    openUtf8(WCS2FSPath(file));
}

// Without the create flag a missing file is an error instead of a new empty database.
void CppSQLite3DB::openExisting(const std::wstring& file)
{
    openUtf8(WCS2FSPath(file), false);
}

// Closes the present connection first, so after a failed open the object has no database at all.
void CppSQLite3DB::openUtf8(const std::string& file, bool create)
{
    close();
    if (file.empty())
        Throw(CPPSQLITE_ERROR, "empty file name");
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually hands out a handle even when opening fails, and it must be closed after
        // its message is copied. Closing null does nothing.
        sqlite3_close(db);
        Throw(rc, msg);
    }
    m_db = db;
    // Extended codes would miss the names in errorCodeAsString: a unique violation would arrive as
    // 2067 (19 + 8 * 256) instead of 19.
    sqlite3_extended_result_codes(m_db, 0);
    // The timeout belongs to a connection, so the stored value is applied to each new one.
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

namespace {

// The view points into SQLite's value and is good only during the function call. NULL and empty
// values both give an empty view, so the caller checks for NULL first.
std::string_view ValueBytes(sqlite3_value* value)
{
    // The blob form hands out a text's stored bytes; the text form would
    // convert them first.
    const void* data = sqlite3_value_blob(value);
    const int len = sqlite3_value_bytes(value);
    return data && len > 0 ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(len))
                           : std::string_view();
}

// Adapts SQLite's callback to the plain function that createFunction stored as user data. A NULL
// argument makes the result NULL without calling it, as SQL operators do.
void CallBinaryIntFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto fn = reinterpret_cast<CppSQLite3DB::BinaryIntFunction>(sqlite3_user_data(context));
    sqlite3_result_int(context, fn(ValueBytes(argv[0]), ValueBytes(argv[1])));
}

}  // namespace

// Registers a two-argument SQL function on the present connection; after a new open it has to be
// registered again. It is declared deterministic, so fn must return the same result for the same
// bytes.
void CppSQLite3DB::createFunction(const char* name, BinaryIntFunction fn)
{
    checkDB();
    if (!name || !fn)
        Throw(CPPSQLITE_ERROR, "no function");
    const int rc =
        sqlite3_create_function_v2(m_db, name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   reinterpret_cast<void*>(fn), &CallBinaryIntFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowDb(m_db, rc);
}

void CppSQLite3DB::close()
{
    if (m_db) {
        // Statements still compiled keep the connection until they are
        // finalised; v2 lets it go then instead of failing now.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void CppSQLite3DB::checkDB() const
{
    if (!m_db)
        Throw(CPPSQLITE_ERROR, "database not open");
}

// Compiles the first statement in the text; the caller owns the result and must finalise it.
sqlite3_stmt* CppSQLite3DB::compile(const char* sql)
{
    checkDB();
    if (!sql)
        Throw(CPPSQLITE_ERROR, "null statement text");
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        ThrowDb(m_db, rc);
    // Blank or comment-only text compiles without an error but yields no statement.
    if (!stmt)
        Throw(CPPSQLITE_ERROR, "empty statement");
    return stmt;
}

bool CppSQLite3DB::tableExists(const char* table)
{
    if (!table)
        return false;
    // The name is bound rather than pasted in, so quotes in it need no escaping. Views have
    // another type and do not count.
    CppSQLite3Statement stmt = compileStatement("select count(*) from sqlite_master where type='table' and name=?");
    stmt.bind(1, table);
    CppSQLite3Query q = stmt.execQuery();
    return !q.eof() && q.getIntField(0) > 0;
}

// Runs each statement in the text in turn and returns the rows changed by them together: two
// single-row inserts give 2. If one fails, the later ones do not run.
int CppSQLite3DB::execDML(const char* sql)
{
    checkDB();
    if (!sql)
        Throw(CPPSQLITE_ERROR, "null statement text");
    // The connection's running total, unlike its last-statement count, is
    // never left over from an earlier call when this one changes no rows.
    const sqlite3_int64 before = sqlite3_total_changes64(m_db);
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message is copied before its buffer is freed, since SQLite allocated it for the
        // caller.
        const std::string msg = err ? err : sqlite3_errmsg(m_db);
        sqlite3_free(err);
        Throw(rc, msg);
    }
    return static_cast<int>(sqlite3_total_changes64(m_db) - before);
}

// The returned query owns the statement, so it is finalised here only when no query is returned.
CppSQLite3Query CppSQLite3DB::execQuery(const char* sql)
{
    sqlite3_stmt* stmt = compile(sql);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(m_db, stmt, true, true);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(m_db, stmt, false, true);
    const std::string msg = sqlite3_errmsg(m_db);
    sqlite3_finalize(stmt);
    Throw(rc, msg);
}

// Returns nullValue both when there is no row and when the first column is NULL; further rows and
// columns are ignored.
int CppSQLite3DB::execScalar(const char* sql, int nullValue)
{
    CppSQLite3Query q = execQuery(sql);
    if (q.eof() || q.numFields() < 1)
        return nullValue;
    return q.getIntField(0, nullValue);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql)
{
    return CppSQLite3Statement(m_db, compile(sql));
}

std::int64_t CppSQLite3DB::lastRowId() const
{
    checkDB();
    return sqlite3_last_insert_rowid(m_db);
}

// Makes statements running on the connection stop with SQLITE_INTERRUPT. The connection must stay
// open during the call.
void CppSQLite3DB::interrupt()
{
    if (m_db)
        sqlite3_interrupt(m_db);
}

// May be called before open, which then applies the value. Zero or less turns waiting off, so a
// locked database fails at once with SQLITE_BUSY.
void CppSQLite3DB::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

const char* CppSQLite3DB::SQLiteVersion()
{
    // The version of the header compiled against, which can differ from that of a library linked
    // at run time.
    return SQLITE_VERSION;
}
