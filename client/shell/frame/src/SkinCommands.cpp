/*
 * Carries out the skin and language menu commands and tells which entries are checked. OnCommand
 * updates the current skin or language, saves the one that changed and then hands both to the
 * apply callback; IsChecked compares the same two values with the built-in file names.
 */
#include "frame/SkinCommands.h"

#include <cwctype>

namespace {

const wchar_t* LangOf(unsigned id)
{
    switch (id) {
    case ID_LANG_CHS:
        return kLangChs;
    case ID_LANG_EN:
        return kLangEn;
    case ID_LANG_JP:
        return kLangJp;
    default:
        return nullptr;
    }
}

}  // namespace

bool SameDataFile(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Case and slash direction don't count, so "A/b.xml" matches "a\b.xml".
        wchar_t x = a[i] == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(a[i])));
        wchar_t y = b[i] == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(b[i])));
        if (x != y)
            return false;
    }
    return true;
}

CSkinCommands::CSkinCommands(ISkinSettingsStore& store,
                             std::function<void(const std::wstring&, const std::wstring&)> apply, std::wstring skin,
                             std::wstring lang)
    : m_store(store), m_apply(std::move(apply)), m_skin(std::move(skin)), m_lang(std::move(lang))
{
}

bool CSkinCommands::IsSkinCommand(unsigned id)
{
    return id == ID_SKIN_BLUESTREAK || id == ID_SKIN_NONE || LangOf(id) != nullptr;
}

bool CSkinCommands::OnCommand(unsigned id)
{
    if (!IsSkinCommand(id))
        return false;
    if (id == ID_SKIN_BLUESTREAK || id == ID_SKIN_NONE) {
        m_skin = id == ID_SKIN_BLUESTREAK ? kSkinBlueStreak : L"";
        m_lastSaveFailed = !m_store.SaveSkin(m_skin);
    } else {
        m_lang = LangOf(id);
        m_lastSaveFailed = !m_store.SaveLang(m_lang);
    }
    // Applied even if saving failed: the choice works for this run and m_lastSaveFailed records
    // the failure.
    if (m_apply)
        m_apply(m_lang, m_skin);
    return true;
}

bool CSkinCommands::IsChecked(unsigned id) const
{
    if (id == ID_SKIN_BLUESTREAK)
        return SameDataFile(m_skin, kSkinBlueStreak);
    if (id == ID_SKIN_NONE)
        return m_skin.empty();
    // LangOf gives null for an id that is no language, which ends in false.
    if (const wchar_t* lang = LangOf(id))
        return SameDataFile(m_lang, lang);
    return false;
}
