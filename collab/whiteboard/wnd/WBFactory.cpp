// The exported factories of the whiteboard windows.
#include "DlgLocalWB.h"
#include "DlgWBMgr.h"
#include "ui/AutoLockResource.h"

namespace {
// The library's own module handle for the resource guard.
char g_module;
}  // namespace

IDlgWB* CreateDlgWB(IDlgWBNotify& notify, wxWindow* parent)
{
    AutoLockResource guard(&g_module);
    auto* window = new CDlgWBMgr(notify);
    if (!window->Create(parent)) {
        // A window that failed to come up is not handed out.
        window->Release();
        return nullptr;
    }
    return window;
}

IDlgLocalWB* CreateDlgLocalWB(IDlgLocalWBNotify& notify, wxWindow* parent, int x, int y, int cx, int cy,
                              wxImage& screen)
{
    AutoLockResource guard(&g_module);
    auto* board = new CDlgLocalWB(notify);
    if (!board->Create(parent, x, y, cx, cy, screen)) {
        board->Release();
        return nullptr;
    }
    return board;
}
