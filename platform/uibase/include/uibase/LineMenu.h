#pragma once
// The line-width menu of the whiteboard: widths 1 to count, the current one
// checked, popped up at the mouse; the chosen width or 0 when dismissed.
//
// User-interface thread.
#include <memory>

#include <wx/menu.h>
#include <wx/window.h>

#include "uibase/KVUIBaseExport.h"

class KVUIBASE_API CLineMenu {
public:
    // Command of the item of width w.
    static constexpr int kFirstCommand = 0x7A00;
    static int CommandOfWidth(int width) { return kFirstCommand + width - 1; }

    static std::unique_ptr<wxMenu> BuildMenu(int count, int current);
    static int PopupMenu(wxWindow* parent, int count, int current);
};
