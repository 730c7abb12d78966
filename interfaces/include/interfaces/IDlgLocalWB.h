#pragma once
// The desktop-annotation board: a borderless board over a frozen picture of
// the screen, drawn on locally while the screen is shared. It sends nothing;
// it reports only that the user asked to close it.
//
// Threads: user-interface thread for every slot of both interfaces.
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"

class wxImage;

class KV_INTERFACE IDlgLocalWBNotify {
public:
    // Enter or Escape on the board: the host releases it and forgets it.
    virtual void OnLocalWBClose() = 0;

protected:
    ~IDlgLocalWBNotify() = default;
};

class KV_INTERFACE IDlgLocalWB {
public:
    virtual void Release() = 0;
    // Placed at the top of the z-order and shown.
    virtual void MoveWindow(int x, int y, int cx, int cy) = 0;
    virtual void ShowScrollBar(bool show) = 0;
    // The board's own drawing tool bar and its colour bar, hidden until a
    // host re-parents and shows them; they keep working in another frame.
    virtual wxWindow* GetToolBarHwnd() = 0;
    virtual wxWindow* GetWBHwnd() = 0;
    virtual wxWindow* GetWnd() = 0;

protected:
    ~IDlgLocalWB() = default;
};

// The board over (x, y, cx, cy) with screen as its background (taken over).
// Null when the window or its engine cannot be made.
KVPLUGIN_API IDlgLocalWB* CreateDlgLocalWB(IDlgLocalWBNotify& notify, wxWindow* parent, int x, int y, int cx, int cy,
                                           wxImage& screen);
