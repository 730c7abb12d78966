#pragma once
// The skin library's free functions: start and stop the skin machinery, load
// a skin and hand out what it defines. What they return belongs to the skin
// store and is valid until the next LoadSkin.
//
// Threads: user-interface thread only.
#include <string>

#include "skin/KVSkinExport.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/WinTypes.h"

class wxWindow;
class CCoolBarCtrl;

// Receives the command-UI update of a menu entry; true when it has a handler
// for the entry's command (an entry without one keeps its state).
class KVSKIN_API ICmdUITarget {
public:
    virtual ~ICmdUITarget() = default;
    virtual bool UpdateCommandUI(UINT id, CMenuItem& entry) = 0;
};

KVSKIN_API bool InitSkin();
KVSKIN_API bool UnInitSkin();
// Loads second, then first, both relative to the program's folder (either
// separator); an empty name is skipped. Always true.
KVSKIN_API bool LoadSkin(const std::wstring& first, const std::wstring& second);
KVSKIN_API std::wstring GetSkinString(UINT id);
KVSKIN_API CMenu* GetSkinMenu(const wchar_t* name);
KVSKIN_API HBITMAP GetSkinWatermark(const wchar_t* name);
KVSKIN_API bool CreateSkinToolBar(const wchar_t* name, CCoolBarCtrl* bar);
KVSKIN_API UINT TrackSkinPopupMenu(const wchar_t* name, const CPoint& point, UINT defaultCommand, UINT flags, wxWindow* owner);
KVSKIN_API COLORREF GetDialogBkColor();
KVSKIN_API COLORREF GetNormalBkColor();
KVSKIN_API bool OnSkinMeasureItem(int controlId, MEASUREITEMSTRUCT* mis);
KVSKIN_API bool OnSkinDrawItem(int controlId, DRAWITEMSTRUCT* dis);
KVSKIN_API bool OnSkinInitMenuPopup(CMenu* menu, UINT index, bool systemMenu, ICmdUITarget* target);

// Gives every entry of menu, and one level of entries of its submenus, its
// command-UI update from target.
KVSKIN_API void UpdateMenuCommandUI(CMenu* menu, ICmdUITarget* target);
