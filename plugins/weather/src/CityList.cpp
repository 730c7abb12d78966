/*
 * Turns the text of the place list into provinces with their cities and writes them into the
 * database. Load reads the file and hands it to Parse, which fills m_provinces; Write then numbers
 * what is held there, so a successful Load or Parse has to come first. Failures are told by a
 * false return, with the reason left in m_error.
 */
#include "weather/CityList.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/CppSQLite3.h"

bool CCityList::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

bool CCityList::Parse(const std::string& text)
{
    m_provinces.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Drops the CR of a CR LF line end before the test for an empty line, so that blank lines
        // of such a file are skipped too.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Province province;
        words >> province.name;
        for (std::string city; words >> city;)
            province.cities.push_back(city);
        if (province.cities.empty()) {
            m_error = "line " + std::to_string(number) + ": a province without a city";
            // Drops the provinces read so far, so a failed parse never leaves half a list for
            // Write.
            m_provinces.clear();
            return false;
        }
        m_provinces.push_back(std::move(province));
    }
    return true;
}

bool CCityList::Write(CppSQLite3DB& db)
{
    try {
        if (!db.tableExists("Province") || !db.tableExists("City")) {
            m_error = "remind.db has no Province or City table";
            return false;
        }
        db.execDML("BEGIN");
        try {
            db.execDML("DELETE FROM City; DELETE FROM Province;");
            CppSQLite3Statement province = db.compileStatement("INSERT INTO Province(uid, name) VALUES(?, ?)");
            CppSQLite3Statement city =
                db.compileStatement("INSERT INTO City(uid, name, cityid, parentid) VALUES(?, ?, ?, ?)");
            // Runs on across provinces, while the city number in the code starts again: after a
            // first province of five cities, the third city of the second gets uid 8 and code
            // "0203".
            int cityUid = 0;
            for (std::size_t p = 0; p < m_provinces.size(); ++p) {
                const int provinceUid = static_cast<int>(p) + 1;
                province.bind(1, provinceUid);
                province.bind(2, m_provinces[p].name);
                province.execDML();
                // SQLite accepts new values for a statement that has run only after a reset.
                province.reset();
                for (std::size_t c = 0; c < m_provinces[p].cities.size(); ++c) {
                    // The list's own code: province and city number.
                    char code[32];
                    std::snprintf(code, sizeof code, "%02d%02d", provinceUid, static_cast<int>(c) + 1);
                    city.bind(1, ++cityUid);
                    city.bind(2, m_provinces[p].cities[c]);
                    city.bind(3, code);
                    city.bind(4, provinceUid);
                    city.execDML();
                    city.reset();
                }
            }
            db.execDML("COMMIT");
        } catch (...) {
            // Brings the deleted rows back. Both statements live inside the try block and are
            // already finalized here; the rethrow lets the outer handler record the message.
            db.execDML("ROLLBACK");
            throw;
        }
        return true;
    } catch (const CppSQLite3Exception& e) {
        m_error = e.errorMessage();
        return false;
    }
}
