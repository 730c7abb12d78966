#pragma once
// IVNCViewerDll: the viewer engine with a wx window that shows the shared
// screen and sends the user's pointer and keys (unless view-only). Made and
// released on the window thread, whose loop gets the engine's events.
#include <memory>
#include <mutex>

#include <wx/gdicmn.h>

#include "VncViewerCore.h"
#include "base/ThreadLoop.h"
#include "vnc/VncDll.h"

class wxFrame;

namespace kvvnc {

class CViewerFrame;

class CVNCViewerImpl final : public IVNCViewerDll {
public:
    explicit CVNCViewerImpl(IVNCViewerDllNotify* notify);
    ~CVNCViewerImpl() override;

    void Release() override { delete this; }
    void OnData(const void* data, int len) override { m_core->OnData(data, len); }
    void Resume() override { m_core->Resume(); }
    void SetViewOnly(bool on) override;

    CVncViewerCore& Core() { return *m_core; }
    wxFrame* Frame() const;
    // The frame was closed by its user (the owner is told once).
    void OnUserClose();

private:
    IVNCViewerDllNotify* m_notify;
    CViewerFrame* m_frame = nullptr;
    bool m_told = false;
    std::unique_ptr<CVncViewerCore> m_core;
    std::unique_ptr<CCoalescedPost> m_refresh;
    // The area the engine changed since the window last drew (its threads).
    std::mutex m_changedLock;
    wxRect m_changed;
    CLoopToken m_token;
};

}  // namespace kvvnc
