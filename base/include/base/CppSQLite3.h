#pragma once
// A thin object wrapper over SQLite for the message store, the phone book and
// the other local databases of the suite. Every SQLite error is thrown as a
// CppSQLite3Exception; callers catch it around each database call. A database
// object and what it hands out belong to one thread at a time.
//
// Values from outside (user names, message text) go in through
// CppSQLite3Statement::bind, never into the statement text.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "base/KVBaseExport.h"

struct sqlite3;
struct sqlite3_stmt;

// The error code of the wrapper's own errors (misuse, bad field index).
inline constexpr int CPPSQLITE_ERROR = 1000;

class KVBASE_API CppSQLite3Exception : public std::exception {
public:
    CppSQLite3Exception(int errorCode, const std::string& message);
    CppSQLite3Exception(const CppSQLite3Exception&) = default;
    CppSQLite3Exception& operator=(const CppSQLite3Exception&) = default;
    ~CppSQLite3Exception() override;

    int errorCode() const { return m_code; }
    // "SQLITE_ERROR[1]: no such table: x" and the like.
    const char* errorMessage() const { return m_message.c_str(); }
    const char* what() const noexcept override { return m_message.c_str(); }

    static const char* errorCodeAsString(int errorCode);

private:
    int m_code;
    std::string m_message;
};

// Statement text built with SQLite's own formatting, whose %q and %Q quote a
// text value safely ('%Q' also writes NULL for a null pointer).
class KVBASE_API CppSQLite3Buffer {
public:
    CppSQLite3Buffer() = default;
    ~CppSQLite3Buffer();
    CppSQLite3Buffer(const CppSQLite3Buffer&) = delete;
    CppSQLite3Buffer& operator=(const CppSQLite3Buffer&) = delete;

    // The formatted text, kept until the next format or clear; throws when
    // memory cannot be had.
    const char* format(const char* fmt, ...);
    void clear();
    operator const char*() const { return m_buf ? m_buf : ""; }

private:
    char* m_buf = nullptr;
};

// The rows of one statement, positioned on the first row. A query made by a
// statement lives no longer than that statement.
class KVBASE_API CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    ~CppSQLite3Query();

    int numFields() const;
    int fieldIndex(const char* name) const;
    std::string fieldName(int col) const;
    std::string fieldDeclType(int col) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int fieldDataType(int col) const;
    bool fieldIsNull(int col) const;
    bool fieldIsNull(const char* name) const;

    // Each getter gives its default for a null field.
    int getIntField(int col, int nullValue = 0) const;
    int getIntField(const char* name, int nullValue = 0) const;
    std::int64_t getInt64Field(int col, std::int64_t nullValue = 0) const;
    double getFloatField(int col, double nullValue = 0.0) const;
    std::string getStringField(int col, const char* nullValue = "") const;
    std::string getStringField(const char* name, const char* nullValue = "") const;
    // The bytes, valid until the next row; null (len 0) for a null field.
    const unsigned char* getBlobField(int col, int& len) const;

    bool eof() const;
    void nextRow();
    void finalize();

private:
    friend class CppSQLite3DB;
    friend class CppSQLite3Statement;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement);
    void checkStatement() const;
    void checkField(int col) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_eof = true;
    int m_cols = 0;
    bool m_owns = false;
};

// A compiled statement with parameters ('?', '?NNN', ':name'); bind indexes
// start at 1. After execDML or execQuery it may be bound and run again;
// binding ends a query still open on it.
class KVBASE_API CppSQLite3Statement {
public:
    CppSQLite3Statement() = default;
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    ~CppSQLite3Statement();

    // The number of rows changed (0 for statements that change none).
    int execDML();
    CppSQLite3Query execQuery();

    void bind(int param, const char* value);  // null binds NULL
    void bind(int param, const std::string& value);
    void bind(int param, int value);
    void bind(int param, unsigned int value);
    void bind(int param, long value);
    void bind(int param, long long value);
    void bind(int param, double value);
    void bind(int param, const unsigned char* blob, int len);
    void bindNull(int param);
    // 0 when the statement has no parameter of that name.
    int bindParameterIndex(const char* name) const;

    void reset();
    void finalize();

private:
    friend class CppSQLite3DB;
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
    void checkStatement() const;
    void readyToBind();
    void checkBind(int rc) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class KVBASE_API CppSQLite3DB {
public:
    CppSQLite3DB();
    ~CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // Opens (creating an empty one when missing) the database file; the path
    // is narrow text in code page 936 as the settings hold it. Closes a
    // database opened before.
    void open(const char* file);
    // The same with a wide path, which needs no code page.
    void open(const std::wstring& file);
    // Opens a database file that exists, for reading and writing; a missing
    // file throws and is not created.
    void openExisting(const std::wstring& file);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    bool tableExists(const char* table);
    // Runs one or more statements; the rows they changed, together.
    int execDML(const char* sql);
    CppSQLite3Query execQuery(const char* sql);
    // The first field of the first row; nullValue when there is no row or the
    // field is null.
    int execScalar(const char* sql, int nullValue = 0);
    CppSQLite3Statement compileStatement(const char* sql);

    std::int64_t lastRowId() const;
    void interrupt();
    // How long a call waits for another connection's lock (60000 ms unless
    // changed); takes effect now when open, else at the next open.
    void setBusyTimeout(int ms);

    // A function of two arguments that the statements of this connection
    // can call, until it closes. Each argument reaches fn as its bytes (a
    // text as it is stored, with no conversion); a NULL argument makes the
    // result NULL without calling fn. fn must give the same result for the
    // same bytes and must not touch the database.
    using BinaryIntFunction = int (*)(std::string_view first, std::string_view second);
    void createFunction(const char* name, BinaryIntFunction fn);

    static const char* SQLiteVersion();

private:
    void openUtf8(const std::string& file, bool create = true);
    void checkDB() const;
    sqlite3_stmt* compile(const char* sql);

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = 60000;
};
