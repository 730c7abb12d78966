#pragma once
// The plug-ins' database "remind.db" as each plug-in's store opens it: one
// connection per store, every value bound. Runs on the thread that owns the
// store (the user-interface thread).
#include <cstdint>
#include <initializer_list>
#include <string>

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
