#pragma once
// A private window message (WM_USER + n) posted to a window, with its two
// parameters: the event's id is the message number, its int the first
// parameter and its extra long the second. Queued, so it is handled after
// the poster's own handler has returned, as a posted message was.
//
// User-interface thread (posting from another thread goes through the
// thread-loop dispatcher first).
#include <wx/event.h>
#include <wx/window.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/WinTypes.h"

wxDECLARE_EXPORTED_EVENT(KVUIBASE_API, EVT_WINDOW_MESSAGE, wxCommandEvent);

inline constexpr UINT WM_USER = 0x0400;

// Nothing for a null window.
KVUIBASE_API void PostWindowMessage(wxWindow* target, UINT message, long wParam = 0, long lParam = 0);
