#pragma once
// CPageSound: the page "声音设置": the master switch, the four notification
// sounds with their files and switches, and "播放", which plays the file
// without waiting. The page's copy of the settings is CSoundSettings'.
//
// Threads: user-interface thread.
#include <functional>
#include <string>

#include "sound/SoundPlayer.h"
#include "shell/SoundSettings.h"
#include "uibase/PropertyPage.h"

class wxChoice;

// The file-open dialog for ".wav" files; false when cancelled.
using WaveChooser = std::function<bool(wxWindow* parent, std::wstring& chosen)>;

class CPageSound : public CPropertyPage {
public:
    enum : UINT {
        IDD = 279,
        IDC_BROWSE = 206,
        IDC_SOUND_LIST = 1033,
        IDC_SOUND_ON = 1040,
        IDC_SOUND_ENABLE = 1041,
        IDC_PLAY = 1056,
        IDC_FILE = 1066,
    };

    CPageSound(UINT iconId, IShellPageOwner& owner, CSoundPlayer& player, WaveChooser chooser = {});
    // The chooser of "浏览" unless the caller hands another.
    static bool ChooseWaveFile(wxWindow* parent, std::wstring& chosen);
    bool OnInitDialog() override;
    bool OnApply() override;

    void OnSelect();
    void OnSoundOn();
    void OnPlay();
    void OnBrowse();
    void OnEnable();
    CSoundSettings& Model() { return m_model; }

private:
    void ShowEntry();
    void EnableControls(bool on);

    IShellPageOwner& m_owner;
    CSoundSettings m_model;
    CSoundPlayer& m_player;
    WaveChooser m_chooser;
};
