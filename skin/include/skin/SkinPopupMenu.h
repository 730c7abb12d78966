#pragma once
// Skinned popup menus on the screen: one borderless popup window per open
// level, its entries drawn by the menu painter, the keyboard and the mouse
// followed by CMenuTracker. Tracking runs a nested event loop until the menu
// ends, so callers get the choice as the return value, as they did from the
// system's menu tracking.
//
// While a menu is tracked, the first level holds the mouse capture (a click
// anywhere else ends the menu) and an event filter takes the keys of the
// focused window.
//
// Threads: user-interface thread only; one menu at a time.
#include "skin/KVSkinExport.h"
#include "skin/MenuTracker.h"
#include "ui/Menu.h"
#include "ui/WinTypes.h"

class wxWindow;

// Shows menu with its top-left corner at screen (see CMenuTracker::PlaceMenu)
// and waits for the choice: the chosen command, 0 when the menu was dismissed.
// The entries are prepared for the painter first, and when owner is a
// command-UI target (a skinned dialog) it updates their states. exclude is
// the area the menu must not cover; the painter's pending drop anchor is
// used and cleared. A second call while a menu is open returns 0.
KVSKIN_API UINT TrackSkinMenu(CMenu* menu, CPoint screen, wxWindow* owner, const CRect& exclude = CRect(),
                              IMenuTrackHook* hook = nullptr);

// The menu being tracked now, or null.
KVSKIN_API CMenuTracker* GetTrackedMenu();
