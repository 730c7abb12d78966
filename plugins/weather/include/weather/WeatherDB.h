#pragma once
// The weather pane's place lists in remind.db: provinces, and the cities of
// each with the name the weather page is asked for. Every call catches the
// database's exception and answers with an empty result or false.
//
// Threads: the pane's (the user-interface thread); one connection of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "base/CppSQLite3.h"

// Names in the ANSI code page, converted from the database's UTF-8.
struct tagPROVINCE_ITEM {
    std::uint32_t uid = 0;
    std::string name;
};

struct tagCITY_ITEM {
    std::uint32_t uid = 0;
    std::string name;
    std::string cityid;
    std::uint32_t parentid = 0;
};

class CWeatherDB {
public:
    bool Open(const std::wstring& file);
    void Close();
    bool IsOpen() const { return m_db.isOpen(); }

    std::vector<tagPROVINCE_ITEM> GetProvinces();
    // False when the query fails.
    bool GetCities(std::uint32_t parentid, std::vector<tagCITY_ITEM>& cities);
    bool GetCity(std::uint32_t uid, tagCITY_ITEM& city);

private:
    CppSQLite3DB m_db;
};
