#pragma once
// The layout library's face to its hosts (the vodozad room, the monitoring
// encoder and viewer): CreateTMWndManager makes a manager window inside the
// host's window that cuts its area into cells by a template and places the
// host's windows (CTMWndChild) in them.
//
// The vodozad room relays the user's layout changes to the other participants
// from the notifications and replays theirs through the calls; a call made by
// the host therefore never answers with the notification of the same change
// (OnTabIndexChanged, OnFullTMChanged, OnFullScrnChanged report only what the
// user did in this process).
//
// Threads: every call and notification runs on the user-interface thread.
#include <cstdint>

#include "layout/KVTMExport.h"
#include "layout/TMTypes.h"
#include "layout/TMWndChild.h"
#include "ui/WinTypes.h"

class CTMWndParent;

class ITMWndManagerNotify {
public:
    // A child lost its cell and no free cell was left; the host takes it back.
    virtual void OnTMWndChildRemoved(CTMWndChild* child) = 0;
    virtual void OnTMLayoutChanged() = 0;
    // false when the full-screen window has opened, true when it has closed.
    virtual void ShowHostWnd(bool show) = 0;
    virtual void OnTMWndChildAttached(CTMWndChild* child, std::uint32_t index) = 0;
    // The library never calls it; it is the host's own question.
    virtual bool CanChangeLayout() = 0;
    virtual void OnTabIndexChanged(std::uint32_t index, int kind) = 0;
    virtual void OnFullTMChanged(std::uint32_t index, bool fullTM) = 0;
    virtual void OnFullScrnChanged(std::uint32_t index, int kind, bool fullScrn) = 0;

protected:
    ~ITMWndManagerNotify() = default;
};

class ITMWndManager {
public:
    // Closes the full-screen window (without ShowHostWnd), destroys every cell
    // and the manager window and deletes the object. Children still in cells
    // are left in the host's window, hidden, not destroyed.
    virtual void Release() = 0;
    virtual int GetFreeWndIndex() = 0;
    virtual int AttachWnd(CTMWndChild* child, std::uint32_t index) = 0;
    virtual int GetFreeWndIndexEx() = 0;
    virtual std::uint32_t GetMainWndIndex() = 0;
    virtual void MoveWindow(int x, int y, int cx, int cy, bool show) = 0;
    // false for the current template, for a number that is no template and
    // for a template with fewer cells than hold windows.
    virtual bool SetTMType(TM_TYPE type) = 0;
    virtual void RestoreNormal() = 0;
    virtual CWnd* GetWnd() = 0;
    virtual bool GetDesktopWndRect(CRect* rect) = 0;
    virtual CTMWndChild* GetFirstVideoWnd() = 0;
    virtual void SwapWnd(std::uint32_t index1, std::uint32_t index2) = 0;
    virtual void SwapWndParent(CTMWndParent* a, CTMWndParent* b) = 0;
    virtual CTMWndParent* GetWndParent(std::uint32_t index) = 0;
    virtual CWnd* SetParentWnd(CWnd* parent) = 0;
    virtual TM_TYPE GetTMType() = 0;
    virtual void ArrangeWnds() = 0;
    virtual void SetPopup(bool popup) = 0;
    virtual void SetTabIndex(std::uint32_t index, int kind) = 0;
    virtual void SetFullTM(std::uint32_t index, bool fullTM) = 0;
    virtual void SetFullScrn(std::uint32_t index, int kind, bool fullScrn) = 0;
    virtual void ShowTabs(bool show) = 0;

protected:
    ~ITMWndManager() = default;
};

// Null when type is no template or the window cannot be made. The host calls
// MoveWindow before placing any child: cells exist from the first layout on.
KVTM_API ITMWndManager* CreateTMWndManager(CWnd* parent, TM_TYPE type, ITMWndManagerNotify& notify);
