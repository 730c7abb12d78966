#pragma once
// The plug-ins' database "remind.db" as each plug-in's store opens it: one
// connection per store, every value bound. Runs on the thread that owns the
// store (the user-interface thread).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "base/CppSQLite3.h"

// Opens path (narrow, code page 936) on db and makes sure the given tables
// are there: when one is missing (a file SQLite has just created, or one
// from an older build) the shipped schema runs, which creates only the
// missing tables; SendLog and RecvLog of a file from before the owner column
// gain it. False, with db closed, when the file cannot be opened or mended.
bool OpenPluginDatabase(CppSQLite3DB& db, const char* path, std::initializer_list<const char*> tables);

// The statements of remind.sql, as the build shipped the file from them.
const char* RemindDatabaseSchema();

// text with every occurrence of from replaced by to; the search goes on after
// the inserted text, so "\r\r\n\n" without "\r\n" leaves one "\r\n".
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// Runs sql with the integers bound in order; false on a database error
// (a statement that matches no row has still run).
bool ExecWithNumbers(CppSQLite3DB& db, const char* sql, std::initializer_list<long long> values);

// The first column of the first row of sql with the integers bound; 0
// without a row or on a database error.
int ScalarWithNumbers(CppSQLite3DB& db, const char* sql, std::initializer_list<long long> values);

// Ids and times are unsigned 32-bit; SQLite keeps them as 64-bit integers.
inline long long StoredNumber(std::uint32_t value)
{
    return static_cast<long long>(value);
}

inline std::uint32_t ReadU32(const CppSQLite3Query& q, int col)
{
    return static_cast<std::uint32_t>(q.getInt64Field(col, 0));
}

namespace plugindb_detail {

inline void BindOne(CppSQLite3Statement& st, int index, const std::string& value)
{
    st.bind(index, value);
}

template <class T>
requires std::is_integral_v<T>
void BindOne(CppSQLite3Statement& st, int index, T value)
{
    st.bind(index, static_cast<long long>(value));
}

}  // namespace plugindb_detail

// Runs sql with the values (texts and integers) bound in order: the number
// of rows it changed, -1 on a database error.
template <class... Values>
int ExecBound(CppSQLite3DB& db, const char* sql, const Values&... values)
{
    try {
        CppSQLite3Statement st = db.compileStatement(sql);
        int index = 1;
        (plugindb_detail::BindOne(st, index++, values), ...);
        return st.execDML();
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}

// Runs the query sql with the integers bound in order and hands each row to
// read; false on a database error.
template <class Read>
bool QueryRows(CppSQLite3DB& db, const char* sql, std::initializer_list<long long> values, Read read)
{
    try {
        CppSQLite3Statement st = db.compileStatement(sql);
        int index = 1;
        for (long long value : values)
            st.bind(index++, value);
        for (CppSQLite3Query q = st.execQuery(); !q.eof(); q.nextRow())
            read(q);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}
