// write-city-list <city list> <remind.db>: fills the Province and City
// tables of a remind.db that has them (its schema makes them) from the
// project's city list. The build runs it after making the database.
#include <cstdio>

#include "base/CppSQLite3.h"
#include "base/TextConv.h"
#include "weather/CityList.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write-city-list <city list> <remind.db>\n");
        return 2;
    }
    CCityList list;
    if (!list.Load(argv[1])) {
        std::fprintf(stderr, "write-city-list: %s\n", list.Error().c_str());
        return 1;
    }
    CppSQLite3DB db;
    try {
        db.openExisting(FSPath2WCS(argv[2]));
    } catch (const CppSQLite3Exception& e) {
        std::fprintf(stderr, "write-city-list: %s: %s\n", argv[2], e.errorMessage());
        return 1;
    }
    if (!list.Write(db)) {
        std::fprintf(stderr, "write-city-list: %s: %s\n", argv[2], list.Error().c_str());
        return 1;
    }
    return 0;
}
