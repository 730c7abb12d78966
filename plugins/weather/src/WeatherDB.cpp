/*
 * Reads provinces and cities from the database for the weather pane, over the one connection that
 * Open sets up. GetProvinces supplies the uids that GetCities takes as parentid, and GetCity looks
 * up a single city by its own uid. Names are converted from UTF-8 on the way out, while cityid is
 * passed on as stored.
 */
#include "weather/WeatherDB.h"

#include "base/TextConv.h"

bool CWeatherDB::Open(const std::wstring& file)
{
    try {
        // The file ships with the lists: a missing one is not made empty.
        m_db.openExisting(file);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

void CWeatherDB::Close()
{
    try {
        m_db.close();
    } catch (const CppSQLite3Exception&) {
    }
}

std::vector<tagPROVINCE_ITEM> CWeatherDB::GetProvinces()
{
    std::vector<tagPROVINCE_ITEM> provinces;
    try {
        CppSQLite3Statement statement = m_db.compileStatement("SELECT uid, name FROM Province");
        for (CppSQLite3Query q = statement.execQuery(); !q.eof(); q.nextRow())
            provinces.push_back({static_cast<std::uint32_t>(q.getIntField(0)), UTF82ANSI(q.getStringField(1))});
    } catch (const CppSQLite3Exception&) {
        // Drops the rows read before the failure, so the caller never gets part of the list.
        provinces.clear();
    }
    return provinces;
}

// A province without cities, or an unknown one, gives true and an empty list; false is kept for a
// failed query.
bool CWeatherDB::GetCities(std::uint32_t parentid, std::vector<tagCITY_ITEM>& cities)
{
    cities.clear();
    try {
        CppSQLite3Statement statement = m_db.compileStatement("SELECT uid, name, cityid FROM City WHERE parentid = ?");
        statement.bind(1, parentid);
        for (CppSQLite3Query q = statement.execQuery(); !q.eof(); q.nextRow())
            cities.push_back({static_cast<std::uint32_t>(q.getIntField(0)), UTF82ANSI(q.getStringField(1)),
                              q.getStringField(2), parentid});
        return true;
    } catch (const CppSQLite3Exception&) {
        cities.clear();
        return false;
    }
}

bool CWeatherDB::GetCity(std::uint32_t uid, tagCITY_ITEM& city)
{
    try {
        CppSQLite3Statement statement = m_db.compileStatement("SELECT name, cityid, parentid FROM City WHERE uid = ?");
        statement.bind(1, uid);
        CppSQLite3Query q = statement.execQuery();
        // An unknown uid leaves the caller's record untouched.
        if (q.eof())
            return false;
        city = {uid, UTF82ANSI(q.getStringField(0)), q.getStringField(1), static_cast<std::uint32_t>(q.getIntField(2))};
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}
