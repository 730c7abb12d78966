#pragma once
// The preview page's upper window: the camera's own preview, its encoded
// frames handed to the lower window's player and counted by the bit-rate
// meter.
//
// Threads: the window on the user-interface thread; OnVideoCapData on the
// capture manager's thread, which reaches the player through the page's
// published pointer and counts into the atomic meter.
#include "base/AVBitrate.h"
#include "interfaces/IVideoCap.h"

#include <wx/window.h>

class CSetupVideoSheet;
class CSetupVideoPlayPage;

class KVAVWIZARD_API CSetupVideoCaptureDlg : public wxWindow, public IVideoCapNotify {
public:
    enum { IDD = 9032 };

    CSetupVideoCaptureDlg(CSetupVideoPlayPage* page, CSetupVideoSheet* sheet, const wxRect& rect);
    ~CSetupVideoCaptureDlg() override;

    void OnVideoCapData(const std::uint8_t* data, std::uint32_t length) override;
    void OnVideoCapState(bool open) override;
    bool IsVideoCapEnable() override { return true; }

    IVideoCap* Manager() const { return m_manager; }
    AVBitrate& Meter() { return m_meter; }
    void Reposition();

private:
    CSetupVideoPlayPage* m_page;
    IVideoCap* m_manager = nullptr;
    AVBitrate m_meter;
    bool m_running = false;
};
