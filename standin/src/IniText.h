#pragma once
// The small INI dialect of the stand-in's own files (its settings and its seed
// organisation): "[section]" lines, "key = value" lines, ";" or "#" starting a
// comment line. Sections keep the order of the file, since the seed's records
// refer to each other by id and are read in that order.
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct CIniSection {
    std::string name;  // the text between the brackets, trimmed
    int line = 0;      // where it starts, for error messages
    std::vector<std::pair<std::string, std::string>> entries;

    // The value of the first entry with that key, or def.
    std::string Get(const std::string& key, const std::string& def = "") const;
    bool Has(const std::string& key) const;
};

class CIniText {
public:
    // Parses text; false with a message naming the line for a line that is
    // neither a section, an entry, a comment nor blank.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);

    const std::vector<CIniSection>& Sections() const { return m_sections; }
    // The first section of that name (compared without regard to case).
    const CIniSection* Find(const std::string& name) const;

private:
    std::vector<CIniSection> m_sections;
};

std::string TrimText(const std::string& s);

// Reads the whole file and hands its text to take; the file's path is put
// before take's error message.
bool LoadTextFile(const std::string& path, std::string& error,
                  const std::function<bool(const std::string& text, std::string& error)>& take);
