/*
 * Shows a popup menu of line widths from 1 to count and returns the chosen width, or 0 when
 * nothing was chosen or there was nothing to show.
 */
#include "uibase/LineMenu.h"

#include <string>

std::unique_ptr<wxMenu> CLineMenu::BuildMenu(int count, int current)
{
    auto menu = std::make_unique<wxMenu>();
    for (int w = 1; w <= count; ++w) {
        wxMenuItem* item = menu->AppendCheckItem(CommandOfWidth(w), std::to_wstring(w) + L" 像素");
        item->Check(w == current);
    }
    return menu;
}

int CLineMenu::PopupMenu(wxWindow* parent, int count, int current)
{
    if (!parent || count <= 0)
        return 0;
    const std::unique_ptr<wxMenu> menu = BuildMenu(count, current);
    const int chosen = parent->GetPopupMenuSelectionFromUser(*menu);
    if (chosen == wxID_NONE || chosen < kFirstCommand || chosen >= kFirstCommand + count)
        return 0;
    // Width 1 has the first command, so kFirstCommand + 2 gives width 3.
    return chosen - kFirstCommand + 1;
}
