#pragma once
// The preview page's lower window: the same stream decoded and shown.
// User-interface thread, but for PlayVideoFrame, which the capture thread
// calls on the player.
#include "interfaces/KVExport.h"
#include "interfaces/IVideoPlayMgr.h"

#include <wx/window.h>

class CSetupVideoPlayPage;

class KVAVWIZARD_API CSetupVideoPlayerDlg : public wxWindow, public IVideoPlayMgrNotify {
public:
    enum { IDD = 9033 };

    CSetupVideoPlayerDlg(CSetupVideoPlayPage* page, const wxRect& rect);
    ~CSetupVideoPlayerDlg() override;

    void OnVideoPlayState(bool playing) override;

    IVideoPlayMgr* Player() const { return m_player; }
    void Reposition();

private:
    IVideoPlayMgr* m_player = nullptr;
    bool m_running = false;
};
