#pragma once
// Loads a seed organisation (the INI dialect of IniText.h) into an empty
// store, in one transaction: either all of it or nothing.
#include <cstdint>
#include <string>

class CStandinStore;

class CSeedLoader {
public:
    CSeedLoader(CStandinStore& store, std::uint32_t hashIterations, std::string wireCharset);

    bool LoadText(const std::string& text, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);

private:
    bool Convert(const std::string& utf8, std::string& out, std::string& error) const;

    CStandinStore& m_store;
    std::uint32_t m_iterations;
    std::string m_charset;
};
