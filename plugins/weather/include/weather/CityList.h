#pragma once
// The project's list of provinces and their principal cities (a UTF-8 text
// file, one province a line: its name, then its cities, blank-separated;
// '#' starts a comment line), and its writing into remind.db, whose Province
// and City tables the database's schema makes. Numbers are given in file
// order from 1, so that City uid 1 is the first city of the first line.
#include <cstdint>
#include <string>
#include <vector>

class CppSQLite3DB;

class CCityList {
public:
    struct Province {
        std::string name;                 // UTF-8
        std::vector<std::string> cities;  // UTF-8
    };

    // False, with error set, for a file that cannot be read or a line
    // without a city.
    bool Load(const std::string& path);
    bool Parse(const std::string& text);
    const std::vector<Province>& Provinces() const { return m_provinces; }
    const std::string& Error() const { return m_error; }

    // Replaces the rows of Province and City in one transaction; false (the
    // tables as they were) when either table is missing or a write fails.
    bool Write(CppSQLite3DB& db);

private:
    std::vector<Province> m_provinces;
    std::string m_error;
};
