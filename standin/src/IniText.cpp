/*
 * Turns INI text into an ordered list of sections and answers lookups in it. Load reads the file
 * through LoadTextFile, which passes its text to Parse; Parse trims every line with TrimText and
 * adds entries to the section opened last. Lookups compare with strcasecmp and stop at the first
 * match, so the earlier of two duplicates wins. Parse ends at the first bad line and keeps what it
 * read before it, so the sections count as complete only after it returned true.
 */
#include "IniText.h"

#include <fstream>
#include <sstream>
#include <strings.h>

std::string TrimText(const std::string& s)
{
    const char* ws = " \t\r\n";
    std::string::size_type b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return "";
    std::string::size_type e = s.find_last_not_of(ws);
    // b and e are the first and last characters kept, hence the + 1: " ab " has b = 1 and e = 2,
    // which gives 2 characters.
    return s.substr(b, e - b + 1);
}

std::string CIniSection::Get(const std::string& key, const std::string& def) const
{
    for (const auto& [k, v] : entries)
        if (strcasecmp(k.c_str(), key.c_str()) == 0)
            return v;
    return def;
}

bool CIniSection::Has(const std::string& key) const
{
    for (const auto& entry : entries)
        if (strcasecmp(entry.first.c_str(), key.c_str()) == 0)
            return true;
    return false;
}

bool CIniText::Parse(const std::string& text, std::string& error)
{
    m_sections.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Entries before the first section land in an unnamed one.
    m_sections.push_back(CIniSection{});
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = TrimText(raw);
        // A UTF-8 byte order mark would hide the "[" or ";" behind it. Blanks after the mark
        // escaped the first trim, so the rest is trimmed again.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line = TrimText(line.substr(3));
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // A lone "[" fails here, so below the line has at least two characters and size() - 2
            // cannot wrap; "[]" gives an empty name.
            if (line.back() != ']') {
                error = "line " + std::to_string(lineNo) + ": section without ']'";
                return false;
            }
            CIniSection section;
            section.name = TrimText(line.substr(1, line.size() - 2));
            section.line = lineNo;
            m_sections.push_back(std::move(section));
            continue;
        }
        // Only the first '=' splits: "a = b = c" is key "a" with value "b = c". The line is
        // already trimmed, so an empty key shows as eq == 0; an empty value is accepted.
        std::string::size_type eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "line " + std::to_string(lineNo) + ": expected key = value";
            return false;
        }
        m_sections.back().entries.emplace_back(TrimText(line.substr(0, eq)), TrimText(line.substr(eq + 1)));
    }
    return true;
}

bool LoadTextFile(const std::string& path, std::string& error,
                  const std::function<bool(const std::string& text, std::string& error)>& take)
{
    // Binary mode leaves line ends as they are; the "\r" of a "\r\n" goes later, in TrimText.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!take(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool CIniText::Load(const std::string& path, std::string& error)
{
    return LoadTextFile(path, error, [this](const std::string& text, std::string& e) { return Parse(text, e); });
}

const CIniSection* CIniText::Find(const std::string& name) const
{
    for (const auto& section : m_sections)
        if (strcasecmp(section.name.c_str(), name.c_str()) == 0)
            return &section;
    // A found pointer leads into m_sections and ends with the next Parse or Load.
    return nullptr;
}
