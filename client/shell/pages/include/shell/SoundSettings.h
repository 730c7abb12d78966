#pragma once
// The decisions of the sound page: its own copy of the four notification
// sounds (file and switch each) and the master switch while the page is open,
// and what goes back to the main window's settings on apply.
//
// Threads: user-interface thread.
#include <array>
#include <string>

#include "shell/PageOwner.h"

class CSoundSettings {
public:
    // The entries of the sound list, in this order.
    enum : int { SOUND_USER_LOGIN = 0, SOUND_USER_ADD = 1, SOUND_ASK = 2, SOUND_MSG = 3, SOUND_COUNT = 4 };
    static const wchar_t* EntryName(int index);

    explicit CSoundSettings(IShellPageOwner& owner) : m_owner(owner) {}

    // Copies the files, switches and the master switch; selects entry 0.
    void Load();
    bool SoundOn() const { return m_soundOn; }
    int Selection() const { return m_selection; }
    void Select(int index);
    const std::wstring& File(int index) const { return m_files.at(static_cast<std::size_t>(index)); }
    bool Enabled(int index) const { return m_enabled.at(static_cast<std::size_t>(index)); }

    // "打开声音": the per-sound controls follow it; the files and switches
    // are kept.
    void SetSoundOn(bool on);
    // "浏览" on the selected entry.
    void SetSelectedFile(const std::wstring& path);
    // "启用该声音" on the selected entry.
    void SetSelectedEnabled(bool on);

    bool IsModified() const { return m_modified; }
    void Apply();

private:
    IShellPageOwner& m_owner;
    std::array<std::wstring, SOUND_COUNT> m_files;
    std::array<bool, SOUND_COUNT> m_enabled{};
    bool m_soundOn = false;
    int m_selection = 0;
    bool m_modified = false;
};
