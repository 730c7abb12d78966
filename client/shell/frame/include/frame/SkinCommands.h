#pragma once
// The skin and language commands of the main window: the chosen file
// replaces the current one, is stored in [Login] of "VUVIVI.INI" at once
// and the skin is applied again; the update handlers check the item of the
// file in use.
//
// Threads: user-interface thread only.
#include <functional>
#include <string>

enum : unsigned {
    ID_SKIN_BLUESTREAK = 2070,
    ID_SKIN_NONE = 2025,
    ID_LANG_CHS = 2057,
    ID_LANG_EN = 2058,
    ID_LANG_JP = 2059,
};

inline constexpr wchar_t kSkinBlueStreak[] = L"Skins\\BlueStreak.xml";
inline constexpr wchar_t kLangChs[] = L"Languages\\default-chs.xml";
inline constexpr wchar_t kLangEn[] = L"Languages\\default-en.xml";
inline constexpr wchar_t kLangJp[] = L"Languages\\default-jp.xml";

class ISkinSettingsStore {
public:
    virtual ~ISkinSettingsStore() = default;
    // False when the value could not be written (the store reports why).
    virtual bool SaveSkin(const std::wstring& skin) = 0;
    virtual bool SaveLang(const std::wstring& lang) = 0;
};

class CSkinCommands {
public:
    // apply(language file, skin file) re-applies the skin to every window.
    CSkinCommands(ISkinSettingsStore& store, std::function<void(const std::wstring&, const std::wstring&)> apply,
                  std::wstring skin, std::wstring lang);

    // True when id is one of the five commands. The new file is used even
    // when storing it fails: the store has reported that, and the choice
    // then lasts until the program ends.
    bool OnCommand(unsigned id);
    // The check of a command's item; false for other ids.
    bool IsChecked(unsigned id) const;
    static bool IsSkinCommand(unsigned id);

    const std::wstring& Skin() const { return m_skin; }
    const std::wstring& Lang() const { return m_lang; }
    bool LastSaveFailed() const { return m_lastSaveFailed; }

private:
    ISkinSettingsStore& m_store;
    std::function<void(const std::wstring&, const std::wstring&)> m_apply;
    std::wstring m_skin;
    std::wstring m_lang;
    bool m_lastSaveFailed = false;
};

// Whether two file names of the settings name the same file: '\' and '/'
// are the same separator, letters compare without case (the names come
// from a Windows-era settings file).
bool SameDataFile(const std::wstring& a, const std::wstring& b);
