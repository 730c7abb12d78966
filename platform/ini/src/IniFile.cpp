/*
 * Gives typed access to one settings file. Every read and write passes the stored path on to the
 * kvini functions, so no value is remembered here. Numbers and switches are stored as text through
 * WriteString, and switches are read back through ReadInt.
 */
#include "ini/IniFile.h"

#include "ini/PrivateProfile.h"

CIniFile::CIniFile(std::wstring path) : m_path(std::move(path)) {}

CIniFile::~CIniFile() = default;

std::wstring CIniFile::ReadString(const std::wstring& key, const std::wstring& section, const std::wstring& def) const
{
    // The limit counts a terminator, so + 1 lets a value of exactly kMaxText characters come back
    // whole.
    return kvini::GetPrivateProfileString(section, key, def, kMaxText + 1, m_path);
}

bool CIniFile::WriteString(const std::wstring& value, const std::wstring& key, const std::wstring& section)
{
    if (value.size() > kMaxText || key.size() > kMaxText || section.size() > kMaxText)
        return false;
    return kvini::WritePrivateProfileString(section, key, std::wstring_view(value), m_path);
}

int CIniFile::ReadInt(const std::wstring& key, const std::wstring& section, int def) const
{
    return kvini::GetPrivateProfileInt(section, key, def, m_path);
}

bool CIniFile::WriteInt(int value, const std::wstring& key, const std::wstring& section)
{
    return WriteString(std::to_wstring(value), key, section);
}

bool CIniFile::ReadBool(const std::wstring& key, const std::wstring& section, bool def) const
{
    // Any number but 0 reads as true; text without digits reads as 0 and so as false.
    return ReadInt(key, section, def ? 1 : 0) != 0;
}

bool CIniFile::WriteBool(bool value, const std::wstring& key, const std::wstring& section)
{
    return WriteString(value ? L"1" : L"0", key, section);
}
