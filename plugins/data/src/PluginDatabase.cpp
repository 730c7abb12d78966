/*
 * Opens the plugins' SQLite file, bringing its tables up to date on the way, and runs small
 * statements whose parameters are all integers. Failures surface as return values:
 * CppSQLite3Exception is caught in the opening and both number helpers. Those two share one
 * binding step, so values never become part of the SQL text.
 */
#include "plugindb/PluginDatabase.h"

namespace {

bool HasColumn(CppSQLite3DB& db, const char* table, const char* column)
{
    CppSQLite3Statement st = db.compileStatement("SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    st.bind(1, table);
    st.bind(2, column);
    return !st.execQuery().eof();
}

}  // namespace

bool OpenPluginDatabase(CppSQLite3DB& db, const char* path, std::initializer_list<const char*> tables)
{
    try {
        db.open(path);
        bool missing = false;
        for (const char* table : tables)
            missing = missing || !db.tableExists(table);
        if (missing)
            db.execDML(RemindDatabaseSchema());
        // The work logs of every account share the two tables; rows stored
        // before the column existed keep owner 0, which no signed-in user has.
        for (const char* table : {"SendLog", "RecvLog"}) {
            for (const char* wanted : tables) {
                // Adding a column that exists is an SQL error and would make the whole open fail,
                // so this check lets later opens pass.
                if (std::string(wanted) == table && !HasColumn(db, table, "owner"))
                    db.execDML(
                        ("ALTER TABLE " + std::string(table) + " ADD COLUMN owner INTEGER NOT NULL DEFAULT 0").c_str());
            }
        }
        return true;
    } catch (const CppSQLite3Exception&) {
        db.close();
        return false;
    }
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.empty())
        return text;
    // Searching resumes behind the inserted text: doubling the quote in "a'b" replaces at 1 and
    // continues at 3.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

namespace {

CppSQLite3Statement Bound(CppSQLite3DB& db, const char* sql, std::initializer_list<long long> values)
{
    CppSQLite3Statement st = db.compileStatement(sql);
    int index = 1;
    for (long long value : values)
        st.bind(index++, value);
    return st;
}

}  // namespace

// True means only that nothing was thrown; a statement that changed no row also succeeds.
bool ExecWithNumbers(CppSQLite3DB& db, const char* sql, std::initializer_list<long long> values)
{
    try {
        Bound(db, sql, values).execDML();
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

int ScalarWithNumbers(CppSQLite3DB& db, const char* sql, std::initializer_list<long long> values)
{
    try {
        CppSQLite3Statement st = Bound(db, sql, values);
        CppSQLite3Query q = st.execQuery();
        // No row and a NULL field both read as 0, the same as a failure.
        return q.eof() ? 0 : q.getIntField(0, 0);
    } catch (const CppSQLite3Exception&) {
        return 0;
    }
}
