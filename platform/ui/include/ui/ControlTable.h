#pragma once
// Controls created by id. A dialog of the suite describes its controls as a
// table (id, kind, text, position and size in pixels); the controls get the
// table's ids as their window ids, so commands are routed by id and
// GetDlgItem finds them.
#include <string>
#include <vector>

#include "ui/KVUiExport.h"
#include "ui/WinTypes.h"

class wxWindow;

enum : UINT { IDOK = 1, IDCANCEL = 2 };

enum class CtlKind { Static, Button, DefButton, Edit, Password, MultiEdit, CheckBox, Radio, GroupBox, ListBox, ComboBox, Picture };

struct CControlSpec {
    UINT id;
    CtlKind kind;
    std::wstring text;
    CRect rect;  // x, y, x + width, y + height in the parent's client area
};

// wx takes window ids below 32767 only; the suite's control ids of bars
// (0xE800...) are kept by their objects and the window gets an automatic id.
inline int WindowIdFor(UINT id) { return id > 0 && id < 32767 ? static_cast<int>(id) : -1; }

KVUI_API wxWindow* CreateControl(wxWindow* parent, const CControlSpec& spec);
KVUI_API void CreateControls(wxWindow* parent, const std::vector<CControlSpec>& specs);
KVUI_API wxWindow* GetDlgItem(const wxWindow* parent, UINT id);
