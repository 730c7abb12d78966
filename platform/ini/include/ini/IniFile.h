#pragma once
// CIniFile: the accessor of one settings file. Each call goes to the file
// (kvini private-profile functions), so any number of accessors may be open
// on it. Values: text, integers as decimal text, booleans "1" or "0".
// Any thread; the suite uses it on the user-interface thread.
#include <cstddef>
#include <string>

class CIniFile {
public:
    // The longest text read or written: longer reads are cut to it, longer
    // writes refused.
    static constexpr std::size_t kMaxText = 4096;

    explicit CIniFile(std::wstring path);
    virtual ~CIniFile();

    const std::wstring& GetPath() const { return m_path; }

    std::wstring ReadString(const std::wstring& key, const std::wstring& section, const std::wstring& def) const;
    // False, nothing written, when value, key or section is longer than
    // kMaxText; otherwise whether the file was written.
    bool WriteString(const std::wstring& value, const std::wstring& key, const std::wstring& section);

    int ReadInt(const std::wstring& key, const std::wstring& section, int def) const;
    bool WriteInt(int value, const std::wstring& key, const std::wstring& section);

    bool ReadBool(const std::wstring& key, const std::wstring& section, bool def) const;
    bool WriteBool(bool value, const std::wstring& key, const std::wstring& section);

private:
    std::wstring m_path;
};
