/*
 * Loads and saves the chat font in one ini section, turning the stored points into twips on
 * reading and keeping effects to four flag bits both ways.
 */
#include "ChatFontSetting.h"

#include "ini/IniFile.h"

namespace {
const wchar_t kSection[] = L"ChatFont";
}

tagChatFont ReadChatFont(const std::wstring& iniPath)
{
    const CIniFile ini(iniPath);
    tagChatFont font;
    const std::wstring face = ini.ReadString(L"fontface", kSection, L"");
    const int size = ini.ReadInt(L"fontsize", kSection, 0);
    // Both are needed: a size of 12 without a face returns the defaults, with any stored colour
    // and flags ignored.
    if (size <= 0 || face.empty())
        return font;
    font.face = face.substr(0, kChatFontFaceChars);
    // A twip is a twentieth of a point, so 9 points give 180.
    font.twips = size * 20;
    font.colour = ini.ReadInt(L"fontcolor", kSection, 0);
    font.flags = ini.ReadInt(L"fontflags", kSection, 0) & 0x0F;
    font.fromSettings = true;
    return font;
}

void WriteChatFont(const std::wstring& iniPath, const std::wstring& face, int twips, int colour, int flags)
{
    CIniFile ini(iniPath);
    ini.WriteString(face, L"fontface", kSection);
    ini.WriteInt((twips + 5) / 20, L"fontsize", kSection);
    ini.WriteInt(colour, L"fontcolor", kSection);
    ini.WriteInt(flags & 0x0F, L"fontflags", kSection);
}
