/*
 * Keeps a working copy of the sound settings: a file and a flag per entry, and the main switch.
 * Load and Apply run over the same table of slots in opposite directions. The setters change the
 * selected entry and mark the copy modified, and Apply writes back and saves only then.
 */
#include "shell/SoundSettings.h"

namespace {

// Pointers to members name a field without an object; Load and Apply join them to the current
// settings with .* .
struct SoundSlot {
    std::wstring CShellSettings::*file;
    bool CShellSettings::*enabled;
};

// The order must match the names in EntryName, since one index serves both: index 2 is soundAsk
// and the third name.
constexpr SoundSlot kSlots[CSoundSettings::SOUND_COUNT] = {
    {&CShellSettings::soundUserLogin, &CShellSettings::enableSoundUserLogin},
    {&CShellSettings::soundUserAdd, &CShellSettings::enableSoundUserAdd},
    {&CShellSettings::soundAsk, &CShellSettings::enableSoundAsk},
    {&CShellSettings::soundMsg, &CShellSettings::enableSoundMsg},
};

}  // namespace

const wchar_t* CSoundSettings::EntryName(int index)
{
    static const wchar_t* const kNames[SOUND_COUNT] = {L"用户上线", L"添加用户", L"咨询消息", L"用户消息"};
    return index >= 0 && index < SOUND_COUNT ? kNames[index] : L"";
}

void CSoundSettings::Load()
{
    const CShellSettings& s = m_owner.Settings();
    for (int i = 0; i < SOUND_COUNT; ++i) {
        m_files[static_cast<std::size_t>(i)] = s.*kSlots[i].file;
        m_enabled[static_cast<std::size_t>(i)] = s.*kSlots[i].enabled;
    }
    m_soundOn = s.enableSound;
    m_selection = 0;
    m_modified = false;
}

void CSoundSettings::Select(int index)
{
    // An index out of range is ignored rather than stored, because the setters use m_selection as
    // an array index unchecked.
    if (index >= 0 && index < SOUND_COUNT)
        m_selection = index;
}

void CSoundSettings::SetSoundOn(bool on)
{
    m_soundOn = on;
    m_modified = true;
}

void CSoundSettings::SetSelectedFile(const std::wstring& path)
{
    m_files[static_cast<std::size_t>(m_selection)] = path;
    m_modified = true;
}

void CSoundSettings::SetSelectedEnabled(bool on)
{
    m_enabled[static_cast<std::size_t>(m_selection)] = on;
    m_modified = true;
}

void CSoundSettings::Apply()
{
    if (!m_modified)
        return;
    m_modified = false;
    CShellSettings& s = m_owner.Settings();
    for (int i = 0; i < SOUND_COUNT; ++i) {
        s.*kSlots[i].file = m_files[static_cast<std::size_t>(i)];
        s.*kSlots[i].enabled = m_enabled[static_cast<std::size_t>(i)];
    }
    s.enableSound = m_soundOn;
    m_owner.SaveLoginSettings();
}
