#include "ui/ToolkitLanguage.h"

#include <algorithm>
#include <cwctype>

#include <wx/intl.h>
#include <wx/translation.h>

int ToolkitLanguageOf(const std::wstring& languageFile)
{
    std::wstring name = languageFile.substr(languageFile.find_last_of(L"\\/") + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towlower(c); });
    const auto has = [&name](const wchar_t* suffix) {
        return name.find(std::wstring(suffix) + L".") != std::wstring::npos;
    };
    if (has(L"-chs"))
        return wxLANGUAGE_CHINESE_SIMPLIFIED;
    if (has(L"-cht"))
        return wxLANGUAGE_CHINESE_TRADITIONAL;
    if (has(L"-jp"))
        return wxLANGUAGE_JAPANESE;
    return wxLANGUAGE_ENGLISH;
}

bool UseToolkitLanguage(const std::wstring& languageFile)
{
    const int language = ToolkitLanguageOf(languageFile);
    // Every change of skin names its language file again: the catalogue is
    // read only when the language changes. User-interface thread only.
    static int s_language = wxLANGUAGE_UNKNOWN;
    static bool s_loaded = false;
    if (language == s_language && wxTranslations::Get())
        return s_loaded;
    auto* translations = new wxTranslations;
    translations->SetLanguage(static_cast<wxLanguage>(language));
    const bool loaded = language == wxLANGUAGE_ENGLISH || translations->AddStdCatalog();
    // Replaces (and frees) the catalogues of an earlier language.
    wxTranslations::Set(translations);
    s_language = language;
    s_loaded = loaded;
    return loaded;
}
